// The replay thread's commands, build failures, view mode, range mode and
// the replay cache.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/message_ids.h"
#include "platform/ui_hooks.h"
#include "tests/support/recording_ui.h"
#include "tests/video/replay_harness.h"
#include "tests/video/test_clips.h"
#include "video/clip_decoder.h"
#include "video/replay_filter_library.h"

namespace kv2::test {
namespace {

// The exact text expected when the filter API has no functions at all.
constexpr const char* kFilterMissing =
    "KM019: Cannot Find KV2F \n Please run as administrator (the first time only) and try again";

struct BuildFailure {
  std::string name;
  // "audio" and "text" make the files built in the test; any other value leaves missing.avi, which
  // never exists.
  std::string file;  // made in the temporary directory; empty: none made
  char kind;
  std::string message;  // %s: the clip path
};

void PrintTo(const BuildFailure& c, std::ostream* out) { *out << c.name; }

class BuildFails : public ::testing::TestWithParam<BuildFailure> {};

// Whatever way the build fails, stepping still ends cleanly: no frames, onFramesEnded and
// WM_FRAMES_ENDED once each, state Closed, no pipeline, and exactly one message shown.
TEST_P(BuildFails, ReportsClosesAndStillEndsTheConsumer) {
  ScopedRecordingUi ui;
  TempDir dir;
  const BuildFailure& c = GetParam();
  std::string clip = dir.file("missing.avi");
  if (c.file == "audio") {
    clip = dir.file("audio.avi");
    // A 0.2 s sine tone in PCM gives an AVI with an audio stream and no video stream.
    ASSERT_EQ(
        0, std::system(
               ("ffmpeg -nostdin -v error -y -f lavfi -i sine=d=0.2 -c:a pcm_s16le '" + clip + "'")
                   .c_str()));
  } else if (c.file == "text") {
    clip = dir.file("text.avi");
    writeFile(clip, "RIFF but not a clip");
  }
  ReplayHarness harness;
  harness.load(clip, c.kind);
  const auto seen = harness.stepThrough();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(harness.framesEndedCalls, 1);
  EXPECT_EQ(harness.framesEndedMessages, 1);
  EXPECT_EQ(harness.replay.state(), ReplayState::Closed);
  EXPECT_EQ(harness.replay.pipeline(), nullptr);
  std::string expected = c.message;
  // Only the wmv load failure names the clip, so its %s is replaced by the path.
  if (auto at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, clip);
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{expected});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildFails,
    ::testing::Values(
        BuildFailure{"MissingAvi", "", 'a', "KE059: Failed to connect AVI file source"},
        BuildFailure{"MissingWmv", "", 'w', "KE054: Failed to Load %s"},
        BuildFailure{"NotAClip", "text", 'a', "KE059: Failed to connect AVI file source"},
        BuildFailure{"NoVideoStream", "audio", 'a', "KE059: Failed to connect AVI file source"},
        BuildFailure{"NoVideoStreamWmv", "audio", 'w', "KE058: Failed to connect WMV Dcoder "}),
    [](const auto& info) { return info.param.name; });

class ReplayWithClip : public ::testing::Test {
 protected:
  void SetUp() override {
    clip = makeClip(dir.path(), findCodec(codec), frames);
    ASSERT_FALSE(clip.empty());
    harness.load(clip, 'a');
  }
  // Restores the real filter API so that an override set by one test cannot reach the next.
  void TearDown() override { setReplayFilterApiOverride(nullptr); }
  std::vector<int> numbers() const {
    std::vector<int> out;
    for (const auto& f : harness.frames) out.push_back(f.number);
    return out;
  }
  static std::vector<int> range(int first, int last) {
    std::vector<int> out;
    for (int n = first; n <= last; ++n) out.push_back(n);
    return out;
  }

  ScopedRecordingUi ui;
  TempDir dir;
  ClipFrames frames;
  std::string codec = "mjpeg";
  std::string clip;
  ReplayHarness harness;
};

TEST_F(ReplayWithClip, MissingFilterLibraryStopsTheBuild) {
  ReplayFilterApi none;
  // A default ReplayFilterApi leaves create null, just as a library that was never found would.
  setReplayFilterApiOverride(&none);
  harness.command(ReplayCommand::StepForward);
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{kFilterMissing});
  EXPECT_EQ(harness.replay.state(), ReplayState::Closed);
}

