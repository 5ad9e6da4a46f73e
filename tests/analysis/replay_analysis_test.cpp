// The analysis run as the replay thread's frame consumer: a synthetic clip is
// written as an AVI with ffmpeg, replayed frame by frame through the filter
// library, analysed, and its object row checked against the truth.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "analysis/analysis_replay.h"
#include "analysis/trail_linking.h"
#include "analysis_fixtures.h"
#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "platform/message_ids.h"
#include "platform/message_queue.h"
#include "synthetic_meteor.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::kSynthH;
using test::kSynthW;

// At 25 frames a second, 60 frames is 2.4 s. Progressive frame j shows time (j-1)/25, so the
// meteor from 1.0 to 1.6 s is on frames 26 to 41.
constexpr int kFrames = 60;

// Writes the rendered frames as a lossless AVI. The replay delivers rows
// bottom-up, so the picture rows are the buffer rows in reverse.
std::string writeClip(const test::TempDir& dir, const test::Meteor& meteor, int inter, int bbf) {
  // Frames are first written raw to this file, then ffmpeg wraps them into the AVI.
  const std::string raw = dir.file("frames.bgr");
  const std::string avi = dir.file("M20240812_231500_TST.avi");
  FILE* out = std::fopen(raw.c_str(), "wb");
  // An empty path reports failure, and the test asserts on it.
  if (!out) return "";
  // Each clip gets the same seed, so the noise repeats run to run and across both modes.
  std::mt19937 rng(5);
  for (int j = 1; j <= kFrames; ++j) {
    const auto frame = test::renderFrame(j, &meteor, inter, bbf, rng);
    // Row y starts 3 * y * kSynthW bytes in, with 3 bytes a pixel. For example, row 239 starts at
    // 229440.
    for (int y = kSynthH - 1; y >= 0; --y)
      std::fwrite(&frame[3 * static_cast<size_t>(y) * kSynthW], 1, 3 * kSynthW, out);
  }
  std::fclose(out);
  // -nostdin keeps ffmpeg off the test's input and -y overwrites. -r 25 matches the renderer's
  // frame rate and the clip's fps, and the rawvideo codec in bgr24 keeps the pixels unchanged.
  const std::string command = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgr24 -s " +
                              std::to_string(kSynthW) + "x" + std::to_string(kSynthH) +
                              " -r 25 -i '" + raw + "' -c:v rawvideo -pix_fmt bgr24 '" + avi + "'";
  // Any non-zero exit, including ffmpeg not being found, returns an empty path.
  if (std::system(command.c_str()) != 0) return "";
  return avi;
}

// The program has one replay thread for its whole run; so do these tests.
class ReplayAnalysis : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    // Created once for both parameter instances, before any fixture is built, so the replay
    // reference below binds to it.
    shared = new CReplayThread;
    shared->start();
  }
  static void TearDownTestSuite() {
    // Quit is posted before join so the thread's loop can return. delete comes only after join.
    shared->post(ReplayCommand::Quit);
    shared->join();
    delete shared;
    shared = nullptr;
  }
  void SetUp() override {
    // The replay thread outlives each test, so the global state and the queue are reset for each
    // one.
    resetAppState();
    mainThreadQueue().clear();
    // A stop left over from an earlier test would otherwise end this run at once.
    runControl().stopRequested = 0;
    AppState& st = appState();
    st.settings.cx = kSynthW;
    st.settings.cy = kSynthH;
    st.clips = CreateTable(clipSchema);
    st.objects = CreateTable(objectSchema);
    clip = st.clips->AppendLine();
    // -1 marks that no object row is linked yet. The test expects a row index here after the run.
    st.clips->SetInt(clip, ClipCol::oline, -1);
    st.clips->SetFloat(clip, ClipCol::fps, 25);
    st.clips->SetInt(clip, ClipCol::frames, kFrames);
    st.clips->SetInt(clip, ClipCol::head, 20);
    st.clips->SetInt(clip, ClipCol::tail, 10);
    st.clips->SetInt(clip, ClipCol::maxLev, 255);
    st.currentClip = clip;
    replay.installMessageHandlers();
    // The test below waits on this count to know the replay has finished.
    setMessageHandler(WM_FRAMES_ENDED, [this](const Message&) { ++endedMessages; });
  }
  void TearDown() override {
    // The handlers capture this fixture, so they are removed before it is destroyed.
    replay.removeMessageHandlers();
    clearMessageHandler(WM_FRAMES_ENDED);
    resetAppState();
  }

  static CReplayThread* shared;
  test::ScopedRecordingUi ui;
  CReplayThread& replay = *shared;
  int clip = -1;
  int endedMessages = 0;
};

