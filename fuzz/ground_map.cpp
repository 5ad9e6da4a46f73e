// Feeds arbitrary bytes to the ground map reader and, when a map comes out,
// looks a few ground points up on it.
#include "astro/ground_map.h"

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv2::fuzz::installFuzzUi();
  try {
    static kv2::GroundMap map;
    if (kv2::parseGroundMap(data, size, "fuzz.DAT", &map)) {
      for (double lng = map.lng0 - 30; lng <= map.lng0 + 30; lng += 7.5)
        for (double lat = map.lat0 - 30; lat <= map.lat0 + 30; lat += 7.5)
          (void)kv2::groundClassAt(map, lng, lat);
      double lng, lat;
      kv2::unprojectGround(map, 0, 0, &lng, &lat);
    }
  } catch (const kv2::fuzz::FatalThrown&) {
  }
  return 0;
}
