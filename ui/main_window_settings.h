// The settings the main window reads when it opens and writes when it closes:
// its normal rectangle ("AP.dlgrect.*"), its show state ("AP.showcmd") and the
// replay cache directory it cleans ("AP.u_cachedir").
#pragma once

#include <string>

namespace kv2 {

// Show states as stored.
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;

struct MainWindowSettings {
  int left = 20;
  int top = 10;
  int right = 1018;
  int bottom = 600;
  int showCmd = kShowNormal;
  std::string cacheDir;
};

// Deletes the replay cache copies of clips in dir (see
// deleteReplayCacheCopies: only in a directory the program made its cache,
// never in a clip directory). Returns how many were deleted; an empty or
// missing dir deletes nothing.
int deleteCacheCopies(const std::string& dir);

}  // namespace kv2
