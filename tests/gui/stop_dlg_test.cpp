// The progress dialog: its stop flags, closing on message 1035, the texts set
// from a worker thread, and the posted messages it keeps dispatching.
#include "platform/qt/stop_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/app_state.h"
#include "platform/message_ids.h"
#include "platform/message_queue.h"
#include "platform/qt/message_pump.h"
#include "platform/qt/qt_ui.h"
#include "tests/gui/qt_app.h"
#include "ui/control_id.h"

namespace kv2 {
namespace {

constexpr uint32_t kProbeMessage = 9001;

class StopDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mainThreadQueue().clear();
    runControl().stopAll = 0;
    runControl().stopRequested = 0;
    runControl().progressOpen = 0;
    setUiHooks(&ui);
  }
  void TearDown() override {
    clearMessageHandler(kProbeMessage);
    setUiHooks(nullptr);
  }
  // Runs action on the open dialog as soon as the dialog's loop runs.
  void whenOpen(std::function<void(CStopDlg&)> action) {
    QTimer::singleShot(0, [this, action] {
      ASSERT_NE(ui.progressDialog(), nullptr);
      action(*ui.progressDialog());
    });
  }

  QtUi ui;
  MessagePump pump;
};

TEST_F(StopDlgTest, StopSetsStopAllAndStopRequested) {
  bool sawOpen = false;
  whenOpen([&](CStopDlg& dialog) {
    sawOpen = runControl().progressOpen == 1 && appState().progressDialog == &dialog;
    EXPECT_EQ(dialog.windowTitle(), "KorvaneV2 processing");
    EXPECT_EQ(dialog.line(1), "Analyzing 1 / 3 ");
    EXPECT_EQ(dialog.line(2), "/clips M20241213_001122");
    QTest::mouseClick(findControl<QPushButton>(&dialog, CStopDlg::kStopId), Qt::LeftButton);
  });
  ui.runProgressDialog({"Analyzing 1 / 3 ", "/clips M20241213_001122", 0, {}});
  EXPECT_TRUE(sawOpen);
  EXPECT_EQ(runControl().stopAll, 1);
  EXPECT_EQ(runControl().stopRequested, 1);
  EXPECT_EQ(runControl().progressOpen, 0);
  EXPECT_EQ(appState().progressDialog, nullptr);
  EXPECT_EQ(ui.progressDialog(), nullptr);
}

TEST_F(StopDlgTest, ClosingOtherwiseSetsOnlyStopRequested) {
  whenOpen([](CStopDlg& dialog) { dialog.close(); });
  ui.runProgressDialog({"a", "b", 0, {}});
  EXPECT_EQ(runControl().stopAll, 0);
  EXPECT_EQ(runControl().stopRequested, 1);

  runControl().stopRequested = 0;
  whenOpen([](CStopDlg& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
  ui.runProgressDialog({"a", "b", 0, {}});
  EXPECT_EQ(runControl().stopAll, 0);
  EXPECT_EQ(runControl().stopRequested, 1);
}

TEST_F(StopDlgTest, AutomaticClosingSetsOnlyStopRequested) {
  ui.runProgressDialog({"a", "b", 30, {}});
  EXPECT_EQ(runControl().stopAll, 0);
  EXPECT_EQ(runControl().stopRequested, 1);
  EXPECT_EQ(runControl().timedOut, 1);
}

// The auto-close period counts from the last progress: work that moves on
// keeps the dialog open, a whole period without progress closes it.
TEST_F(StopDlgTest, AutomaticClosingWaitsWhileTheWorkMovesOn) {
  int probes = 0;
  // Moves on for the first four looks, then stands still.
  ui.runProgressDialog({"a", "b", 2, [&probes] {
                          ++probes;
                          return static_cast<long long>(probes < 5 ? probes : 5);
                        }});
  EXPECT_EQ(probes, 6);  // the first look, four that saw progress, one that saw none
  EXPECT_EQ(runControl().timedOut, 1);
  EXPECT_EQ(runControl().stopAll, 0);
}

TEST_F(StopDlgTest, WorkerTextAndMessage1035CloseIt) {
  // A worker rewrites the second line, then reports its end with 1035, as the
  // adjustment of all links does. The probe message shows that posted messages
  // are dispatched by the dialog's own loop, after the text has arrived.
  QString seenText;
  bool stillOpenAfterProbe = false;
  setMessageHandler(kProbeMessage, [&](const Message&) {
    if (ui.progressDialog()) seenText = ui.progressDialog()->line(2);
  });
  std::thread worker;
  whenOpen([&](CStopDlg&) {
    worker = std::thread([&] {
      ui.setProgressText(2, "adj pos 17 / 40");
      mainThreadQueue().post(kProbeMessage);
      mainThreadQueue().post(WM_CLOSE_PROGRESS);
    });
  });
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (!seenText.isEmpty() && ui.progressDialog()) stillOpenAfterProbe = true;
  });
  probe.start(1);
  ui.runProgressDialog({"adj pos all", "", 0, {}});
  worker.join();
  EXPECT_EQ(seenText, "adj pos 17 / 40");
  EXPECT_TRUE(stillOpenAfterProbe);  // 1035 closes after a delay, not at once
  EXPECT_EQ(runControl().stopAll, 0);
  EXPECT_EQ(runControl().stopRequested, 1);
  EXPECT_EQ(ui.progressDialog(), nullptr);
}

TEST_F(StopDlgTest, RefreshAskedFromAnotherThreadDoesNotWaitForTheGuiThread) {
  // The replay thread asks for a refresh while the GUI thread waits for the
  // replay thread (a stopped run): the request returns on its own, and the
  // page is refreshed later on the GUI thread.
  std::vector<PageId> refreshed;
  bool onGuiThread = false;
  ui.setRefreshHandler([&](PageId page) {
    refreshed.push_back(page);
    onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
  });
  std::atomic<bool> returned{false};
  std::thread replay([&] {
    ui.refreshPage(PageId::Main);
    returned = true;
  });
  for (int waited = 0; waited < 5000 && !returned; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool returnedAlone = returned;
  ASSERT_TRUE(test::processEventsUntil([&] { return returned && !refreshed.empty(); }));
  replay.join();
  ui.setRefreshHandler(nullptr);
  EXPECT_TRUE(returnedAlone);
  EXPECT_EQ(refreshed, std::vector<PageId>{PageId::Main});
  EXPECT_TRUE(onGuiThread);
}

TEST_F(StopDlgTest, MessageFromAnotherThreadDoesNotWaitForItsBox) {
  std::atomic<bool> returned{false};
  std::thread replay([&] {
    ui.showMessage("KE054: Failed to Load x.avi");
    returned = true;
  });
  for (int waited = 0; waited < 5000 && !returned; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool returnedAlone = returned;
  // The box comes up on the GUI thread once its loop runs; OK closes it.
  QString shown;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->accept();
    }
  });
  closer.start(1);
  ASSERT_TRUE(test::processEventsUntil([&] { return returned && !shown.isEmpty(); }));
  replay.join();
  EXPECT_TRUE(returnedAlone);
  EXPECT_EQ(shown, "KE054: Failed to Load x.avi");
}

TEST_F(StopDlgTest, Message1035WithoutDialogIsHarmless) {
  mainThreadQueue().post(WM_CLOSE_PROGRESS);
  EXPECT_EQ(pump.drain(), 1);
  EXPECT_EQ(runControl().stopRequested, 0);
}

}  // namespace
}  // namespace kv2
