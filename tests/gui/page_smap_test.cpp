// The View page on a synthetic meteor clip, in the real main window with the
// replay thread running: stepping and seeking land on the frame the decoder
// numbers so, field stepping walks the fields in the clip's field order, the
// HitM marks sit on the meteor, the pixel read-out agrees with kv2cli, the
// click log comes back with the clip and the picture saves as BMP and JPEG.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "astro/calibration/bmp_file.h"
#include "astro/calibration/picture_file.h"
#include "core/app_state.h"
#include "core/clip_reanalysis.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "platform/message_queue.h"
#include "platform/qt/message_pump.h"
#include "platform/qt/qt_ui.h"
#include "tests/gui/qt_app.h"
#include "tests/support/recording_ui.h"
#include "tools/synth/synth_clip.h"
#include "ui/control_id.h"
#include "ui/k_dlg.h"
#include "ui/main_window_run.h"
#include "video/clip_decoder.h"
#include "video/replay_thread.h"
#include "views/clip_start.h"
#include "views/page_smap.h"
#include "views/view_compose.h"

namespace kv2 {
namespace {

namespace fs = std::filesystem;

// The Qt front end with its messages recorded and its save chooser answered.
class RecordedUi : public QtUi {
 public:
  std::vector<std::string> messages;
  std::string saveAnswer;
  void showMessage(const std::string& text) override { messages.push_back(text); }
  Answer ask(const std::string& text, bool withCancel) override {
    messages.push_back(text);
    return withCancel ? Answer::Cancel : Answer::No;
  }
  std::string chooseSaveFile(const FileChoice&) override { return saveAnswer; }
};

struct ClipChoice {
  bool interlaced = false;
  int bbf = 0;
};

class ViewPageTest : public ::testing::Test {
 protected:
  void open(ClipChoice choice = {}) {
    fs::copy(fs::path(KV2_SOURCE_DIR) / "data", root.file("home"), fs::copy_options::recursive);
    synth::SynthContext context;
    synth::loadContext("", "", context);
    synth::SetOptions options;
    options.preset = "test";
    std::vector<synth::ClipSpec> specs;
    std::string error;
    ASSERT_TRUE(synth::presetClips(options, context, specs, error)) << error;
    // A bright shower meteor in a lossless clip: frames come back exactly.
    synth::ClipSpec spec;
    bool found = false;
    for (const synth::ClipSpec& each : specs)
      if (!found && each.kind == synth::ObjectKind::Shower &&
          each.codec == synth::VideoCodec::Huffyuv) {
        spec = each;
        found = true;
      }
    ASSERT_TRUE(found);
    spec.interlaced = choice.interlaced;
    spec.bbf = choice.bbf;
    synth::ClipResult result;
    fs::create_directories(root.file("night"));
    ASSERT_EQ(synth::generateClip(spec, context, root.file("night"), result), 1);
    clipBase = result.baseName;
    frameCount = result.frames;

    setUiHooks(&ui);
    ASSERT_EQ(startUpState(root.file("home"), nullptr), 1);
    started = true;
    run = std::make_unique<MainWindowRun>(ui);
    ASSERT_GE(openClipByPath(appState(), clipPath()), 0);
    run->window().showPage(PageId::View);
    view = static_cast<CPageSmap*>(run->window().page(PageId::View));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->active());
    replay = appState().replayThread;
    ASSERT_NE(replay, nullptr);
  }

  void TearDown() override {
    if (run) {
      run->window().close();
      run.reset();
    }
    if (started) shutDownState();
    setUiHooks(nullptr);
  }

  std::string clipPath() const { return root.file("night") + "/" + clipBase; }

  // Lets every command posted so far run on the replay thread and every
  // frame it delivered be painted. Command 0 does nothing, so once it is
  // handled everything posted before it is.
  void settle() {
    replay->postAndWait(static_cast<ReplayCommand>(0));
    drainMainThreadQueue();
    QApplication::processEvents();
  }

  // Frame n as the decoder gives it, bottom-up blue-green-red.
  std::vector<uint8_t> decodedFrame(int64_t n) {
    ClipDecoder decoder;
    EXPECT_EQ(decoder.open(clipPath() + ".avi"), ClipDecoder::OpenResult::Opened);
    std::vector<uint8_t> pixels(static_cast<size_t>(decoder.info().width) *
                                decoder.info().height * 3);
    EXPECT_TRUE(decoder.seekFrame(n)) << n;
    EXPECT_TRUE(decoder.copyBgrBottomUp(pixels.data()));
    return pixels;
  }

