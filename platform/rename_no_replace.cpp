#include "platform/rename_no_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace kv2 {

int renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
  // The file system does not know the flag: check, then rename.
  struct stat target;
  if (::lstat(to.c_str(), &target) == 0) return EEXIST;
  if (std::rename(from.c_str(), to.c_str()) != 0) return errno;
  return 0;
}

}  // namespace kv2
