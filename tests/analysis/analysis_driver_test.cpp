// The analysis run's lifecycle and the driver over the real replay thread: a
// synthetic clip written with ffmpeg is analysed by analyzeClip, frame by
// frame through the filter library; its end of clip writes the rows and the
// clip's summary columns, and the finish decides between another try and
// the analysis record.
#include "core/analysis_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "platform/message_queue.h"
#include "synthetic_meteor.h"
#include "tests/support/recording_ui.h"
#include "video/replay_thread.h"

namespace kv2 {
namespace {

using test::kSynthH;
using test::kSynthW;

// The clip length in frames: writeClip renders this many, and SetUp stores the same count in the
// clip's frames column.
constexpr int kFrames = 60;

// Renders kFrames synthetic frames into a raw 24-bit file, then has ffmpeg wrap them in an AVI at
// 25 fps. It returns an empty string when the raw file can't be opened or ffmpeg exits non-zero,
// and useClip asserts against that. The fixed seed 5 gives the same noise on every run.
std::string writeClip(const test::TempDir& dir, const test::Meteor* meteor, int inter) {
  const std::string raw = dir.file("frames.bgr");
  const std::string avi = dir.file("M20240812_231500_TST.avi");
  FILE* out = std::fopen(raw.c_str(), "wb");
  if (!out) return "";
  std::mt19937 rng(5);
  for (int j = 1; j <= kFrames; ++j) {
    const auto frame = test::renderFrame(j, meteor, inter, 0, rng);
    // Rows go out from the last to the first, so the raw file holds each image bottom-up.
    for (int y = kSynthH - 1; y >= 0; --y)
      std::fwrite(&frame[3 * static_cast<size_t>(y) * kSynthW], 1, 3 * kSynthW, out);
  }
  std::fclose(out);
  // Raw bgr24 input at the synthetic size and 25 fps goes into an AVI with the same raw codec.
  // Both paths are single-quoted for the shell, and -nostdin with -v error keep ffmpeg from
  // reading the terminal or printing progress.
  const std::string command = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgr24 -s " +
                              std::to_string(kSynthW) + "x" + std::to_string(kSynthH) +
                              " -r 25 -i '" + raw + "' -c:v rawvideo -pix_fmt bgr24 '" + avi + "'";
  if (std::system(command.c_str()) != 0) return "";
  return avi;
}

// Each case gives autodl, try number, pixel count, class and angular velocity, with the expected
// answer. With autodl 1: 150 pixels needs no retry, 99 pixels of "__noise" or "__none" does, and
// "spo" retries only with a near-zero velocity. Try 5 stops where try 4 would still retry, and
// autodl 0 never retries.
TEST(AnalysisRetry, DecidesByTheFirstObject) {
  struct Case {
    int autodl, tryNo, pix;
    const char* cls;
    double av;
    bool retry;
  } cases[] = {
      {1, 1, 150, "__noise", 0, false},  // enough pixels
      {1, 1, 99, "__noise", 1, true},   {1, 1, 99, "__none", 1, true},
      {1, 1, 99, "spo", 0.00005, true},                                 // no motion
      {1, 1, 99, "spo", 1, false},      {1, 5, 0, "__none", 0, false},  // tries used up
      {1, 4, 0, "__none", 0, true},     {0, 1, 0, "__none", 0, false},
  };
  // On a failure the case's fields are printed, so it can be found in the table.
  for (const Case& c : cases)
    EXPECT_EQ(wantsRetry(c.autodl, c.tryNo, c.pix, c.cls, c.av), c.retry)
        << c.tryNo << " " << c.pix << " " << c.cls << " " << c.av;
}

// A 40 x 30 mask, three bytes a pixel, where byte 2 holds detection strength and bit 4 of byte 0
// marks excluded pixels. The expectations put the kept window at x 25..39 and y 0..13. That is ten
// pixels on each side of (35, 3), clipped at the frame edges.
TEST(AnalysisRetry, RestrictsTheMaskToTheStrongestDetection) {
  resetAppState();
  AppState& st = appState();
  st.settings.cx = 40;
  st.settings.cy = 30;
  st.maskLayer.pixels.assign(3 * 40 * 30, 0);
  auto at = [&](int x, int y) { return &st.maskLayer.pixels[3 * (y * 40 + x)]; };
  at(35, 3)[2] = 20;
  at(5, 25)[2] = 20;  // a tie later in scan order loses
  // An existing bit at (0, 0) must survive, with bit 4 ORed on top of it.
  at(0, 0)[0] = 2;
  st.analysis.dlAdjust = 3;
  restrictToDetection(st);
  // While some detection byte is set, dlAdjust is left as it was.
  EXPECT_EQ(st.analysis.dlAdjust, 3);
  EXPECT_EQ(at(0, 0)[0], 2 | 4);
  EXPECT_EQ(at(5, 25)[0], 4);
  EXPECT_EQ(at(35, 3)[0], 0);
  EXPECT_EQ(at(25, 0)[0], 0);  // the window is clipped at the frame edges
  EXPECT_EQ(at(39, 13)[0], 0);
  EXPECT_EQ(at(24, 3)[0], 4);
  EXPECT_EQ(at(35, 14)[0], 4);

  // With no detection byte set at all, dlAdjust drops to -7 and no pixel is marked.
  std::fill(st.maskLayer.pixels.begin(), st.maskLayer.pixels.end(), 0);
  restrictToDetection(st);
  EXPECT_EQ(st.analysis.dlAdjust, -7);
  EXPECT_EQ(at(0, 0)[0], 0);
  resetAppState();
}

// One CReplayThread serves the whole suite. Each test gets a fresh app state and one clip row in
// its own temporary directory. writeRecord is swapped for a counter that notes the try number
// instead of writing a file.
class DriverRun : public ::testing::Test {
 protected:
  // Started once for all tests of the suite, so per-test state must be reset in SetUp.
  static void SetUpTestSuite() {
    shared = new CReplayThread;
    shared->start();
  }
  // join waits for the thread to act on the Quit posted just before it; only then is the object
  // deleted.
  static void TearDownTestSuite() {
    shared->post(ReplayCommand::Quit);
    shared->join();
    delete shared;
    shared = nullptr;
  }
  // Clears the message queue and stop flag an earlier test may have left. The clip gets 25 fps, 60
  // frames, head 20 and tail 10. Its oline of -1 means it has no object rows yet.
  void SetUp() override {
    resetAppState();
    mainThreadQueue().clear();
    runControl().stopRequested = 0;
    AppState& st = appState();
    st.settings.cx = kSynthW;
    st.settings.cy = kSynthH;
    st.settings.p_bbf = 0;
    st.clips = CreateTable(clipSchema);
    st.objects = CreateTable(objectSchema);
    clip = st.clips->AppendLine();
    st.clips->SetText(clip, ClipCol::directory, dir.path().c_str());
    st.clips->SetText(clip, ClipCol::clip_name, "M20240812_231500_TST");
    st.clips->SetInt(clip, ClipCol::oline, -1);
    st.clips->SetFloat(clip, ClipCol::fps, 25);
    st.clips->SetInt(clip, ClipCol::frames, kFrames);
    st.clips->SetInt(clip, ClipCol::head, 20);
    st.clips->SetInt(clip, ClipCol::tail, 10);
    st.clips->SetInt(clip, ClipCol::maxLev, 255);
    st.clips->SetInt(clip, ClipCol::MT, 1);
    st.currentClip = clip;
    replay.installMessageHandlers();
    AnalysisDriver& d = analysisDriver();
    // Resetting the driver drops hooks an earlier test installed; TearDown does the same on the
    // way out.
    d = AnalysisDriver{};
    d.writeRecord = [this](AppState& s) {
      ++records;
      tries.push_back(s.analysis.tryNo);
      return 1;
    };
  }
  void TearDown() override {
    // Handlers come off before the shared thread moves on to the next test.
    replay.removeMessageHandlers();
    analysisDriver() = AnalysisDriver{};
    resetAppState();
  }
  void useClip(const test::Meteor* meteor, int inter) {
    // p_inter is set before writeClip, because the clip is rendered in that mode.
    appState().settings.p_inter = inter;
    const std::string avi = writeClip(dir, meteor, inter);
    ASSERT_FALSE(avi.empty());
    replay.clipVideoPath = avi;
    replay.clipDirectory = dir.path();
    replay.controlBlock.videoKind = 'a';
  }

