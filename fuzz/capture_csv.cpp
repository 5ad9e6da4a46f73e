// Finding a clip's line in a capture list and replacing fields of it, on any
// bytes: no read outside the text, and the fields before the replaced one
// stay as they were.
#include "core/storage/capture_csv.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"M20240101_010101", "M", ""}) {
    const std::size_t line = kv2::FindClipLine(text, name);
    if (line == std::string::npos) continue;
    std::string patched = text;
    kv2::ReplaceCsvField(patched, line, 12, -123456);
    kv2::ReplaceCsvField(patched, line, 1, 7);
    kv2::ReplaceCsvField(patched, line, 0, 0);
    if (patched.compare(0, line, text, 0, line) != 0) __builtin_trap();
  }
  kv2::ReplaceCsvField(text, text.size(), 3, 1);
  return 0;
}