// Reports version 199 where 200 is expected, so building the pipeline must stop.
int32_t wrongVersion(Kv2fFilter*, ReplayControlBlock*, int32_t* version, int32_t* second) {
  *version = 199;
  *second = 0;
  return KV2F_OK;
}

TEST_F(ReplayWithClip, FilterOfAnotherVersionStopsTheBuild) {
  ReplayFilterApi other = replayFilterApi();
  ASSERT_NE(other.create, nullptr);
  other.setControlBlock = &wrongVersion;
  setReplayFilterApiOverride(&other);
  harness.command(ReplayCommand::SeekTo, 100);
  EXPECT_EQ(ui.ui.messages,
            std::vector<std::string>{"KM023: KV2F.ax varsion invalid. Please re-install"});
  EXPECT_EQ(harness.replay.state(), ReplayState::Closed);
  EXPECT_TRUE(harness.frames.empty());
}

TEST_F(ReplayWithClip, StopRequestedEndsSteppingAtOnce) {
  // Raised before stepping and lowered right after, so no frame is delivered but the consumer is
  // still ended once.
  runControl().stopRequested = 1;
  const auto seen = harness.stepThrough();
  runControl().stopRequested = 0;
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(harness.framesEndedCalls, 1);
}

TEST_F(ReplayWithClip, ConsumerWindowEndsSteppingAfterItsLastFrame) {
  int calls = 0;
  harness.replay.consumerFrame = 0;
  // The consumer advances consumerFrame itself. With a last frame of 4, frames 0 to 4 are shown
  // and then stepping ends.
  harness.replay.consumerLastFrame = 4;
  FrameConsumer consumer;
  consumer.onFrame = [&] {
    ++calls;
    ++harness.replay.consumerFrame;
    harness.replay.post(ReplayCommand::NextFrame);
  };
  harness.replay.setFrameConsumer(consumer);
  harness.replay.post(ReplayCommand::NextFrame);
  harness.waitFor([&] { return harness.framesEndedMessages > 0; });
  EXPECT_EQ(calls, 5);  // frames 0 ... 4
  // A second pass after Close starts at the first frame again.
  harness.command(ReplayCommand::Close);
  harness.replay.clearFrameConsumer();
  EXPECT_EQ(harness.stepThrough().size(), static_cast<size_t>(frames.count));
}

// While playing, the snapshot is overwritten by every frame, so a main
// thread that falls behind may read a later frame than the message was for;
// what holds is one message per frame, never an earlier frame, and the last.
void expectPlayedInOrder(const std::vector<SeenFrame>& frames, int count) {
  ASSERT_EQ(static_cast<int>(frames.size()), count);
  for (size_t i = 1; i < frames.size(); ++i)
    EXPECT_GE(frames[i].number, frames[i - 1].number) << "message " << i;
  // The last frame must always be seen, even when earlier messages read later frames.
  EXPECT_EQ(frames.back().number, count - 1);
}

