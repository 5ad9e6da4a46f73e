// The contract between the program, the replay thread and the frame filter:
// commands, states and the frame consumer.
#pragma once

#include <cstdint>
#include <functional>

namespace kv2 {

// wParam of WM_REPLAY_COMMAND; other values are ignored.
enum class ReplayCommand : int32_t {
  Close = 1,
  PlayFromStart = 2,
  Pause = 3,
  Resume = 4,
  StepForward = 5,
  NextFrame = 6,
  NextFrameAlt = 7,  // the same as NextFrame (the peak-hold image posts this one)
  StepBack = 8,
  SeekTo = 9,  // lParam: position in milliseconds
  Quit = 10,
};

enum class ReplayState : int32_t {
  Closed = 0,  // no graph
  Stopped = 2,
  Running = 3,
  Paused = 4,
  Stepping = 5,  // a seek was issued while paused and its frame is awaited
};

// A user of frame-stepping mode (the analysis, the peak-hold image). onFrame
// runs on the main thread for every frame in the snapshot; onFramesEnded runs
// once on the replay thread when stepping ends.
struct FrameConsumer {
  std::function<void()> onFrame;
  std::function<void()> onFramesEnded;
};

}  // namespace kv2
