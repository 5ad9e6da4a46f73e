// Feeds arbitrary bytes to the BMP reader, then builds the mask layers that
// clip loading makes from what it read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "astro/calibration/bmp_file.h"
#include "astro/calibration/mask_layer.h"
#include "core/storage/settings.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv2::fuzz::installFuzzUi();
  const kv2::fuzz::InputStream input(data, size);
  std::FILE* in = input.file();
  if (!in) return 0;
  static kv2::FrameImage image;
  static kv2::Settings settings;
  try {
    if (kv2::readBmpStream(in, "fuzz.bmp", &image, &settings)) {
      // Keep the work small: the layer code runs on images of modest size.
      if (static_cast<long>(settings.cx) * settings.cy <= 256 * 256) {
        kv2::FrameImage layer;
        kv2::initialMaskLayer(image, &layer);
        kv2::importCaptureMask(&image);
        kv2::addTextBand(&image, settings.cy - 3, 16);
      }
    }
  } catch (const kv2::fuzz::FatalThrown&) {
  }
  return 0;
}
