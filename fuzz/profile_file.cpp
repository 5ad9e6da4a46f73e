// Feeds arbitrary bytes to the profile file reader as a file on disk, then
// maps a few directions and pixels through whatever camera it accepted: the
// lens tables built from hostile numbers must neither overrun nor hang.
#include "astro/calibration/profile_file.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "astro/lens_model.h"
#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "fuzz/fuzz_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv2::fuzz::installFuzzUi();
  static const std::string path = "/tmp/kv2_fuzz_profile_" + std::to_string(getpid()) + ".XML";
  kv2::AppState& state = kv2::appState();
  // Held here, not only by the state, which does not free its tables at exit.
  static kv2::CKTABLE* clips = kv2::CreateTable(kv2::clipSchema);
  state.clips = clips;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  state.settings = kv2::Settings{};
  try {
    if (kv2::loadProfileFile(state, path)) {
      const kv2::CameraProfile& camera = state.settings.profile;
      const int cx = state.settings.cx, cy = state.settings.cy;
      for (double el : {-5.0, 10.0, 45.0, 89.9}) {
        double x = 0, y = 0, az = 0, h = 0;
        kv2::projectToPixel(camera, cx, cy, &state.astro.lens, camera.p_az, el, &x, &y);
        kv2::pixelToHorizontal(camera, cx, cy, &state.astro.lens, x, y, &az, &h);
      }
    }
  } catch (const kv2::fuzz::FatalThrown&) {
  }
  return 0;
}
