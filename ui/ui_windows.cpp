/*
 * Holds the one UiWindows instance, created on first call and shared by every caller.
 */
#include "ui/ui_windows.h"

namespace kv2 {

UiWindows& uiWindows() {
  static UiWindows windows;
  return windows;
}

}  // namespace kv2
