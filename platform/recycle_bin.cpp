#include "platform/recycle_bin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/rename_no_replace.h"

namespace kv2 {

namespace {

namespace fs = std::filesystem;

// Makes a directory (and its parents) private to the user when missing.
bool makePrivateDirectory(const std::string& path) {
  std::error_code ignored;
  if (fs::is_directory(fs::symlink_status(path, ignored))) return true;
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty() && parent != fs::path(path) && !makePrivateDirectory(parent.string()))
    return false;
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  return errno == EEXIST && fs::is_directory(fs::symlink_status(path, ignored));
}

bool deviceOf(const std::string& path, dev_t* device) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  *device = info.st_dev;
  return true;
}

// Percent-encodes every byte of a path but letters, digits, "-._~" and "/".
std::string encodePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string deletionDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Moves the file into trash (its "files" and "info" folders are made when
// missing); infoPath is the Path value of its information file.
bool moveIntoTrash(const std::string& trash, const std::string& file, const std::string& infoPath) {
  const std::string files = trash + "/files";
  const std::string info = trash + "/info";
  if (!makePrivateDirectory(files) || !makePrivateDirectory(info)) return false;
  const std::string name = fs::path(file).filename().string();
  const std::string content =
      "[Trash Info]\nPath=" + encodePath(infoPath) + "\nDeletionDate=" + deletionDate() + "\n";
  for (int n = 1; n < 10000; ++n) {
    const std::string trashName = n == 1 ? name : name + "." + std::to_string(n);
    // The information file is made first and exclusively: it reserves the name.
    const std::string infoFile = info + "/" + trashName + ".trashinfo";
    const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    const bool written = writeAll(fd, content);
    if (::close(fd) != 0 || !written) {
      ::unlink(infoFile.c_str());
      return false;
    }
    const int error = renameNoReplace(file, files + "/" + trashName);
    if (error == 0) return true;
    ::unlink(infoFile.c_str());
    if (error != EEXIST) return false;
  }
  return false;
}

// The top directory of the file system holding path.
std::string topDirectoryOf(const fs::path& path, dev_t device) {
  fs::path top = path;
  while (top.has_parent_path() && top.parent_path() != top) {
    dev_t parentDevice;
    if (!deviceOf(top.parent_path().string(), &parentDevice) || parentDevice != device) break;
    top = top.parent_path();
  }
  return top.string();
}

// The trash of a file system's top directory for this user, made when it may be.
std::string topTrashDirectory(const std::string& top) {
  const std::string uid = std::to_string(::getuid());
  struct stat shared;
  const std::string sharedPath = top + "/.Trash";
  // An administrator's shared trash counts only as a real, sticky directory.
  if (::lstat(sharedPath.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) &&
      (shared.st_mode & S_ISVTX)) {
    const std::string own = sharedPath + "/" + uid;
    if (makePrivateDirectory(own)) return own;
  }
  const std::string own = top + "/.Trash-" + uid;
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat info;
  if (::lstat(own.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
    return {};
  return own;
}

}  // namespace

std::string homeTrashDirectory() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/Trash";
  const char* home = std::getenv("HOME");
  if (home && home[0]) return std::string(home) + "/.local/share/Trash";
  return {};
}

bool moveToRecycleBin(const std::string& path) {
  std::error_code error;
  const fs::path given(path);
  if (!given.has_filename()) return false;
  // The folder is made absolute; the file itself may be a link and stays one.
  const fs::path parent = fs::weakly_canonical(fs::absolute(given, error).parent_path(), error);
  if (error) return false;
  const fs::path file = parent / given.filename();
  struct stat info;
  if (::lstat(file.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;

  const std::string home = homeTrashDirectory();
  dev_t homeDevice;
  if (!home.empty() && makePrivateDirectory(home) && deviceOf(home, &homeDevice) &&
      homeDevice == info.st_dev)
    return moveIntoTrash(home, file.string(), file.string());

  const std::string top = topDirectoryOf(file, info.st_dev);
  const std::string trash = topTrashDirectory(top);
  if (trash.empty()) return false;
  // A file system's own trash names files relative to its top.
  const std::string relative = fs::path(file).lexically_relative(top).string();
  return moveIntoTrash(trash, file.string(), relative.empty() ? file.string() : relative);
}

}  // namespace kv2
