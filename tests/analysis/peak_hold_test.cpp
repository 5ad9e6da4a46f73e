// The peak-hold image of a synthetic clip replayed through the filter
// library, held against the byte-wise maximum of its independently decoded
// frames; the clip's records change only when its own P image is written.
#include "video/peak_hold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/clip_hooks.h"
#include "core/clip_scan.h"
#include "core/clip_select.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/clip_files.h"
#include "core/storage/table_schemas.h"
#include "tests/support/program_home.h"
#include "tests/support/recording_ui.h"
#include "tests/synth/decoded_clip.h"
#include "tools/synth/synth_clip.h"
#include "video/replay_thread.h"

namespace kv2 {
namespace {

namespace fs = std::filesystem;

// With the 54-byte header, a 24-bit image of this size is 54 + 320 × 240 × 3 = 230454 bytes.
constexpr int kWidth = 320, kHeight = 240;
constexpr size_t kHeader = 54;

// One losslessly coded clip in dir without its capture-made P image.
std::string writeClip(const std::string& dir) {
  synth::SynthContext context;
  synth::loadContext("", "", context);
  fs::create_directories(dir);
  synth::ClipSpec spec;
  spec.kind = synth::ObjectKind::Sporadic;
  spec.start = synth::ClockTime{2026, 8, 12, 23, 1, 0.0, spec.profile.p_tz};
  spec.width = kWidth;
  spec.height = kHeight;
  spec.head = 4;
  spec.tail = 4;
  // Uncompressed frames let the decoded frames match the peak image byte for byte.
  spec.codec = synth::VideoCodec::Rawvideo;
  spec.duration = 0.4;
  spec.seed = 7;
  synth::ClipResult result;
  if (!synth::generateClip(spec, context, dir, result)) return "";
  // The P image is removed so the tests can see whether the peak hold writes it.
  fs::remove(dir + "/" + result.baseName + "P.BMP");
  return result.baseName;
}

// Byte-wise maximum of the frames whose 1-based number is a multiple of every.
std::vector<uint8_t> expectedPeak(const std::vector<std::vector<uint8_t>>& frames, int every) {
  // Example: with every = 3 and seven frames, only frames 3 and 6 (indices 2 and 5) are merged; no
  // frames give an empty result.
  std::vector<uint8_t> peak(frames.empty() ? 0 : frames[0].size(), 0);
  for (size_t f = 0; f < frames.size(); ++f)
    if ((f + 1) % every == 0)
      for (size_t i = 0; i < peak.size(); ++i) peak[i] = std::max(peak[i], frames[f][i]);
  return peak;
}

struct Made {
  int written = 0;
  int frames = 0;
  uint32_t flags = 0;
  std::string media;
  std::vector<std::string> progress;
};

// Starts the program on home, lists dir, selects the clip and makes its
// peak-hold image into target (empty: through the button, whose chooser
// gives the proposed name) with AP.peakf = every.
Made makePeak(const std::string& home, const std::string& dir, const std::string& base, int every,
              const std::string& target) {
  Made made;
  // Keeps the shutdown from writing settings into the test home.
  startupHooks().saveAtShutDown = false;
  // The lambda runs inside the started program; a failed ASSERT in it returns from the lambda
  // only, leaving made at its zero defaults so the later checks fail as well.
  const int started = startUpWithHome(home, nullptr, [&] {
    AppState& state = appState();
    state.settings.dirrange = 0;
    ASSERT_GT(ScanClipDirectory(state, dir), 0);
    CReplayThread& replay = *state.replayThread;
    replay.installMessageHandlers();
    // Routes the selected clip's video to the replay thread, which is where the peak hold reads
    // its frames.
    clipHooks().setClipVideo = [&replay](AppState&, const ClipVideo& video) {
      replay.useClipVideo(video);
    };
    CKTABLE& clips = *state.clips;
    int line = -1;
    for (int l = 0; l < clips.lineCount(); ++l)
      if (clips.IsLinePresent(l) && base == clips.GetTextOrEmpty(l, ClipCol::clip_name)) line = l;
    ASSERT_GE(line, 0);
    SelectClip(state, line, true);
    state.settings.peakf = every;
    PeakHold& hold = state.peakHold;
    std::vector<std::string> texts;
    hold.setButtonText = [&texts](const char* text) { texts.push_back(text); };
    // Without a target the button runs, with the name its chooser proposes.
    made.written = target.empty() ? peakHoldButton(state, replay, hold)
                                  : runPeakHold(state, replay, hold, target);
    made.frames = hold.frameCount;
    made.flags = clips.GetUnsigned(line, ClipCol::MT);
    made.media = clips.GetTextOrEmpty(line, ClipCol::media);
    made.progress = texts;
    // Cleared before the lambda ends because it captures texts, a local of the lambda, by
    // reference.
    hold.setButtonText = nullptr;
    replay.removeMessageHandlers();
    resetClipHooks();
  });
  EXPECT_EQ(started, 1);
  return made;
}

TEST(PeakHold, OwnPImageHoldsEveryByteMaximumAndMarksTheClip) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  const std::string night = dir.file("night");
  const std::string base = writeClip(night);
  ASSERT_FALSE(base.empty());
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> frames;
  ASSERT_TRUE(test::decodeClipBgr(night + "/" + base + ".avi", width, height, frames));
  ASSERT_GT(frames.size(), 6u);