TEST_F(ReplayWithClip, PlayFromStartShowsEveryFrameThenCompletes) {
  harness.command(ReplayCommand::PlayFromStart);
  // The play button going back to ">" is the sign that playback has completed.
  harness.waitFor([&] { return harness.playButton == ">"; });
  EXPECT_EQ(harness.replay.state(), ReplayState::Stopped);
  expectPlayedInOrder(harness.frames, frames.count);
  // Played again from the start.
  harness.playButton.clear();
  harness.frames.clear();
  harness.command(ReplayCommand::PlayFromStart);
  harness.waitFor([&] { return harness.playButton == ">"; });
  expectPlayedInOrder(harness.frames, frames.count);
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(ReplayWithClip, PauseAndResumeKeepEveryFrameOnce) {
  harness.command(ReplayCommand::PlayFromStart);
  harness.command(ReplayCommand::Pause);
  EXPECT_EQ(harness.replay.state(), ReplayState::Paused);
  harness.command(ReplayCommand::Resume);
  harness.waitFor([&] { return harness.playButton == ">"; });
  expectPlayedInOrder(harness.frames, frames.count);
}

TEST_F(ReplayWithClip, PauseWithoutGraphLeavesItClosed) {
  // With no pipeline built, Pause has nothing to pause and the state stays Closed.
  harness.command(ReplayCommand::Pause);
  EXPECT_EQ(harness.replay.state(), ReplayState::Closed);
}

TEST_F(ReplayWithClip, NoClipSelectedBuildsButShowsNothing) {
  // A current clip of -1 means no clip is selected: the pipeline is still built, but no frame
  // message arrives.
  harness.replay.currentClip = -1;
  harness.command(ReplayCommand::PlayFromStart);
  EXPECT_TRUE(harness.frames.empty());
  EXPECT_NE(harness.replay.pipeline(), nullptr);
}

TEST_F(ReplayWithClip, QuitClosesAndSetsTheQuitFlag) {
  harness.command(ReplayCommand::SeekTo, 0);
  EXPECT_EQ(harness.replay.quitFlag(), 0);
  harness.replay.post(ReplayCommand::Quit);
  harness.replay.join();
  EXPECT_EQ(harness.replay.quitFlag(), 1);
  EXPECT_EQ(harness.replay.state(), ReplayState::Closed);
  // Quit also detaches the snapshot from the control block.
  EXPECT_EQ(harness.replay.controlBlock.snapshot, nullptr);
}

TEST_F(ReplayWithClip, PostAndWaitReturnsAfterEverythingPostedBefore) {
  harness.replay.post(ReplayCommand::SeekTo, 200);
  harness.replay.post(ReplayCommand::StepForward);
  // post only queues a command. postAndWait returns after the two earlier commands, because the
  // queue is handled in order, and the 200 ms seek makes the position greater than 0.
  harness.replay.postAndWait(ReplayCommand::Pause);
  // No main-thread message was needed for that: the commands ran in order.
  ASSERT_NE(harness.replay.pipeline(), nullptr);
  EXPECT_EQ(harness.replay.state(), ReplayState::Paused);
  EXPECT_GT(harness.replay.currentPosition(), 0);
}

TEST(ReplayThreadWait, DoesNotWaitForAThreadThatIsNotRunning) {
  CReplayThread idle;
  // Each of the three calls must return instead of blocking: the thread was never started, Close
  // is queued behind Quit, and the thread has already been joined.
  idle.postAndWait(ReplayCommand::Close);  // never started
  CReplayThread ended;
  ended.start();
  ended.post(ReplayCommand::Quit);
  ended.postAndWait(ReplayCommand::Close);  // queued behind Quit: never handled
  EXPECT_EQ(ended.quitFlag(), 1);
  ended.join();
  ended.postAndWait(ReplayCommand::Close);  // after the join
}

struct RangeCase {
  std::string codec;
  int first;
  int last;
  // Whether the range copy keeps the source codec; when false, only the frame count and picture
  // content are checked.
  bool copies;
};

void PrintTo(const RangeCase& c, std::ostream* out) {
  *out << c.codec << " " << c.first << ".." << c.last;
}

class RangeMode : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeMode, WritesTheRangeIntoTheTemporaryAvi) {
  ScopedRecordingUi ui;
  TempDir dir;
  ClipFrames frames;
  const RangeCase& c = GetParam();
  const std::string clip = makeClip(dir.path(), findCodec(c.codec), frames);
  ASSERT_FALSE(clip.empty());
  ReplayHarness harness;
  harness.load(clip, 'a');
  bool closed = false;
  // WM_CLOSE_PROGRESS marks the end of the range run, and progressOpen is raised only for that
  // run.
  setMessageHandler(WM_CLOSE_PROGRESS, [&](const Message&) { closed = true; });
  auto& block = harness.replay.controlBlock;
  block.frameCounter = 0;
  block.firstFrame = c.first;
  block.lastFrame = c.last;
  // Without notify no frame-ready message is sent, which is why frames must stay empty.
  block.notify = nullptr;
  block.rangeMode = 1;
  runControl().progressOpen = 1;
  harness.command(ReplayCommand::PlayFromStart);
  harness.waitFor([&] { return closed; });
  runControl().progressOpen = 0;
  clearMessageHandler(WM_CLOSE_PROGRESS);
  harness.command(ReplayCommand::Close);
  // The run resets rangeMode to 0, and the counter covers every frame of the clip, not only those
  // in the range.
  EXPECT_EQ(block.rangeMode, 0);
  EXPECT_EQ(block.frameCounter, frames.count);
  EXPECT_TRUE(harness.frames.empty());