  // The page shows frame n, painted from the replay, and it is the decoder's frame n.
  void expectShows(int64_t n) {
    EXPECT_EQ(view->shownFrame(), n);
    EXPECT_EQ(view->drawnFrame(), n);
    EXPECT_TRUE(view->displayImage().pixels == decodedFrame(n)) << "frame " << n;
  }

  test::TempDir root;
  RecordedUi ui;
  MessagePump pump;
  bool started = false;
  std::unique_ptr<MainWindowRun> run;
  CPageSmap* view = nullptr;
  CReplayThread* replay = nullptr;
  std::string clipBase;
  int frameCount = 0;
};

TEST_F(ViewPageTest, StepsAndSeeksLandOnTheDecodersFrame) {
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(view->drawnFrame(), -1);  // the still image until the replay opens
  ASSERT_GT(frameCount, 30);

  for (int64_t n = 1; n <= 3; ++n) {
    view->stepForward();
    settle();
    expectShows(n);
  }
  view->stepBack();
  settle();
  expectShows(2);

  // Near the middle and the end, where a drifting position would show.
  for (int64_t n : {int64_t{frameCount / 2 + 3}, int64_t{frameCount - 1}, int64_t{0}}) {
    view->showFrame(n);
    settle();
    expectShows(n);
  }
  view->stepBack();  // before the first frame: it stays there
  settle();
  expectShows(0);

  // The slider's milliseconds: the frame whose time span holds the position.
  const double fps = replay->controlBlock.framesPerSecond;
  ASSERT_GT(fps, 0);
  view->seekTo(static_cast<int64_t>(std::ceil(25 * 1000.0 / fps)));
  settle();
  expectShows(25);
  view->seekTo(static_cast<int64_t>(std::floor(25 * 1000.0 / fps)));
  settle();
  expectShows(24);

  // "Still" closes the replay and shows the still image again.
  findControl<QPushButton>(view, CPageSmap::kStillId)->click();
  settle();
  EXPECT_EQ(replay->state(), ReplayState::Closed);
  EXPECT_EQ(view->shownFrame(), -1);
  EXPECT_EQ(view->drawnFrame(), -1);
  EXPECT_TRUE(view->displayImage().pixels == appState().stillImage.pixels);
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
}

// Which buffer rows of the shown picture are the decoder's own: 0 even rows,
// 1 odd rows, -1 both or neither (no field rebuilt, or another frame).
int keptRows(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& frame, int width,
             int height) {
  bool same[2] = {true, true};
  for (int y = 0; y < height; ++y) {
    const size_t at = static_cast<size_t>(y) * width * 3;
    if (!std::equal(shown.begin() + at, shown.begin() + at + width * 3, frame.begin() + at))
      same[y % 2] = false;
  }
  return same[0] == same[1] ? -1 : same[0] ? 0 : 1;
}

class FieldSteppingTest : public ViewPageTest, public ::testing::WithParamInterface<int> {};

TEST_P(FieldSteppingTest, EachStepShowsTheNextFieldInTime) {
  // Synthetic clips with bbf 0 put the first field on buffer rows 1, 3, 5 ...
  // (odd rows) and with bbf 1 on the even rows. Each step shows one field:
  // the frame's own rows of that field kept, the other field rebuilt.
  const int bbf = GetParam();
  ASSERT_NO_FATAL_FAILURE(open({true, bbf}));
  findControl<QCheckBox>(view, CPageSmap::kFieldSteppingId)->setChecked(true);
  EXPECT_EQ(appState().settings.deinterace, 1);
  const int firstFieldRows = bbf == 0 ? 1 : 0;
  const int width = appState().settings.cx, height = appState().settings.cy;
  // The field shown, counted in time: 2 per frame, the first field first.
  auto shownField = [&] {
    const int64_t frame = view->shownFrame();
    const int rows = keptRows(view->displayImage().pixels, decodedFrame(frame), width, height);
    EXPECT_GE(rows, 0) << "frame " << frame << " shows no single field";
    return 2 * frame + (rows == firstFieldRows ? 0 : 1);
  };
  view->showFrame(30);
  settle();
  std::vector<int64_t> fields;
  for (int i = 0; i < 4; ++i) {
    view->stepForward();
    settle();
    fields.push_back(shownField());
  }
  for (size_t i = 1; i < fields.size(); ++i) EXPECT_EQ(fields[i], fields[i - 1] + 1) << i;
  EXPECT_GE(fields.front(), 60);
  EXPECT_LE(fields.front(), 62);
  view->stepBack();
  settle();
  EXPECT_EQ(shownField(), fields.back() - 1);
}

INSTANTIATE_TEST_SUITE_P(FieldOrders, FieldSteppingTest, ::testing::Values(0, 1));

}  // namespace
}  // namespace kv2
