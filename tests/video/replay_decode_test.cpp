// Every frame of a clip reaches the frame consumer once, in order, with its
// own content, whatever codec the capture program wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/support/recording_ui.h"
#include "tests/support/shared_data.h"
#include "tests/video/replay_harness.h"
#include "tests/video/test_clips.h"
#include "video/clip_decoder.h"

namespace kv2::test {
namespace {

// Asserts the count first so that seen[n] can never be read past the end. Each position n must
// then carry frame number n, so a dropped, repeated or reordered frame fails at the first wrong
// index. The colour check runs only when the caller passes colour as true.
void expectEveryFrameOnce(const std::vector<SeenFrame>& seen, int count, bool colour) {
  ASSERT_EQ(static_cast<int>(seen.size()), count);
  for (int n = 0; n < count; ++n) {
    EXPECT_EQ(seen[n].number, n) << "frame " << n;
    if (colour) {
      EXPECT_TRUE(seen[n].colours) << "frame " << n;
    }
  }
}

// Parameterised over the ClipSpec values from captureCodecs(); each instance builds its own
// twelve-frame clip in its own temporary directory.
class DecodeEveryCodec : public ::testing::TestWithParam<ClipSpec> {};

TEST_P(DecodeEveryCodec, FrameSteppingDeliversEveryFrameInOrder) {
  ScopedRecordingUi ui;
  TempDir dir;
  const ClipSpec& spec = GetParam();
  ClipFrames frames;
  frames.count = 12;
  const std::string clip = makeClip(dir.path(), spec, frames);
  ASSERT_FALSE(clip.empty());
  ReplayHarness harness;
  // Only the wmv extension is loaded as kind 'w'; every other container is loaded as 'a'. The kind
  // ends up in controlBlock.videoKind.
  harness.load(clip, spec.extension == "wmv" ? 'w' : 'a');
  auto seen = harness.stepThrough();
  expectEveryFrameOnce(seen, frames.count, spec.colour);
  // Stepping must end the consumer exactly once, even though many NextFrame commands were posted.
  EXPECT_EQ(harness.framesEndedCalls, 1);
  EXPECT_EQ(harness.replay.controlBlock.width, 640);
  EXPECT_EQ(harness.replay.controlBlock.height, 480);
  EXPECT_DOUBLE_EQ(harness.replay.controlBlock.framesPerSecond, 25.0);
  // At 25 frames a second one frame lasts 1e7 / 25 = 400000 units of 100 ns, so 12 frames give
  // 4800000.
  EXPECT_EQ(harness.replay.clipDuration(), 12 * 400000);
  // An empty message list means no build or decode error was shown to the user.
  EXPECT_TRUE(ui.ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(CaptureCodecs, DecodeEveryCodec, ::testing::ValuesIn(captureCodecs()),
                         [](const auto& info) { return info.param.name; });

// Full HD rows are 1920 * 3 = 5760 bytes, so the snapshot must be exactly 6220800 bytes, tightly
// packed.
TEST(DecodeLargeFrames, FullHdClipsDecodeExactly) {
  ScopedRecordingUi ui;
  TempDir dir;
  ClipFrames frames;
  frames.width = 1920;
  frames.height = 1080;
  frames.count = 3;
  for (const char* name : {"ffvhuff", "h264"}) {
    const std::string clip = makeClip(dir.path(), findCodec(name), frames);
    ASSERT_FALSE(clip.empty());
    ReplayHarness harness;
    harness.load(clip, 'a');
    expectEveryFrameOnce(harness.stepThrough(), frames.count, true);
    EXPECT_EQ(harness.replay.controlBlock.snapshotBytes, 1920 * 1080 * 3) << name;
  }
}

// Lossless codecs decode to packed 24 or 32-bit or planar RGB; each comes
// out of the pipeline exactly as it went in.
TEST(DecodeLossless, FramesArriveByteForByte) {
  ScopedRecordingUi ui;
  TempDir dir;
  ClipFrames frames;
  frames.width = 642;  // rows of 1926 bytes: not a multiple of 4
  frames.height = 100;
  frames.count = 4;
  frames.comb = true;
  for (const char* name : {"raw_bgr24", "ffvhuff", "ffv1", "utvideo"}) {
    const std::string clip = makeClip(dir.path(), findCodec(name), frames);
    ASSERT_FALSE(clip.empty());
    ReplayHarness harness;
    harness.load(clip, 'a');
    int checked = 0;
    // A huge last frame keeps the consumer window from ending the run, so only the end of the clip
    // can stop stepping.
    harness.replay.consumerLastFrame = 1 << 30;
    FrameConsumer consumer;
    // Each frame is checked before the next one is requested, so the snapshot cannot be
    // overwritten while it is being compared. The chain stops when no frame follows and
    // WM_FRAMES_ENDED is posted.
    consumer.onFrame = [&] {
      const auto& block = harness.replay.controlBlock;
      const auto picture = patternFrame(frames, checked);
      const size_t row = static_cast<size_t>(frames.width) * 3;
      // The snapshot is bottom-up: picture row y sits at buffer row height - 1 - y. For example,
      // picture row 0 is read at offset 99 * 1926. Because the stride is exactly width * 3, any
      // row padding in the snapshot would shift every later row and fail here.
      for (int y = 0; y < frames.height; ++y)
        ASSERT_EQ(
            0, std::memcmp(block.snapshot + (frames.height - 1 - y) * row, &picture[y * row], row))
            << name << " frame " << checked << " picture row " << y;
      ++checked;
      harness.replay.post(ReplayCommand::NextFrame);
    };
    harness.replay.setFrameConsumer(consumer);
    // The first NextFrame starts the chain; every later one is posted from onFrame.
    harness.replay.post(ReplayCommand::NextFrame);
    // waitFor dispatches main-thread messages, and that is what makes onFrame run at all.
    harness.waitFor([&] { return harness.framesEndedMessages > 0; });
    EXPECT_EQ(checked, frames.count) << name;
  }
}

TEST(DecodeSharedClip, AllSkyFlvClipDeliversEveryFrame) {
  const std::string clip = sharedDataFile("video/allsky_meteor_320x240.flv");
  // An empty path means the shared data file was not found, so the test is skipped rather than
  // failed.
  if (clip.empty()) GTEST_SKIP() << "the shared data folder is not beside the repository";
  ScopedRecordingUi ui;
  // A separate decoder supplies the expected frame count, independent of the replay pipeline.
  ClipDecoder probe;
  ASSERT_EQ(probe.open(clip), ClipDecoder::OpenResult::Opened);
  const int64_t count = probe.info().frameCount;
  ReplayHarness harness;
  harness.load(clip, 'a');
  std::vector<int64_t> positions;
  harness.replay.consumerLastFrame = 1 << 30;
  FrameConsumer consumer;
  consumer.onFrame = [&] {
    // Positions are read inside the consumer, while that frame is current. Frame i must sit at i *
    // 400000, so frame 3 is at 1200000.
    positions.push_back(harness.replay.currentPosition());
    harness.replay.post(ReplayCommand::NextFrame);
  };
  harness.replay.setFrameConsumer(consumer);
  harness.replay.post(ReplayCommand::NextFrame);
  harness.waitFor([&] { return harness.framesEndedMessages > 0; });
  ASSERT_EQ(static_cast<int64_t>(positions.size()), count);
  for (size_t i = 0; i < positions.size(); ++i)
    EXPECT_EQ(positions[i], static_cast<int64_t>(i) * 400000);
  EXPECT_EQ(harness.replay.controlBlock.width, 320);
  EXPECT_EQ(harness.replay.controlBlock.height, 240);
}

}  // namespace
}  // namespace kv2::test

namespace kv2::test {
namespace {

// Unsubsampled YUV is converted by the decoder's own loop; it must agree with
// what the ffmpeg command makes of the same frames.
TEST(DecodeYuv444, MatchesTheGeneralConverter) {
  TempDir dir;
  ClipFrames frames;
  frames.width = 64;
  frames.height = 48;
  frames.count = 3;
  // Both specs keep full-resolution chroma, yuv444p and yuvj444p, so the decoder's unsubsampled
  // conversion path is the one exercised.
  const ClipSpec specs[] = {
      {"ffv1_yuv444p", {"-c:v", "ffv1", "-pix_fmt", "yuv444p"}, "avi", true, false},
      {"mjpeg_yuvj444p", {"-c:v", "mjpeg", "-pix_fmt", "yuvj444p", "-q:v", "2"}, "avi", true, false},
  };
  for (const ClipSpec& spec : specs) {
    const std::string clip = makeClip(dir.path(), spec, frames);
    ASSERT_FALSE(clip.empty());
    const std::string raw = dir.file(spec.name + ".bgr");
    // ffmpeg converts the same clip to top-down raw bgr24 frames, which serve as the reference.
    ASSERT_EQ(0, std::system(("ffmpeg -nostdin -v error -y -i '" + clip +
                              "' -f rawvideo -pix_fmt bgr24 '" + raw + "'").c_str()));
    const std::string reference = readFile(raw);
    const size_t frameBytes = static_cast<size_t>(frames.width) * frames.height * 3;
    // Each frame is 64 * 48 * 3 = 9216 bytes, so three frames must give 27648 bytes; anything else
    // means the reference cannot be indexed frame by frame.
    ASSERT_EQ(reference.size(), frameBytes * frames.count);
    ClipDecoder decoder;
    ASSERT_EQ(decoder.open(clip), ClipDecoder::OpenResult::Opened);
    std::vector<uint8_t> picture(frameBytes);
    const size_t row = static_cast<size_t>(frames.width) * 3;
    for (int n = 0; n < frames.count; ++n) {
      ASSERT_TRUE(decoder.seekFrame(n));
      ASSERT_TRUE(decoder.copyBgrBottomUp(picture.data()));
      int worst = 0;
      for (int y = 0; y < frames.height; ++y)
        for (size_t i = 0; i < row; ++i) {
          // The buffer row is flipped the same way as in the lossless test, because
          // copyBgrBottomUp writes bottom-up.
          const int ours = picture[(frames.height - 1 - y) * row + i];
          const int theirs = static_cast<uint8_t>(reference[n * frameBytes + y * row + i]);
          worst = std::max(worst, std::abs(ours - theirs));
        }
      // Up to 2 per channel is allowed for rounding differences between the two YUV-to-RGB
      // conversions.
      EXPECT_LE(worst, 2) << spec.name << " frame " << n;
    }
  }
}

}  // namespace
}  // namespace kv2::test