  ClipDecoder copy;
  ASSERT_EQ(copy.open(dir.file("tmep.avi")), ClipDecoder::OpenResult::Opened);
  // A last of -1 means the clip end. first is 1-based, so copied frame i carries number first - 1
  // + i; for example, huffyuv 3..8 gives 6 frames numbered 2 to 7.
  const int last = c.last < 0 ? frames.count : c.last;
  ASSERT_EQ(copy.info().frameCount, last - c.first + 1);
  // When copies is false, the codec is compared with itself, so any codec the copy uses passes.
  EXPECT_EQ(copy.info().codec, c.copies ? findCodec(c.codec).name : copy.info().codec);
  std::vector<uint8_t> picture(640 * 480 * 3);
  for (int i = 0; i < last - c.first + 1; ++i) {
    ASSERT_TRUE(copy.seekFrame(i));
    ASSERT_TRUE(copy.copyBgrBottomUp(picture.data()));
    EXPECT_EQ(frameNumberOf(picture.data(), 640, 480), c.first - 1 + i) << "copied frame " << i;
  }
  EXPECT_TRUE(ui.ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Codecs, RangeMode,
                         ::testing::Values(RangeCase{"huffyuv", 3, 8, true},
                                           RangeCase{"mjpeg", 5, -1, true},
                                           RangeCase{"h264", 2, 9, false},
                                           RangeCase{"mpeg4_xvid", 4, 10, false}),
                         [](const auto& info) { return info.param.codec; });

TEST(ReplayCache, CopiesTheClipOnceAndReplaysTheCopy) {
  ScopedRecordingUi ui;
  TempDir dir;
  std::filesystem::create_directory(dir.file("cache"));
  writeFile(dir.file("M20240101_010101.avi"), "clip bytes");
  CReplayThread replay;
  replay.clipVideoPath = dir.file("M20240101_010101.avi");
  // With no cache directory the clip is replayed in place.
  replay.chooseReplayPath();
  EXPECT_EQ(replay.replayPath, replay.clipVideoPath);  // no cache directory
  replay.cacheDirectory = dir.file("cache");
  replay.chooseReplayPath();
  const std::string copy = dir.file("cache/M20240101_010101.avi");
  EXPECT_EQ(replay.replayPath, copy);
  EXPECT_EQ(readFile(copy), "clip bytes");
  // Passing true selects the original clip even though a cache copy exists.
  replay.chooseReplayPath(true);
  EXPECT_EQ(replay.replayPath, replay.clipVideoPath);
  // Deletes the copy from disk and clears cacheCopyPath.
  replay.dropCacheCopy();
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_TRUE(replay.cacheCopyPath.empty());
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST(ReplayCache, FailedCopyIsReportedAndStillReplaysTheCachePath) {
  ScopedRecordingUi ui;
  TempDir dir;
  writeFile(dir.file("M1.avi"), "clip");
  CReplayThread replay;
  replay.clipVideoPath = dir.file("M1.avi");
  replay.cacheDirectory = dir.file("no/such/dir");
  // The copy into a directory that does not exist fails. One message names the copy and then the
  // source, yet replayPath is still set to the cache path.
  replay.chooseReplayPath();
  const std::string copy = dir.file("no/such/dir/M1.avi");
  EXPECT_EQ(replay.replayPath, copy);
  EXPECT_EQ(ui.ui.messages,
            std::vector<std::string>{"Cache copy failed\n " + copy + "\n " + replay.clipVideoPath});
}

}  // namespace
}  // namespace kv2::test
