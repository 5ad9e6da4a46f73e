// The main window's run between the start-up and the shut-down of the engine:
// placed where the settings say, made the owner of the front end's dialogs
// and the target of its page refreshes, and its placement written back into
// the settings when the run ends. The desktop program makes one per start.
#pragma once

#include "ui/k_dlg.h"
#include "ui/main_window_settings.h"

namespace kv2 {

class QtUi;
struct Settings;

class MainWindowRun {
 public:
  // After a successful start-up; opens the window.
  explicit MainWindowRun(QtUi& ui);
  // Stores the placement the window kept (when it was closed) into the settings.
  ~MainWindowRun();
  MainWindowRun(const MainWindowRun&) = delete;
  MainWindowRun& operator=(const MainWindowRun&) = delete;

  CKDlg& window() { return window_; }

 private:
  QtUi& ui_;
  MainWindowSettings placement_;
  CKDlg window_;
};

// The main window's part of the settings, in and out.
MainWindowSettings windowSettingsFrom(const Settings& settings);
void storeWindowSettings(const MainWindowSettings& window, Settings& settings);

}  // namespace kv2
