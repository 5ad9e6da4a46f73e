#include "video/replay_cache.h"

#include <filesystem>
#include <fstream>

namespace kv2 {

namespace fs = std::filesystem;

namespace {

bool endsWithXml(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string end = name.substr(name.size() - 4);
  return (end[0] == '.') && (end[1] == 'x' || end[1] == 'X') && (end[2] == 'm' || end[2] == 'M') &&
         (end[3] == 'l' || end[3] == 'L');
}

bool hasMarker(const std::string& dir) {
  std::error_code error;
  return fs::is_regular_file(fs::path(dir) / kReplayCacheMarker, error);
}

}  // namespace

bool looksLikeClipDirectory(const std::string& dir) {
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
    if (endsWithXml(it->path().filename().string())) return true;
  return false;
}

bool claimReplayCache(const std::string& dir) {
  std::error_code error;
  if (dir.empty() || !fs::is_directory(dir, error) || looksLikeClipDirectory(dir)) return false;
  if (hasMarker(dir)) return true;
  std::ofstream marker(fs::path(dir) / kReplayCacheMarker);
  marker << "Replay copies of KorvaneV2; the files beginning with M2 here are deleted when it "
            "closes.\n";
  return static_cast<bool>(marker);
}

int deleteReplayCacheCopies(const std::string& dir) {
  std::error_code error;
  if (dir.empty() || !fs::is_directory(dir, error) || !hasMarker(dir) ||
      looksLikeClipDirectory(dir))
    return 0;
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
