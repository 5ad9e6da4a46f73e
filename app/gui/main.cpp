// kv2: the desktop program. Shows the credit window while the engine starts,
// runs the main window, then shuts the engine down.
//
//   kv2 [--home DIR] [--read | --analyze] [--clip DIR/BASE [--frame N]]
//   kv2 --screenshot FILE [--page NAME] [--home DIR] [--read | --analyze]
//       [--clip DIR/BASE [--frame N]]
//       (saves the window as PNG and exits)
//
// --read reads the clip directories in use as soon as the window is open, as
// the Main page's "read dir" does; --analyze then also analyses every listed
// clip, as its "analyze all" does. --clip lists the clips of DIR and loads
// BASE into the View page (at frame N of its video with --frame).
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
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
#include "views/clip_start.h"
#include "views/page_smap.h"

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
  QString clip;
  long long frame = -1;  // -1: the still image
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
  const QCommandLineOption clip("clip", "Load the clip BASE of directory DIR into the View page.",
                                "DIR/BASE");
  const QCommandLineOption frame("frame", "Show frame N of the clip's video (from 0).", "N");
  parser.addOptions({home, screenshot, page, read, analyze, clip, frame});
  parser.process(app);
  options.clip = parser.value(clip);
  if (parser.isSet(frame)) {
    bool number = false;
    options.frame = parser.value(frame).toLongLong(&number);
    if (!number || options.frame < 0) {
      std::fprintf(stderr, "kv2: --frame takes a frame number from 0 on\n");
      return false;
    }
    if (options.clip.isEmpty()) {
      std::fprintf(stderr, "kv2: --frame goes with --clip\n");
      return false;
    }
  }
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

// --clip: the clip on the View page, at the asked frame once it is painted.
// Returns 0, or 2 when there is no such clip (the message was shown).
int openStartClip(kv2::CKDlg& window, const Options& options) {
  if (kv2::openClipByPath(kv2::appState(), options.clip.toStdString()) < 0) return 2;
  if (auto* mainPage = static_cast<kv2::CPageMain*>(window.page(kv2::PageId::Main)))
    mainPage->refresh();
  window.showPage(kv2::PageId::View);
  auto* view = static_cast<kv2::CPageSmap*>(window.page(kv2::PageId::View));
  if (!view || options.frame < 0) return 0;
  view->showFrame(options.frame);
  // The frame comes from the replay thread; a clip without a video, or a
  // frame past its end, leaves the still image.
  QElapsedTimer waited;
  waited.start();
  while (view->drawnFrame() != options.frame && waited.elapsed() < 10000 &&
         kv2::appState().clipVideo.videoKind != 0)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  if (view->drawnFrame() != options.frame)
    std::fprintf(stderr, "kv2: frame %lld of the clip could not be shown\n", options.frame);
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
    // A clip that is not there was reported; only a screenshot run ends on it.
    if (!options.clip.isEmpty() && openStartClip(run.window(), options) != 0 &&
        !options.screenshot.isEmpty()) {
      status = 2;
      return;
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