  // every = 1 and no target: the button writes the clip's own P image, so the clip should be
  // marked.
  const Made made = makePeak(home, night, base, 1, "");
  ASSERT_EQ(made.written, 1) << (ui.ui.messages.empty() ? "" : ui.ui.messages[0]);
  // The frame count matching the decoded frames shows that every frame was read.
  EXPECT_EQ(made.frames, static_cast<int>(frames.size()));
  const std::string bmp = test::readFile(night + "/" + base + "P.BMP");
  ASSERT_EQ(bmp.size(), kHeader + static_cast<size_t>(kWidth) * kHeight * 3);
  const std::vector<uint8_t> peak(bmp.begin() + kHeader, bmp.end());
  EXPECT_TRUE(peak == expectedPeak(frames, 1));
  EXPECT_TRUE(made.flags & kFlagPeakBmp);
  // media[1] is read only after checking the text has at least two characters.
  ASSERT_GE(made.media.size(), 2u);
  EXPECT_EQ(made.media[1], 'B');
  EXPECT_EQ(made.progress, (std::vector<std::string>{kFinishPeakText, kMakePeakText}));
}

TEST(PeakHold, EveryThirdFrameIntoAnotherFileLeavesTheClipAlone) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  const std::string night = dir.file("night");
  const std::string base = writeClip(night);
  ASSERT_FALSE(base.empty());
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> frames;
  ASSERT_TRUE(test::decodeClipBgr(night + "/" + base + ".avi", width, height, frames));

  const std::string other = dir.file("other.bmp");
  const Made made = makePeak(home, night, base, 3, other);
  ASSERT_EQ(made.written, 1);
  const std::string bmp = test::readFile(other);
  ASSERT_EQ(bmp.size(), kHeader + static_cast<size_t>(kWidth) * kHeight * 3);
  const std::vector<uint8_t> peak(bmp.begin() + kHeader, bmp.end());
  EXPECT_TRUE(peak == expectedPeak(frames, 3));
  // Proves every third frame gives a different image, so the previous check could tell the
  // settings apart.
  EXPECT_FALSE(peak == expectedPeak(frames, 1));
  EXPECT_FALSE(made.flags & kFlagPeakBmp);
  EXPECT_FALSE(fs::exists(night + "/" + base + "P.BMP"));
}

TEST(PeakHold, UnreadableVideoEndsTheRunAndKeepsTheOldImage) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  const std::string night = dir.file("night");
  const std::string base = writeClip(night);
  ASSERT_FALSE(base.empty());
  // 4096 bytes of filler in place of the video leave no frame to decode.
  test::writeFile(night + "/" + base + ".avi", std::string(4096, 'x'));
  const std::string old = dir.file("old.bmp");
  test::writeFile(old, "old image");

  const Made made = makePeak(home, night, base, 1, old);
  EXPECT_EQ(made.written, 0);
  EXPECT_EQ(made.frames, 0);
  // Nothing is written when no frame was read, so the target keeps its old content.
  EXPECT_EQ(test::readFile(old), "old image");
  bool told = false;
  for (const std::string& m : ui.ui.messages) told |= m.find("no frame") != std::string::npos;
  EXPECT_TRUE(told);
  // The button text is restored even when the run ends without frames.
  EXPECT_EQ(made.progress, (std::vector<std::string>{kFinishPeakText, kMakePeakText}));
}

TEST(PeakHold, MergeKeepsEachColourByteApart) {
  PeakHold hold;
  const uint8_t a[3] = {10, 200, 30}, b[3] = {50, 100, 40};
  mergePeakFrame(hold, a, 1, 1);
  mergePeakFrame(hold, b, 1, 1);
  // Each of the three bytes is compared on its own: max(10,50), max(200,100), max(30,40) give {50,
  // 200, 40}, a mix of both pixels.
  EXPECT_EQ(hold.peak, (std::vector<uint8_t>{50, 200, 40}));
}

TEST(PeakHold, CancelledChooserOrKeptFileStartsNothing) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  AppState state;
  // No selected clip: nothing is proposed and the chooser cancels.
  std::string target;
  // A default AppState has no selected clip.
  EXPECT_EQ(choosePeakHoldTarget(state, &target), 0);
  const std::string existing = dir.file("x.bmp");
  test::writeFile(existing, "kept");
  ui.ui.queueChoice(existing);
  ui.ui.setDefaultAnswer(Answer::No);
  // The chooser returns the existing file and the overwrite question is answered No, so nothing
  // starts and the target stays empty.
  EXPECT_EQ(choosePeakHoldTarget(state, &target), 0);
  ASSERT_EQ(ui.ui.questions.size(), 1u);
  EXPECT_EQ(ui.ui.questions[0], "file already exists overwrite?");
  EXPECT_TRUE(target.empty());
}

}  // namespace
}  // namespace kv2
