// Feeds arbitrary bytes to the JPEG still reader; an accepted picture must
// fill exactly the buffer its header declares.
#include <cstddef>
#include <cstdint>

#include "astro/calibration/picture_file.h"
#include "core/storage/settings.h"
#include "fuzz/fuzz_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv2::fuzz::installFuzzUi();
  static kv2::FrameImage image;
  static kv2::Settings settings;
  try {
    if (kv2::readPictureBytes(data, size, "fuzz.jpg", &image, &settings)) {
      const long width = image.header.biWidth, height = image.header.biHeight;
      if (width <= 0 || height <= 0 || settings.cx != width || settings.cy != height ||
          image.pixels.size() < static_cast<std::size_t>(width * height * 3))
        __builtin_trap();
    }
  } catch (const kv2::fuzz::FatalThrown&) {
  }
  return 0;
}
