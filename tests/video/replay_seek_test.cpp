// Stepping by frame and by field and millisecond seeks land on the frame
// asked for, also between key frames.
#include <gtest/gtest.h>

#include "tests/support/recording_ui.h"
#include "tests/video/replay_harness.h"
#include "tests/video/test_clips.h"

namespace kv2::test {
namespace {

struct SeekCase {
  std::string codec;
  std::string rate;      // ffmpeg frame rate
  int64_t timePerFrame;  // 100-ns units the pipeline publishes
};

void PrintTo(const SeekCase& c, std::ostream* out) { *out << c.codec << " at " << c.rate; }

class SeekExactly : public ::testing::TestWithParam<SeekCase> {
 protected:
  void SetUp() override {
    frames.count = 30;
    frames.rate = GetParam().rate;
    const ClipSpec& spec = findCodec(GetParam().codec);
    clip = makeClip(dir.path(), spec, frames);
    ASSERT_FALSE(clip.empty());
    harness.load(clip, spec.extension == "wmv" ? 'w' : 'a');
  }
  // The middle of frame n, in milliseconds.
  intptr_t msOf(int n) const {
    return static_cast<intptr_t>((n * GetParam().timePerFrame + GetParam().timePerFrame / 2) /
                                 10000);
  }
  int lastNumber() const { return harness.frames.empty() ? -1 : harness.frames.back().number; }

  ScopedRecordingUi ui;
  TempDir dir;
  ClipFrames frames;
  std::string clip;
  ReplayHarness harness;
};

TEST_P(SeekExactly, MillisecondSeeksAndStepsLandOnTheFrame) {
  for (int n : {17, 3, 29, 0, 11, 12, 4, 9, 8}) {
    harness.command(ReplayCommand::SeekTo, msOf(n));
    EXPECT_EQ(lastNumber(), n) << "seek to frame " << n;
    EXPECT_EQ(harness.replay.currentPosition(), n * GetParam().timePerFrame);
    EXPECT_EQ(harness.replay.state(), ReplayState::Stepping);
  }
  // From frame 8 back over the key frame at 5, then forward again.
  for (int n : {7, 6, 5, 4, 3}) {
    harness.command(ReplayCommand::StepBack);
    EXPECT_EQ(lastNumber(), n) << "step back to " << n;
  }
  for (int n : {4, 5, 6}) {
    harness.command(ReplayCommand::StepForward);
    EXPECT_EQ(lastNumber(), n) << "step forward to " << n;
  }
  // Stepping back at the start stays on frame 0.
  harness.command(ReplayCommand::SeekTo, 0);
  harness.command(ReplayCommand::StepBack);
  EXPECT_EQ(lastNumber(), 0);
  // Stepping past the last frame brings no frame.
  harness.command(ReplayCommand::SeekTo, msOf(29));
  const size_t seen = harness.frames.size();
  harness.command(ReplayCommand::StepForward);
  EXPECT_EQ(harness.frames.size(), seen);
  for (const SeenFrame& frame : harness.frames) EXPECT_TRUE(frame.colours);
  EXPECT_TRUE(ui.ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, SeekExactly,
    ::testing::Values(SeekCase{"h264", "25", 400000}, SeekCase{"mpeg4_xvid", "30000/1001", 333667},
                      SeekCase{"msmpeg4v3", "25", 400000}, SeekCase{"wmv2", "25", 400000},
                      SeekCase{"mjpeg", "30000/1001", 333667}, SeekCase{"huffyuv", "25", 400000}),
    [](const auto& info) { return info.param.codec; });

class FieldStepping : public ::testing::Test {
 protected:
  void SetUp() override {
    frames.count = 6;
    frames.comb = true;
    clip = makeClip(dir.path(), findCodec("raw_bgr24"), frames);
    ASSERT_FALSE(clip.empty());
    harness.load(clip, 'a');
    harness.replay.controlBlock.deinterlaceStepping = 1;
  }
  std::pair<int, int> last() const {
    const SeenFrame& f = harness.frames.back();
    return {f.number, f.field};
  }
  // Buffer rows 2, 4 ... rebuilt (fieldSelect 0) or 3, 5 ... (fieldSelect 1).
  using Shown = std::pair<int, int>;

  ScopedRecordingUi ui;
  TempDir dir;
  ClipFrames frames;
  std::string clip;
  ReplayHarness harness;
};

TEST_F(FieldStepping, ForwardAndBackThroughTheFieldsOfEachFrame) {
  struct Case {
    int bbf;
    std::vector<Shown> forward;
    std::vector<Shown> back;
  };
  const Case cases[] = {
      {0, {{0, 1}, {1, 0}, {1, 1}, {2, 0}}, {{1, 1}, {1, 0}, {0, 1}}},
      {1, {{0, 0}, {1, 1}, {1, 0}, {2, 1}}, {{1, 0}, {1, 1}, {0, 0}}},
  };
  for (const Case& c : cases) {
    harness.replay.fieldOrderBbf = c.bbf;
    harness.command(ReplayCommand::Close);  // takes the field order from the setting
    for (const Shown& expected : c.forward) {
      harness.command(ReplayCommand::StepForward);
      EXPECT_EQ(last(), expected) << "bbf " << c.bbf << " forward";
    }
    for (const Shown& expected : c.back) {
      harness.command(ReplayCommand::StepBack);
      EXPECT_EQ(last(), expected) << "bbf " << c.bbf << " back";
    }
  }
}

TEST_F(FieldStepping, SeekPicksTheFieldOfTheHalfFrame) {
  // 25 frames a second: a half frame is 20 ms.
  const std::pair<intptr_t, Shown> cases[] = {{60, {1, 1}}, {40, {1, 0}}, {0, {0, 0}},
                                              {20, {0, 1}}, {99, {2, 0}}, {110, {2, 1}}};
  for (const auto& [ms, expected] : cases) {
    harness.command(ReplayCommand::SeekTo, ms);
    EXPECT_EQ(last(), expected) << ms << " ms";
  }
  // Without field stepping the frame comes whole.
  harness.replay.controlBlock.deinterlaceStepping = 0;
  harness.command(ReplayCommand::SeekTo, 60);
  EXPECT_EQ(last(), (Shown{1, -1}));
}

}  // namespace
}  // namespace kv2::test
