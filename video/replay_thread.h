// The replay thread: owns the one replay pipeline and takes commands only as
// WM_REPLAY_COMMAND messages on its own queue, one at a time in posting
// order. Frames leave the pipeline through the filter, which copies them into
// the snapshot and notifies the main thread (WM_FRAME_READY); pipeline events
// reach the main thread as WM_GRAPH_EVENT. The application owns one instance.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/storage/clip_video.h"
#include "platform/message_queue.h"
#include "video/replay_control_block.h"
#include "video/replay_pipeline.h"
#include "video/replay_types.h"

namespace kv2 {

// What the replay side asks of the View page. Every hook may be empty. The
// slider-range and redraw hooks are also called on the replay thread, so a
// front end must hand them over to its own thread.
struct ReplayViewHooks {
  std::function<bool()> viewExists;
  std::function<bool()> viewActive;
  std::function<void(int64_t maxMilliseconds)> setSliderRange;
  std::function<void(int64_t milliseconds)> setSliderPosition;
  std::function<void()> redrawFromSnapshot;
  std::function<void(const char* text)> setPlayButtonText;
};

class CReplayThread {
 public:
  CReplayThread();
  // Quits and joins the thread when it still runs.
  ~CReplayThread();
  CReplayThread(const CReplayThread&) = delete;
  CReplayThread& operator=(const CReplayThread&) = delete;

  // Start-up and shut-down.
  void start();
  void post(ReplayCommand command, intptr_t lParam = 0);
  // Posts a command and returns once the replay thread has handled it (and
  // so everything posted before it). Returns at once when the thread is not
  // running; called on the replay thread itself it only posts, since the
  // thread cannot wait for its own loop.
  void postAndWait(ReplayCommand command, intptr_t lParam = 0);
  // 1 once the thread has handled Quit and left its loop.
  int quitFlag() const { return quitFlag_.load(); }
  // Waits until the thread has left its loop (post Quit first).
  void join();

  // Main-thread handlers of WM_GRAPH_EVENT and WM_FRAME_READY, and their
  // installation on the main thread's queue.
  void handleGraphEvent();
  void handleFrameReady();
  void installMessageHandlers();
  void removeMessageHandlers();

  // Points the replay at the video of the clip just loaded; a clip without
  // a video leaves nothing to replay.
  void useClipVideo(const ClipVideo& video);

  // Replay cache: sets replayPath to the clip file or to its cache copy.
  void chooseReplayPath(bool clipFileItself = false);
  // Deletes the cache copy (another clip is loaded, or the clip was trimmed).
  void dropCacheCopy();

  // The frame consumer; onFrame is cleared whenever the graph closes.
  void setFrameConsumer(FrameConsumer consumer);
  void clearFrameConsumer();

  ReplayState state() const { return state_.load(); }
  // The View page closes the replay itself for the still image.
  void setState(ReplayState state) { state_ = state; }
  int64_t currentPosition() const { return currentPosition_.load(); }
  int64_t clipDuration() const { return clipDuration_.load(); }
  bool frameSteppingMode() const { return frameStepping_.load(); }
  bool videoWindowShown() const { return videoWindowShown_.load(); }
  // The pipeline while a graph exists (null otherwise); the main thread may
  // hold it across a call while the replay thread closes the graph.
  std::shared_ptr<ReplayPipeline> pipeline() const;

  // Runs read with the control block while no frame is copied into the
  // snapshot and the snapshot cannot be freed (block.snapshot is null when
  // there is none). For readers that do not hold the consumer's turn, such as
  // a view painting frames as they arrive while the clip plays: a frame
  // consumer reads the snapshot in onFrame before it asks for the next frame,
  // and no frame is delivered until it asks.
  void withSnapshot(const std::function<void(const ReplayControlBlock& block)>& read);

  // Shared with the filter.
  ReplayControlBlock controlBlock{};
  // Set by clip loading and by the pages before they post a command.
  std::string replayPath;
  std::string clipVideoPath;
  std::string cacheCopyPath;
  std::string clipDirectory;
  std::string cacheDirectory;         // AP.u_cachedir; empty: no cache
  std::string refusedCacheDirectory;  // a clip directory refused as cache (said once)
  std::atomic<int> fieldOrderBbf{0};  // AP.p_bbf
  std::atomic<int> currentClip{-1};   // selected clip line, -1 none
  // The consumer's frame window.
  std::atomic<int> consumerFrame{0};
  std::atomic<int> consumerLastFrame{0};
  ReplayViewHooks viewHooks;

 private:
  void threadMain();
  void takeCommand(const Message& message);
  void handleCommand(ReplayCommand command, intptr_t lParam);
  bool buildGraph();
  void closeGraph();
  bool pauseRoutine(bool keepPosition, bool* delivered = nullptr);
  void play();
  void resume();
  void step(bool forward);
  void seekTo(intptr_t milliseconds);
  void nextFrame();
  void framesEnded();
  void fieldSelectFromSettings();
  double frameTime() const;
  bool viewActive() const { return viewHooks.viewActive && viewHooks.viewActive(); }
  static void notifyMainThread(void* context, uint32_t number, uintptr_t wParam, intptr_t lParam);

  MessageQueue queue_;
  std::thread thread_;
  std::atomic<int> quitFlag_{0};
  // Commands are numbered as they are posted; a waiter waits for its number
  // to be handled. Posting takes the lock so that numbers follow queue order.
  std::mutex handledLock_;
  std::condition_variable handledChanged_;
  uint64_t commandsPosted_ = 0;
  uint64_t commandsHandled_ = 0;
  bool looping_ = false;  // the thread is in its loop
  bool quit_ = false;
  std::atomic<ReplayState> state_{ReplayState::Closed};
  std::atomic<int64_t> currentPosition_{0};
  std::atomic<int64_t> clipDuration_{0};
  std::atomic<bool> frameStepping_{false};
  std::atomic<bool> videoWindowShown_{false};
  mutable std::mutex pipelineLock_;
  std::shared_ptr<ReplayPipeline> pipeline_;
  std::mutex snapshotLock_;  // controlBlock.snapshot, snapshot_ and their pixels
  std::unique_ptr<uint8_t[]> snapshot_;
  std::mutex consumerLock_;
  FrameConsumer consumer_;
};

}  // namespace kv2
