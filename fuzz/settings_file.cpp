// Fuzz target: any bytes as KV2_PARAM.KVS, looked up key by key as the
// program reads its settings, then written back. FatalError (a stored value
// longer than its setting) is an allowed outcome; a crash is not.
#include "core/storage/settings_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/storage/settings.h"
#include "platform/headless/headless_ui.h"
#include "platform/ui_hooks.h"

namespace {

struct FatalRaised : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class FuzzUi : public kv2::HeadlessUi {
 public:
  void showMessage(const std::string&) override {}
  [[noreturn]] void showFatal(const std::string& text) override { throw FatalRaised(text); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzUi ui;
  kv2::setUiHooks(&ui);
  static bool registered = [] {
    kv2::registerListLayout("KO", {{1, 40}, {0, 50}});
    kv2::registerListLayout("KD", {{1, 20}});
    return true;
  }();
  (void)registered;

  auto file = std::make_unique<kv2::CAppUty>();
  file->LoadImage(data, size);
  // The check for damage walks every record to the end.
  if (file->damagedAt() > static_cast<int>(size)) __builtin_trap();
  // Every key as the settings reader asks for it, with the largest capacity,
  // so that the look-up walks all records.
  char buffer[1024];
  for (const kv2::SettingKey& key : kv2::settingsKeys()) {
    try {
      file->Get(key.key, buffer, key.capacity);
    } catch (const FatalRaised&) {
    }
  }
  try {
    file->Get("no such key", buffer, sizeof buffer);
  } catch (const FatalRaised&) {
  }

  // The whole reader on the same image, then the writer on what it read.
  auto settings = std::make_unique<kv2::Settings>();
  kv2::setSettingsDefaults(*settings, "/nonexistent", "/nonexistent");
  try {
    kv2::applySettingsFile(*settings, *file, 1, "/nonexistent");
    kv2::putSettings(*settings, *file);
  } catch (const FatalRaised&) {
  }
  return 0;
}
