/*
 * Copies the window's part of the settings in, opens the window with it, and copies it back on
 * destruction. In between, the front end's dialogs are owned by the window and page refreshes go
 * to it.
 */
#include "ui/main_window_run.h"

#include "core/app_state.h"
#include "core/storage/settings.h"
#include "platform/qt/qt_ui.h"

namespace kv2 {

MainWindowSettings windowSettingsFrom(const Settings& settings) {
  MainWindowSettings window;
  window.left = settings.dlgrect_left;
  window.top = settings.dlgrect_top;
  window.right = settings.dlgrect_right;
  window.bottom = settings.dlgrect_bottom;
  window.showCmd = settings.showcmd;
  window.cacheDir = settings.u_cachedir;
  return window;
}

// cacheDir is read in but never written back.
void storeWindowSettings(const MainWindowSettings& window, Settings& settings) {
  settings.dlgrect_left = window.left;
  settings.dlgrect_top = window.top;
  settings.dlgrect_right = window.right;
  settings.dlgrect_bottom = window.bottom;
  settings.showcmd = window.showCmd;
}

MainWindowRun::MainWindowRun(QtUi& ui)
    : ui_(ui), placement_(windowSettingsFrom(appState().settings)), window_(placement_) {
  ui_.setOwner(&window_);
  ui_.setRefreshHandler([this](PageId page) { window_.refreshPage(page); });
  window_.open();
}

MainWindowRun::~MainWindowRun() {
  storeWindowSettings(placement_, appState().settings);
  // Cleared before window_ is destroyed, which happens after this body runs.
  ui_.setRefreshHandler(nullptr);
  ui_.setOwner(nullptr);
}

}  // namespace kv2
