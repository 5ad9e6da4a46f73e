// UI hooks for the fuzz targets: messages are dropped, FatalError throws so
// the target can treat it as an allowed outcome.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/headless/headless_ui.h"

namespace kv2::fuzz {

struct FatalThrown : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class FuzzUi : public HeadlessUi {
 public:
  void showMessage(const std::string&) override {}
  [[noreturn]] void showFatal(const std::string& text) override { throw FatalThrown(text); }
};

// Installs the hooks once for the life of the process.
inline void installFuzzUi() {
  static FuzzUi ui;
  static bool installed = false;
  if (!installed) {
    ui.setShowProgress(false);
    setUiHooks(&ui);
    installed = true;
  }
}

}  // namespace kv2::fuzz