  static CReplayThread* shared;
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  // Bound from the static pointer, so it is valid only after SetUpTestSuite has run.
  CReplayThread& replay = *shared;
  int clip = -1;
  int records = 0;
  std::vector<int> tries;
};
CReplayThread* DriverRun::shared = nullptr;

// A whole run on a clip with a meteor writes exactly one record, at try 1, and shows no message.
// The clip's summary columns are checked: one object, leap copied from p_maxleap, dl and pixs
// taken from the run, and no reference stars (rstar 0, ddega -1). MT gains bit 0x20000 and the
// profile name is the clip name plus "A.XML".
TEST_F(DriverRun, AnalysesAClipAndWritesItsRecord) {
  const test::Meteor meteor{1.0, 1.6, 60, 50, 150, 100};
  useClip(&meteor, 0);
  AppState& st = appState();
  // a_log 1 makes the run write the clip's .txt log, read back at the end.
  st.settings.a_log = 1;
  st.settings.p_maxleap = 33;
  ASSERT_EQ(analyzeClip(st, replay), 1);
  EXPECT_EQ(records, 1);
  EXPECT_EQ(tries, std::vector<int>{1});
  EXPECT_FALSE(runUnderWay(st));
  // The streamed text is evaluated only on failure, so messages[0] is read only when a message
  // exists.
  EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages[0];
  CKTABLE& c = *st.clips;
  EXPECT_EQ(c.GetInt(clip, ClipCol::o), 1);
  EXPECT_STREQ(c.GetTextOrEmpty(clip, ClipCol::kv), "303");
  EXPECT_EQ(c.GetInt(clip, ClipCol::leap), 33);
  EXPECT_EQ(c.GetInt(clip, ClipCol::dl), st.analysis.DL);
  EXPECT_EQ(c.GetInt(clip, ClipCol::pixs), st.analysis.litCount);
  EXPECT_EQ(c.GetInt(clip, ClipCol::rstar), 0);
  EXPECT_FLOAT_EQ(c.GetFloat(clip, ClipCol::ddega), -1);
  EXPECT_EQ(c.GetInt(clip, ClipCol::MT), 1 | 0x20000);
  EXPECT_EQ(std::string(c.GetTextOrEmpty(clip, ClipCol::media)).substr(5, 1), "X");
  EXPECT_STREQ(c.GetTextOrEmpty(clip, ClipCol::profile), "M20240812_231500_TSTA.XML");
  EXPECT_EQ(st.currentProfileName, "M20240812_231500_TSTA.XML");
  const int line = c.GetInt(clip, ClipCol::oline);
  ASSERT_GE(line, 0);
  // The meteor's times 1.0 s and 1.6 s at 25 fps give frames 25 and 40, each within 2.
  EXPECT_NEAR(st.objects->GetInt(line, ObjCol::fs), 25, 2);
  EXPECT_NEAR(st.objects->GetInt(line, ObjCol::fe), 40, 2);
  const std::string log = test::readFile(dir.file("M20240812_231500_TST.txt"));
  // rfind from position 0 tests that the log starts with the clip's header.
  EXPECT_EQ(log.rfind("[ M20240812_231500_TST ] DL=", 0), 0u) << log;
  EXPECT_NE(log.find("kv2_refstars count=0 ddeg_ave=-1.0000 ddeg_max=-1.0000\n"),
            std::string::npos);
}

// Progressive and interlaced: the run sees the whole analysed stretch, once,
// and finds the meteor where it was drawn.
class DriverRunModes : public DriverRun, public ::testing::WithParamInterface<int> {};

// The photometry hook keeps every row it is passed, while still calling the real photometryRow.
TEST_P(DriverRunModes, FindsTheMeteorOverTheWholeStretch) {
  const int inter = GetParam();
  const test::Meteor meteor{1.0, 1.6, 60, 50, 150, 100};
  useClip(&meteor, inter);
  AppState& st = appState();
  std::vector<TrailRow> rows;
  analysisDriver().photometry = [&](AppState& s, int line, int t, const TrailRow& r, FILE* log) {
    photometryRow(s, line, t, r, log);
    rows.push_back(r);
  };
  ASSERT_EQ(analyzeClip(st, replay), 1);
  EXPECT_FALSE(runUnderWay(st));
  EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages[0];
  ASSERT_EQ(rows.size(), 1u);
  const TrailRow& first = rows[0];
  // Interlaced runs count fields, 50 a second, so the meteor spans 50 to 80 there instead of 25 to
  // 40.
  const double rate = inter ? 50 : 25;
  EXPECT_NEAR(first.fs, meteor.t0 * rate, 2);
  EXPECT_NEAR(first.fe, meteor.t1 * rate, 2);
  // Positions are compared at the times of the found first and last frames, so an error of a frame
  // in fs or fe does not count twice.
  EXPECT_NEAR(first.x1, meteor.x(first.fs / rate), 1.5);
  EXPECT_NEAR(first.y1, meteor.y(first.fs / rate), 1.5);
  EXPECT_NEAR(first.x2, meteor.x(first.fe / rate), 1.5);
  EXPECT_NEAR(first.y2, meteor.y(first.fe / rate), 1.5);
  // fieldNo headBound .. endBound (progressive), or the field pairs from
  // headBound + 1 on: no frame missed, none seen twice.
  EXPECT_EQ(st.analysis.steps, st.analysis.endBound - st.analysis.headBound + (inter ? 0 : 1));
}

// The parameter goes into p_inter: 0 progressive, 1 interlaced.
INSTANTIATE_TEST_SUITE_P(Modes, DriverRunModes, ::testing::Values(0, 1));

// A run still flagged as running makes startRun end it rather than start a new one. Its end of
// clip runs (kv becomes "303") and a finish is left pending. With no video kind, a second call
// starts nothing and pends nothing.
TEST_F(DriverRun, StartWithARunUnderWayEndsThatRun) {
  AppState& st = appState();
  replay.controlBlock.videoKind = 'a';
  st.analysis.running = true;  // a run whose frames never ended
  ASSERT_EQ(prepareRun(st.analysis, kSynthW, kSynthH), 1);
  EXPECT_EQ(startRun(st, replay), 0);
  EXPECT_FALSE(runUnderWay(st));
  EXPECT_TRUE(st.driver.lifecycle.finishPending);
  EXPECT_STREQ(st.clips->GetTextOrEmpty(clip, ClipCol::kv), "303");  // its end of clip ran
  st.driver.lifecycle.finishPending = false;
  replay.controlBlock.videoKind = 0;  // no video: nothing starts
  EXPECT_EQ(startRun(st, replay), 0);
  EXPECT_FALSE(st.driver.lifecycle.finishPending);
}

TEST_F(DriverRun, RecordsTheLengthOfAClipThatHadNone) {
  const test::Meteor meteor{1.0, 1.6, 60, 50, 150, 100};
  useClip(&meteor, 1);
  AppState& st = appState();
  // With frames and tail both 0, the run reads to the end of the video, then writes back the
  // counted length and the file's frame rate.
  st.clips->SetInt(clip, ClipCol::frames, 0);  // becomes 999999, then the real count
  st.clips->SetInt(clip, ClipCol::tail, 0);
  ASSERT_EQ(analyzeClip(st, replay), 1);
  EXPECT_NEAR(st.clips->GetInt(clip, ClipCol::frames), kFrames, 1);
  EXPECT_NEAR(st.clips->GetFloat(clip, ClipCol::fps), 25, 0.01);
}

// Every try is made to look empty, so autodl walks dlAdjust through 0, -3, -7, -10 and -13.
// Exactly one record follows, at try 5.
TEST_F(DriverRun, RetriesAQuietClipWithTheFiveLevels) {
  useClip(nullptr, 0);
  AppState& st = appState();
  std::vector<int> levels;
  // Each run is made to look like one that found nothing.
  analysisDriver().clipSummary = [&](AppState& s, int) { levels.push_back(s.analysis.dlAdjust); };
  // Class "__none" with 0 pixels is a case wantsRetry answers with another try while tries remain.
  analysisDriver().classify = [](AppState& s, int row, FILE*) {
    s.objects->SetText(row, ObjCol::class_, "__none");
    s.objects->SetInt(row, ObjCol::pix, 0);
    return std::string("__none");
  };
  analyzeClip(st, replay);
  EXPECT_EQ(levels, (std::vector<int>{0, -3, -7, -10, -13}));  // no detect byte in the layer
  EXPECT_EQ(tries, std::vector<int>{5});
  // Only the last try's rows are left.
  const int line = st.clips->GetInt(clip, ClipCol::oline);
  ASSERT_GE(line, 0);
  int rows = 0;
  // The walk follows olinenext from the clip's oline; the cap of 100 makes it end whatever the
  // chain holds.
  for (int l = line; l >= 0 && rows < 100; l = st.objects->GetInt(l, ObjCol::olinenext)) ++rows;
  // The count matching o shows that rows of the earlier tries were removed.
  EXPECT_EQ(st.clips->GetInt(clip, ClipCol::o), rows);
}

// A single detection of strength 30 at (200, 100). On the third try dlAdjust goes back to 3, and
// pixel 0 of analysisMask becomes 0xFF, being far outside the window around the detection. Tries
// four and five keep that mask and step the level down again.
TEST_F(DriverRun, TriesTheDetectionNeighbourhoodOnTheThirdTry) {
  useClip(nullptr, 0);
  AppState& st = appState();
  st.maskLayer.pixels.assign(3 * kSynthW * kSynthH, 0);
  st.maskLayer.pixels[3 * (100 * kSynthW + 200) + 2] = 30;
  std::vector<int> levels;
  std::vector<int> excluded;
  analysisDriver().clipSummary = [&](AppState& s, int) {
    levels.push_back(s.analysis.dlAdjust);
    excluded.push_back(s.analysis.analysisMask[0]);
  };
  analysisDriver().classify = [](AppState& s, int row, FILE*) {
    s.objects->SetInt(row, ObjCol::pix, 0);
    return std::string("__none");
  };
  analyzeClip(st, replay);
  EXPECT_EQ(levels, (std::vector<int>{0, -3, 3, 0, -3}));
  EXPECT_EQ(excluded, (std::vector<int>{0, 0, 0xFF, 0xFF, 0xFF}));
}

// autodl 0 on a clip of only noise leaves one object row, whose olinenext of -1 ends the chain.
TEST_F(DriverRun, NoiseOnlyClipGivesTheFallbackRow) {
  useClip(nullptr, 0);
  AppState& st = appState();
  st.settings.autodl = 0;
  ASSERT_EQ(analyzeClip(st, replay), 1);
  const int line = st.clips->GetInt(clip, ClipCol::oline);
  ASSERT_GE(line, 0);
  EXPECT_EQ(st.objects->GetInt(line, ObjCol::olinenext), -1);
  EXPECT_EQ(st.clips->GetInt(clip, ClipCol::o), 1);
}

TEST_F(DriverRun, AClipWithoutReadableFramesKeepsItsRecord) {
  useClip(nullptr, 0);
  // The AVI is overwritten with filler bytes, so no frame can be decoded.
  test::writeFile(replay.clipVideoPath, std::string(100000, '\x5a'));
  AppState& st = appState();
  // The failed run writes no record, leaves no run under way and reports the clip by name.
  EXPECT_EQ(analyzeClip(st, replay), 0);
  EXPECT_EQ(records, 0);
  EXPECT_FALSE(runUnderWay(st));
  ASSERT_FALSE(ui.ui.messages.empty());
  EXPECT_EQ(ui.ui.messages.back(),
            "Cannot analyze M20240812_231500_TST: no frame of its video could be read");
}

TEST_F(DriverRun, AnalysesOnceWithoutAutomaticRetries) {
  useClip(nullptr, 0);
  AppState& st = appState();
  // With autodl 0 a quiet clip gets exactly one try.
  st.settings.autodl = 0;
  analyzeClip(st, replay);
  EXPECT_EQ(tries, std::vector<int>{1});
}

// Stop pressed at once: the progress dialog closes as its Stop button does.
class StopAtOnceUi : public test::RecordingUi {
 public:
  // Sets both stop flags instead of showing the dialog, so the run stops as soon as its progress
  // dialog would open.
  void runProgressDialog(const ProgressDialogSpec&) override {
    runControl().stopAll = 1;
    runControl().stopRequested = 1;
  }
};

// The first run writes a real record file and keeps its object's fe. The stopped second run must
// leave that file byte for byte. It must also leave the clip's object list as it was.
TEST_F(DriverRun, StopKeepsTheRecordTheClipAlreadyHad) {
  const test::Meteor meteor{1.0, 1.6, 60, 50, 150, 100};
  useClip(&meteor, 0);
  AppState& st = appState();
  analysisDriver().writeRecord = [](AppState& s) { return WriteAnalysisRecord(s); };
  runControl().stopAll = 0;
  ASSERT_EQ(analyzeClip(st, replay), 1);
  const std::string path = analysisRecordPath(*st.clips, clip);
  const std::string before = test::readFile(path);
  const int fe = st.objects->GetInt(st.clips->GetInt(clip, ClipCol::oline), ObjCol::fe);

  StopAtOnceUi stopping;
  // The stopping hooks are in place only for the second run; the recording UI comes back before
  // the next call.
  setUiHooks(&stopping);
  EXPECT_EQ(analyzeClip(st, replay), 0);
  setUiHooks(&ui.ui);
  EXPECT_EQ(test::readFile(path), before);
  // The lists show the kept record, not the stopped run.
  ASSERT_EQ(st.clips->GetInt(clip, ClipCol::o), 1);
  EXPECT_EQ(st.objects->GetInt(st.clips->GetInt(clip, ClipCol::oline), ObjCol::fe), fe);

  // A stop left over from an earlier batch does not count as this run's.
  EXPECT_EQ(analyzeClip(st, replay), 1);
  // Cleared so later tests don't start with a stop set.
  runControl().stopAll = 0;
}

}  // namespace
}  // namespace kv2
