// A 24-bit bottom-up image, the form every frame, still image and mask layer
// takes in memory and in BMP files.
#pragma once

#include <cstdint>
#include <vector>

namespace kv2 {

// Bitmap information header of a 24-bit bottom-up image; the 40 bytes of the
// BMP file format, little-endian on the platforms the program runs on.
struct BitmapInfoHeader {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 24;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

// A 24-bit image: 3 bytes per pixel (blue, green, red), rows bottom-up, no
// filler bytes; pixel (x, y) at byte 3 * (y * width + x).
struct FrameImage {
  std::vector<uint8_t> pixels;
  BitmapInfoHeader header;
};
inline constexpr int kFrameImageCount = 4;
// Largest frame the buffers are made for (the still-image limits).
inline constexpr int kMaxFrameWidth = 8192;
inline constexpr int kMaxFrameHeight = 4320;

}  // namespace kv2
