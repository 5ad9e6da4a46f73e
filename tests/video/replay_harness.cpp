/*
 * Drives a CReplayThread from the test's own thread and records what the replay thread sends back
 * to the main-thread queue. The constructor clears that queue and the run-control flags, installs
 * the replay's message handlers plus a WM_FRAME_READY wrapper that turns each snapshot into a
 * SeenFrame, and only then starts the thread. The destructor posts Quit, joins, and removes the
 * handlers, in that order. Tests either post commands and dispatch the messages they cause through
 * command and waitFor, or let stepThrough step the clip through a frame consumer until
 * WM_FRAMES_ENDED arrives.
 */
#include "tests/video/replay_harness.h"

#include <gtest/gtest.h>

#include "platform/message_ids.h"
#include "platform/ui_hooks.h"
#include "tests/video/test_clips.h"

namespace kv2::test {

// Without a snapshot the default SeenFrame is returned: number -1, colours false, field -1.
SeenFrame readSnapshot(const ReplayControlBlock& block) {
  SeenFrame seen;
  if (!block.snapshot) return seen;
  seen.number = frameNumberOf(block.snapshot, block.width, block.height);
  seen.colours = coloursRight(block.snapshot, block.width, block.height);
  // The comb sits in the top quarter of the picture, the high buffer rows.
  const int w = block.width;
  const int b = block.height - 1 - block.height / 8;
  // For example, height 480 gives b = 479 - 60 = 419, so buffer rows 418 and 419 are sampled.
  const int even = b - b % 2;
  auto greenAt = [&](int row) {
    // Reads the green byte (offset +1 in BGR) of the middle pixel of the given buffer row.
    return block.snapshot[(static_cast<size_t>(row) * w + w / 2) * 3 + 1];
  };
  const bool evenGreen = greenAt(even) > 120;
  const bool oddGreen = greenAt(even + 1) > 120;
  // Both rows green gives 1 and neither gives 0. Rows that differ mean the comb is intact, so
  // field stays -1.
  if (evenGreen == oddGreen) seen.field = evenGreen ? 1 : 0;
  return seen;
}

ReplayHarness::ReplayHarness() {
  // The main-thread queue outlives a harness, so anything left by an earlier test is dropped
  // before handlers are installed.
  mainThreadQueue().clear();
  runControl().stopRequested = 0;
  runControl().progressOpen = 0;
  replay.installMessageHandlers();
  // Record every frame after the thread's own handler ran. A consumer may
  // have asked for the next frame by then, and a playing clip goes on
  // anyway, so the snapshot is read as a view reads it.
  setMessageHandler(WM_FRAME_READY, [this](const Message&) {
    replay.handleFrameReady();
    replay.withSnapshot(
        [this](const ReplayControlBlock& block) { frames.push_back(readSnapshot(block)); });
  });
  setMessageHandler(WM_FRAMES_ENDED, [this](const Message&) { ++framesEndedMessages; });
  replay.viewHooks.setPlayButtonText = [this](const char* text) { playButton = text; };
  // Started last, so that the first message the thread posts already finds its handlers and hooks.
  replay.start();
}

ReplayHarness::~ReplayHarness() {
  // The thread is quit and joined before its handlers are removed, so nothing it posts meets a
  // missing handler. Messages still queued are then cleared.
  replay.post(ReplayCommand::Quit);
  replay.join();
  replay.removeMessageHandlers();
  clearMessageHandler(WM_FRAMES_ENDED);
  mainThreadQueue().clear();
}

void ReplayHarness::load(const std::string& path, char kind) {
  replay.clipVideoPath = path;
  replay.replayPath = path;
  // Keeps everything before the last '/'. A path without a '/' makes rfind return npos, so the
  // whole path is kept.
  replay.clipDirectory = path.substr(0, path.rfind('/'));
  replay.controlBlock.videoKind = static_cast<uint8_t>(kind);
  replay.currentClip = 0;
}

void ReplayHarness::waitFor(const std::function<bool()>& done) {
  runNestedLoop(done);
}

void ReplayHarness::command(ReplayCommand command, intptr_t lParam) {
  // Draining after the wait means every main-thread message caused by the command has been handled
  // before this returns.
  replay.postAndWait(command, lParam);
  drainMainThreadQueue();
}

std::vector<SeenFrame> ReplayHarness::stepThrough() {
  std::vector<SeenFrame> seen;
  bool ended = false;
  replay.consumerFrame = 0;
  replay.consumerLastFrame = 1 << 30;
  FrameConsumer consumer;
  consumer.onFrame = [&] {
    seen.push_back(readSnapshot(replay.controlBlock));
    ++replay.consumerFrame;
    replay.post(ReplayCommand::NextFrame);
  };
  consumer.onFramesEnded = [&] {
    ++framesEndedCalls;
    ended = true;
  };
  replay.setFrameConsumer(consumer);
  // Taking a baseline means a WM_FRAMES_ENDED from an earlier run cannot satisfy the wait below.
  const int messages = framesEndedMessages;
  replay.post(ReplayCommand::NextFrame);
  waitFor([&] { return framesEndedMessages > messages; });
  EXPECT_TRUE(ended);
  // The consumer's lambdas capture seen and ended from this call, so the consumer is removed
  // before they go out of scope.
  replay.clearFrameConsumer();
  return seen;
}

}  // namespace kv2::test
