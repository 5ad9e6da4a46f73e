// Runs a CReplayThread against the main-thread queue the way the program
// does, and records what reaches the main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/message_queue.h"
#include "video/replay_thread.h"

namespace kv2::test {

struct SeenFrame {
  int number = -1;
  bool colours = false;
  int field = -1;  // top-quarter comb: -1 comb kept, 0 even buffer rows rebuilt, 1 odd rebuilt
};

class ReplayHarness {
 public:
  ReplayHarness();
  ~ReplayHarness();

  // Selects a clip file (videoKind 'a' or 'w').
  void load(const std::string& path, char kind);
  // Posts a command and waits until the replay thread has handled it; the
  // main-thread messages it caused are then dispatched.
  void command(ReplayCommand command, intptr_t lParam = 0);
  // Frame stepping from the start to the end, as a frame consumer does.
  // Returns the frames seen; framesEndedCalls counts onFramesEnded.
  std::vector<SeenFrame> stepThrough();
  // Dispatches main-thread messages until done() holds.
  void waitFor(const std::function<bool()>& done);

  CReplayThread replay;
  std::vector<SeenFrame> frames;  // every WM_FRAME_READY, in order
  int framesEndedCalls = 0;
  int framesEndedMessages = 0;
  std::string playButton;
};

SeenFrame readSnapshot(const ReplayControlBlock& block);

}  // namespace kv2::test
