#include "core/storage/whole_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace kv2 {

WholeFileWriter::~WholeFileWriter() { discard(); }

bool WholeFileWriter::open(const std::string& path) {
  discard();
  path_ = path;
  // A fresh random name per attempt, so that writers of the same file in
  // other threads or processes never meet: O_EXCL never follows a planted
  // link, and the mode 0666 lets the umask decide the permissions as for a
  // plain fopen.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath_ = path + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(random());
    int fd = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    file_ = fdopen(fd, "w");
    if (!file_) {
      ::close(fd);
      ::unlink(tempPath_.c_str());
      break;
    }
    return true;
  }
  tempPath_.clear();
  return false;
}

bool WholeFileWriter::commit() {
  if (!file_) return false;
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  if (ok) ok = ::fsync(fileno(file_)) == 0;
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  if (ok) ok = std::rename(tempPath_.c_str(), path_.c_str()) == 0;
  if (!ok) ::unlink(tempPath_.c_str());
  tempPath_.clear();
  return ok;
}

void WholeFileWriter::discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

}  // namespace kv2
