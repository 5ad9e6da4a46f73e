// Decodes a clip's video into grey frames (the green byte), rows bottom-up
// as the analysis sees them, for comparing with the truth files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv2::test {

struct DecodedClip {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> frames;  // width x height each, row 0 at the bottom
  uint8_t at(int frame, int x, int y) const {
    return frames[frame][static_cast<size_t>(y) * width + x];
  }
};

// Full 24-bit frames (blue, green, red), bottom-up; false when unreadable.
bool decodeClipBgr(const std::string& path, int& width, int& height,
                   std::vector<std::vector<uint8_t>>& frames);
bool decodeClip(const std::string& path, DecodedClip& out);

// The codec of a clip's video stream ("mpeg4", "huffyuv" ...), its FourCC
// and its key frames by frame number; false when unreadable.
bool probeClipStream(const std::string& path, std::string& codec, std::vector<bool>& keyFrames,
                     std::string* fourcc = nullptr);

}  // namespace kv2::test
