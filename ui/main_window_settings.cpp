#include "ui/main_window_settings.h"

#include <filesystem>

namespace kv2 {

int deleteCacheCopies(const std::string& dir) {
  namespace fs = std::filesystem;
  if (dir.empty()) return 0;
  std::error_code error;
  if (!fs::is_directory(dir, error)) return 0;
  int deleted = 0;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() < 2 || name[0] != 'M' || name[1] != '2') continue;
    // Links are removed themselves, never what they point to.
    std::error_code statError;
    if (fs::is_directory(it->symlink_status(statError))) continue;
    std::error_code removeError;
    if (fs::remove(it->path(), removeError)) ++deleted;
  }
  return deleted;
}

}  // namespace kv2
