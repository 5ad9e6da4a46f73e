// The video file of the selected clip, as the replay side takes it.
#pragma once

#include <string>

namespace kv2 {

struct ClipVideo {
  std::string directory;
  std::string videoPath;
  char videoKind = 0;  // 'a' for ".avi", 'w' for ".wmv", 0 none
};

}  // namespace kv2
