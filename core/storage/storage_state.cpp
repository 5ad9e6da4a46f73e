/*
 * Resets the frame images to the configured size and seeds the position scrambler's generator from
 * a time value.
 */
#include "core/storage/storage_state.h"

namespace kv2 {

void sizeFrameImages(StorageState& state) {
  int& width = state.settings.cx;
  int& height = state.settings.cy;
  if (width < 1 || width > kMaxFrameWidth || height < 1 || height > kMaxFrameHeight) {
    width = 640;
    height = 480;
  }
  // Three bytes per pixel, e.g. 640 x 480 gives 921600 bytes.
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  for (FrameImage& image : state.frames) {
    image.pixels.assign(bytes, 0);
    image.header = BitmapInfoHeader{};
    image.header.biWidth = width;
    image.header.biHeight = height;
  }
}

void seedRandom(Random32& random, int64_t seconds, int milliseconds) {
  random.state = static_cast<uint32_t>(seconds) * 1000u + static_cast<uint32_t>(milliseconds);
  for (int i = 0; i < 12; ++i) random.next();
}

}  // namespace kv2
