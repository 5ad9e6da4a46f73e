// kv2: the desktop program. Shows the credit window while the engine starts,
// runs the main window, then shuts the engine down.
//
//   kv2 [--home DIR] [--read | --analyze]
//   kv2 --screenshot FILE [--page NAME] [--home DIR] [--read | --analyze]
//       (saves the window as PNG and exits)
//
// --read reads the clip directories in use as soon as the window is open, as
// the Main page's "read dir" does; --analyze then also analyses every listed
// clip, as its "analyze all" does.
#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/app_state.h"
#include "core/startup.h"
#include "platform/qt/message_pump.h"
#include "platform/qt/qt_ui.h"
#include "platform/ui_hooks.h"
#include "ui/credit_dlg.h"
#include "ui/k_dlg.h"
#include "ui/main_window_run.h"
#include "ui/page_main.h"

namespace {

// The credit window while the engine starts: opened, filled and closed by
// the start-up sequence.
class CreditWindow : public kv2::StartupObserver {
 public:
  void creditOpen() override {
    credit_ = std::make_unique<kv2::CCreditDlg>();
    credit_->show();
    QApplication::processEvents();
  }
  void creditText(int control, const std::string& text) override {
    if (credit_) credit_->setStatus(control, QString::fromUtf8(text.c_str()));
  }
  void creditClose() override { credit_.reset(); }

 private:
  std::unique_ptr<kv2::CCreditDlg> credit_;
};

struct Options {
  QString home;
  QString screenshot;
  QString page;
  bool read = false;
  bool analyze = false;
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
  const QCommandLineOption read("read",
                                "Read the clip directories in use at start (as \"read dir\").");
  const QCommandLineOption analyze(
      "analyze", "Read the clip directories in use and analyse every clip (as \"analyze all\").");
  parser.addOptions({home, screenshot, page, read, analyze});
  parser.process(app);
  options.analyze = parser.isSet(analyze);
  options.read = parser.isSet(read) || options.analyze;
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

// A screenshot needs no screen: without a display it renders offscreen.
void chooseOffscreenForScreenshots(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
    return;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--screenshot", 12) == 0) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace

int main(int argc, char** argv) {
  chooseOffscreenForScreenshots(argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName("kv2");
  QApplication::setApplicationVersion(KV2_VERSION_TEXT);
  Options options;
  if (!parseOptions(app, options)) return 2;

  kv2::QtUi ui;
  // A screenshot run must not wait for anyone to click a message away.
  ui.setInteractive(options.screenshot.isEmpty());
  kv2::setUiHooks(&ui);
  kv2::MessagePump pump;

  int status = 0;
  CreditWindow credit;
  // The main window runs between the start-up and the shut-down of the engine.
  const int ran = kv2::startUpWithHome(options.home.toStdString(), &credit, [&] {
    kv2::MainWindowRun run(ui);
    if (options.read) {
      auto* mainPage = static_cast<kv2::CPageMain*>(run.window().page(kv2::PageId::Main));
      if (mainPage) mainPage->readDirectories();
      if (mainPage && options.analyze) mainPage->analyzeAllClips(false);
    }
    if (!options.screenshot.isEmpty())
      status = saveScreenshot(run.window(), options);
    else
      app.exec();
  });
  kv2::setUiHooks(nullptr);
  // A start-up that failed (its message shown) ends the program with status 1.
  return ran == 1 ? status : 1;
}
