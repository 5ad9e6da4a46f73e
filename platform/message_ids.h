// Message numbers shared by the threads of the program and the frame filter.
#pragma once

#include <cstdint>

namespace kv2 {

// Thread message to the replay thread; wParam carries the ReplayCommand code.
constexpr uint32_t WM_REPLAY_COMMAND = 1304;
// Graph events (completion, error abort) posted to the main thread.
constexpr uint32_t WM_GRAPH_EVENT = 1305;
// A frame has been written into the snapshot buffer.
constexpr uint32_t WM_FRAME_READY = 1306;
// The replay thread has finished calling onFramesEnded; posted to the Main page.
constexpr uint32_t WM_ANALYSIS_ENDED = 1345;
// The same message as the replay thread names it: frame stepping has ended.
constexpr uint32_t WM_FRAMES_ENDED = WM_ANALYSIS_ENDED;
// Sent to the progress dialog to close it.
constexpr uint32_t WM_CLOSE_PROGRESS = 1035;

}  // namespace kv2
