// Reads arbitrary bytes as a capture log: no read outside the text, at most
// the record and name limits, and every record's values of either kind.
#include "core/storage/capture_log.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv2::fuzz::installFuzzUi();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto records = kv2::ParseCaptureLog(text);
  if (records.size() > static_cast<std::size_t>(kv2::kMaxCaptureLogRecords)) __builtin_trap();
  for (const kv2::CaptureLogRecord& record : records) {
    if (record.name.size() > kv2::kMaxCaptureLogName) __builtin_trap();
    for (const kv2::CaptureValue& value : record.values) {
      (void)value.asInt();
      (void)value.asFloat();
    }
  }
  return 0;
}
