// Joining a directory and a file name the way every file of the program is
// named: "dir/name", without doubling a closing slash; an empty directory
// leaves the name alone.
#pragma once

#include <string>

namespace kv2 {

inline std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace kv2
