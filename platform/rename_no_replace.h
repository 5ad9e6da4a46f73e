// Renaming a file without ever replacing one that is already at the target.
#pragma once

#include <string>

namespace kv2 {

// Renames from to to when nothing exists at to. Returns 0 on success, else
// the error number (EEXIST when the target is taken, EXDEV when the two
// lie on different file systems). On file systems that cannot rename
// atomically without replacing, the check and the rename are two steps.
int renameNoReplace(const std::string& from, const std::string& to);

}  // namespace kv2
