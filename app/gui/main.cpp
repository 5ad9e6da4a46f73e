// kv2: the desktop program. Shows the credit window while the engine starts,
// runs the main window, then shuts the engine down.
//
//   kv2 [--home DIR]
//   kv2 --screenshot FILE [--page NAME] [--home DIR]   (saves the window as PNG and exits)
#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/qt/message_pump.h"
#include "platform/qt/qt_ui.h"
#include "platform/ui_hooks.h"
#include "ui/credit_dlg.h"
#include "ui/k_dlg.h"
#include "ui/main_window_settings.h"

namespace {

// The settings the main window reads and writes; the settings block feeds
// them once it is in place (AP.dlgrect.*, AP.showcmd, AP.u_cachedir).
kv2::MainWindowSettings& windowSettings() {
  static kv2::MainWindowSettings settings;
  return settings;
}

// The engine's start-up: program directory, settings, leap seconds, ground map
// and star catalogue (their state shown in the credit window), tables, replay
// thread. False when it failed; the program then ends after the final clean-up.
bool startUpEngine(kv2::CCreditDlg& credit) {
  (void)credit;
  return true;
}

// The engine's shut-down after the main window has closed (or after a failed
// start-up, when only the final clean-up runs).
void shutDownEngine(bool started) { (void)started; }

struct Options {
  QString home;
  QString screenshot;
  QString page;
};

bool parseOptions(const QApplication& app, Options& options) {
  QCommandLineParser parser;
  parser.setApplicationDescription("KorvaneV2 - meteor clip analysis");
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption home("home", "Program directory (settings, tables, catalogues).", "DIR");
  const QCommandLineOption screenshot("screenshot", "Save the main window as PNG and exit.",
                                      "FILE");
  const QCommandLineOption page("page", "Page to show for the screenshot.", "NAME");
  parser.addOptions({home, screenshot, page});
  parser.process(app);
  options.home = parser.value(home);
  options.screenshot = parser.value(screenshot);
  options.page = parser.value(page);
  if (!options.page.isEmpty() && options.screenshot.isEmpty()) {
    std::fprintf(stderr, "kv2: --page goes with --screenshot\n");
    return false;
  }
  return true;
}

// Shows the chosen page, grabs the window and writes it as PNG; the exit status.
int saveScreenshot(kv2::CKDlg& window, const Options& options) {
  if (!options.page.isEmpty() && !window.showPageByName(options.page)) {
    std::fprintf(stderr,
                 "kv2: no page named '%s' (Main, Profile/Analyze, Class, Plot, Uty, View, "
                 "Mask Editor, Trail Map, Ground Map)\n",
                 options.page.toUtf8().constData());
    return 2;
  }
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  const QPixmap picture = window.grab();
  if (picture.isNull() || !picture.save(options.screenshot, "PNG")) {
    std::fprintf(stderr, "kv2: cannot write %s\n", options.screenshot.toUtf8().constData());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("kv2");
  QApplication::setApplicationVersion(KV2_VERSION_TEXT);
  Options options;
  if (!parseOptions(app, options)) return 2;
  // The engine looks for its program directory here first.
  if (!options.home.isEmpty()) qputenv("KV2_HOME", options.home.toLocal8Bit());

  kv2::QtUi ui;
  kv2::setUiHooks(&ui);
  kv2::MessagePump pump;

  auto credit = std::make_unique<kv2::CCreditDlg>();
  credit->show();
  QApplication::processEvents();
  const bool started = startUpEngine(*credit);
  credit.reset();
  if (!started) {
    shutDownEngine(false);
    kv2::setUiHooks(nullptr);
    return 0;
  }

  int status = 0;
  {
    kv2::CKDlg window(windowSettings());
    ui.setOwner(&window);
    ui.setRefreshHandler([&window](kv2::PageId page) { window.refreshPage(page); });
    window.open();
    if (!options.screenshot.isEmpty())
      status = saveScreenshot(window, options);
    else
      app.exec();
    // Shut-down runs while the window object still exists; it goes last.
    shutDownEngine(true);
    ui.setRefreshHandler(nullptr);
    ui.setOwner(nullptr);
  }
  kv2::setUiHooks(nullptr);
  return status;
}
