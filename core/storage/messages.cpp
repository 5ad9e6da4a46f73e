#include "core/storage/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/ui_hooks.h"

namespace kv2 {

namespace {
constexpr int kMessageCapacity = 1024;  // 1023 characters and the terminating zero
}

void ShowMessage(const char* format, ...) {
  char text[kMessageCapacity];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  uiHooks().showMessage(text);
}

void FatalError(const char* format, ...) {
  char text[kMessageCapacity];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The hooks may leave by an exception (the tests do); otherwise the process
  // ends here without running destructors that other threads may still need.
  uiHooks().showFatal(text);
  std::fflush(stderr);
  std::_Exit(kFatalExitStatus);
}

}  // namespace kv2