TEST_P(ReplayAnalysis, FindsTheMeteorInAReplayedClip) {
  const int inter = GetParam();
  AppState& st = appState();
  st.settings.p_inter = inter;
  st.settings.p_bbf = 0;
  // The meteor runs from (60, 50) at 150 and 100 px/s between 1.0 and 1.6 s, ending near (150,
  // 110).
  const test::Meteor meteor{1.0, 1.6, 60, 50, 150, 100};
  test::TempDir dir;
  const std::string avi = writeClip(dir, meteor, inter, 0);
  ASSERT_FALSE(avi.empty());
  replay.clipVideoPath = avi;
  replay.clipDirectory = dir.path();
  replay.controlBlock.videoKind = 'a';

  test::GnomonicSky sky(120, 40, kSynthW / (56 * kDegToRad), kSynthW, kSynthH);
  int rows = -1;
  TrailRow first;
  // startRun returns 1 when the run starts. The callback then runs at the end of the run: it links
  // trails, measures them, keeps trail 0's row and ends the run.
  ASSERT_EQ(startRun(st, replay, nullptr,
                     [&] {
                       linkTrails(st.analysis);
                       rows = processTrails(st, sky, nullptr, [&](int, int t, const TrailRow& r) {
                         if (t == 0) first = r;
                       });
                       endRun(st, replay);
                     }),
            1);
  EXPECT_TRUE(runUnderWay(st));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Messages are pumped every 5 ms until the end message arrives or 120 s pass.
  runNestedLoop([&] { return endedMessages > 0 || std::chrono::steady_clock::now() > deadline; },
                std::chrono::milliseconds(5));
  ASSERT_GT(endedMessages, 0) << "the run never ended";
  EXPECT_FALSE(runUnderWay(st));
  EXPECT_GT(st.analysis.fieldNo, 40) << "frames seen";
  EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages[0];
  ASSERT_EQ(rows, 1);
  // Interlaced clips are analysed per field, 50 a second, and progressive clips per frame, 25 a
  // second. So fs should be near 1.0 * 25 = 25 or 50.
  const double rate = inter ? 50 : 25;
  EXPECT_NEAR(first.fs, meteor.t0 * rate, 2);
  EXPECT_NEAR(first.fe, meteor.t1 * rate, 2);
  // Positions are checked at the found fs. For example, fs 25 progressive is t 1.0, which puts x
  // at 60.
  EXPECT_NEAR(first.x1, meteor.x(first.fs / rate), 1.5);
  EXPECT_NEAR(first.y1, meteor.y(first.fs / rate), 1.5);
  EXPECT_NEAR(first.x2, meteor.x(first.fe / rate), 1.5);
  EXPECT_NEAR(first.y2, meteor.y(first.fe / rate), 1.5);
  // The run writes the new object row's index into the clip's oline.
  const int line = st.clips->GetInt(clip, ClipCol::oline);
  ASSERT_GE(line, 0);
  EXPECT_EQ(st.objects->GetInt(line, ObjCol::fs), first.fs);
  // The whole analysed stretch was seen, and no more: fieldNo headBound ..
  // endBound (progressive), or the field pairs from headBound + 1 on.
  EXPECT_EQ(st.analysis.steps, st.analysis.endBound - st.analysis.headBound + (inter ? 0 : 1));
}

TEST_P(ReplayAnalysis, SecondStartFinishesTheRunUnderWay) {
  AppState& st = appState();
  replay.controlBlock.videoKind = 'a';
  // While a run is marked running, startRun returns 0 and calls the end callback once.
  st.analysis.running = true;
  int ends = 0;
  EXPECT_EQ(startRun(st, replay, nullptr, [&] { ++ends; }), 0);
  EXPECT_EQ(ends, 1);
  st.analysis.running = false;
  // With no video kind, startRun returns 0 and the callback is not called.
  replay.controlBlock.videoKind = 0;  // no video: nothing happens
  EXPECT_EQ(startRun(st, replay, nullptr, [&] { ++ends; }), 0);
  EXPECT_EQ(ends, 1);
}

CReplayThread* ReplayAnalysis::shared = nullptr;

// Both tests run with parameter 0 (progressive) and 1 (interlaced).
INSTANTIATE_TEST_SUITE_P(Modes, ReplayAnalysis, ::testing::Values(0, 1));

}  // namespace
}  // namespace kv2
