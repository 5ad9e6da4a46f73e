// Feeds arbitrary bytes to the map marks reader.
#include "astro/map_marks.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_ui.h"

// Each input becomes a file stream, and the marks reader runs on it; a null stream ends the run,
// and a thrown fatal report is an allowed outcome.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv2::fuzz::installFuzzUi();
  const kv2::fuzz::InputStream input(data, size);
  std::FILE* in = input.file();
  if (!in) return 0;
  try {
    // Static, so the same marks object is handed to every input in turn.
    static kv2::MapMarks marks;
    kv2::loadMapMarks(in, &marks);
  } catch (const kv2::fuzz::FatalThrown&) {
  }
  return 0;
}
