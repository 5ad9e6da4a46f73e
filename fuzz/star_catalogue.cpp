// Feeds arbitrary bytes to the star catalogue reader and builds the display
// list and a star pick from what it read.
#include "astro/calibration/star_catalogue.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv2::fuzz::installFuzzUi();
  const kv2::fuzz::InputStream input(data, size);
  std::FILE* in = input.file();
  if (!in) return 0;
  try {
    kv2::StarCatalogue catalogue;
    kv2::readStarCatalogue(in, &catalogue);
    if (kv2::countStars(catalogue) > catalogue.count()) __builtin_trap();
    kv2::DisplayList list;
    kv2::rebuildDisplayList(catalogue, -0.3f, 5.0f, &list);
    if (catalogue.count() > 0) kv2::nearestStar(list, -1, catalogue.ra[0], catalogue.dec[0], 1.0);
  } catch (const kv2::fuzz::FatalThrown&) {
  }
  return 0;
}
