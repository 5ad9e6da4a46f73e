/*
 * Keeps the process-wide RunControl and the installed hooks pointer, falling back to a lazily
 * built headless implementation.
 */
#include "platform/ui_hooks.h"

#include "platform/headless/headless_ui.h"

namespace kv2 {

namespace {
UiHooks* installed = nullptr;
}

RunControl& runControl() {
  static RunControl control;
  return control;
}

UiHooks& uiHooks() {
  if (installed) return *installed;
  static HeadlessUi fallback;
  return fallback;
}

void setUiHooks(UiHooks* hooks) { installed = hooks; }

}  // namespace kv2
