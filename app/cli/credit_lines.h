// Start-up of a command: the credit window's texts become progress lines
// on stderr (none when quiet).
#pragma once

#include <cstdio>
#include <string>

#include "core/startup.h"

namespace kv2::cli {

class CreditLines : public StartupObserver {
 public:
  explicit CreditLines(bool show) : show_(show) {}
  void creditText(int, const std::string& text) override {
    if (show_) std::fprintf(stderr, "%s\n", text.c_str());
  }

 private:
  bool show_;
};

}  // namespace kv2::cli
