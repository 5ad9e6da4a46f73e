// Feeds arbitrary bytes to the click log reader.
#include "reports/click_log.h"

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
  std::vector<kv2::ClickRecord> clicks;
  // A fatal error raised by the reader reaches here as FatalThrown through the fuzz UI hooks and
  // counts as an allowed outcome.
  try {
    const int read = kv2::readClickLogStream(in, clicks);
    // The count must stay within the limit and match the records actually added to clicks.
    if (read < 0 || read > kv2::kMaxReadClicks || clicks.size() != static_cast<size_t>(read))
      __builtin_trap();
  } catch (const kv2::fuzz::FatalThrown&) {
  }
  return 0;
}
