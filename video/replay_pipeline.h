// The replay pipeline: a clip decoder, the frame filter right behind it, and
// a tail chosen by the mode (nothing for view and frame-stepping mode, an AVI
// file for range mode). It offers what the replay thread needs of a media
// graph: run, pause, stop, seek to an absolute position in 100-ns units,
// position and duration, and completion and error-abort events.
//
// Positions: frame n starts at n * frameTime(), where frameTime() is
// 1e7 / framesPerSecond as the filter published it. A seek lands on the frame
// whose time span holds the position; while paused that frame is decoded and
// passed through the filter at once.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "video/avi_range_writer.h"
#include "video/clip_decoder.h"
#include "video/replay_control_block.h"
#include "video/replay_filter_library.h"

namespace kv2 {

// Event codes, as the media framework numbers them.
constexpr int kEventComplete = 1;
constexpr int kEventErrorAbort = 3;

struct PipelineEvent {
  int code = 0;
  int64_t param = 0;
};

class ReplayPipeline {
 public:
  enum class Mode { View, FrameStepping, Range };
  enum class State { Stopped, Paused, Running };

  // eventPosted runs (on the replay thread) whenever an event is queued.
  // snapshotLock (may be null) is held while a frame goes through the filter,
  // which copies it into the block's snapshot; readers of the snapshot on
  // other threads hold it too.
  ReplayPipeline(Mode mode, ReplayControlBlock& block, std::function<void()> eventPosted,
                 std::mutex* snapshotLock = nullptr);
  ~ReplayPipeline();
  ReplayPipeline(const ReplayPipeline&) = delete;
  ReplayPipeline& operator=(const ReplayPipeline&) = delete;

  // Build steps, in this order.
  ClipDecoder::OpenResult addSource(const std::string& path);
  // Creates the filter; false when the library has no filter to give.
  bool addFilter(const ReplayFilterApi& api);
  // Hands the block to the filter; false when the filter refuses it.
  bool setControlBlock(int32_t& version, int32_t& second);
  // Offers the decoded frames to the filter (24-bit RGB, or I420 in range
  // mode); the filter fills the frame size and rate into the block. False when
  // the filter does not take them: the pipeline then delivers nothing.
  bool connect();
  // Range mode: the AVI file that receives the delivered frames.
  bool attachFileWriter(const std::string& path);

  // Control; safe from any thread.
  void run();
  // True when this pause passed a frame through (the first pause after a
  // build or a stop shows the frame at the position).
  bool pause();
  void stop();
  void seek(int64_t position);
  State state() const { return state_.load(); }
  int64_t position() const { return position_.load(); }
  int64_t duration() const { return duration_; }
  int64_t frameTime() const { return frameTime_; }
  const ClipInfo& info() const { return decoder_.info(); }
  bool takeEvent(PipelineEvent& event);

  // Streaming, on the replay thread while running: whether a frame is due
  // (and when), and passing it through.
  bool streaming() const;
  std::chrono::steady_clock::time_point nextDue() const;
  void streamOne();

 private:
  int64_t frameAt(int64_t position) const;
  bool deliverLocked(int64_t frame);
  // Decode-ahead: while the program works on frame n, a worker decodes and
  // converts frame n + 1 into a second buffer. The decoder belongs to the
  // worker while it is busy.
  void aheadMain();
  void waitAheadIdle(std::unique_lock<std::mutex>& lock);
  void requestAhead(int64_t frame);
  void postEvent(int code, int64_t param);
  void endOfStreamLocked();

  const Mode mode_;
  ReplayControlBlock& block_;
  std::function<void()> eventPosted_;
  std::mutex* const snapshotLock_;
  mutable std::mutex lock_;
  ClipDecoder decoder_;
  AviRangeWriter writer_;
  const ReplayFilterApi* api_ = nullptr;
  Kv2fFilter* filter_ = nullptr;
  bool connected_ = false;
  std::vector<uint8_t> staging_;
  int64_t frameTime_ = 333667;
  int64_t frameCount_ = 0;
  int64_t duration_ = 0;
  std::atomic<State> state_{State::Stopped};
  std::atomic<int64_t> position_{0};
  bool delivered_ = false;  // a frame went through since the build or the last stop
  int64_t frameNo_ = -1;    // the frame delivered last
  int64_t nextFrame_ = 0;   // the next frame while running
  bool endOfStream_ = false;
  std::chrono::steady_clock::time_point clockBase_;  // wall time of position 0 while running
  std::vector<uint8_t> aheadBuffer_;
  std::thread aheadThread_;
  std::mutex aheadLock_;
  std::condition_variable aheadChanged_;
  bool aheadBusy_ = false;
  bool aheadQuit_ = false;
  int64_t aheadRequest_ = -1;
  int64_t aheadReady_ = -1;  // frame held in aheadBuffer_, -1 none
  std::mutex eventsLock_;
  std::deque<PipelineEvent> events_;
};

}  // namespace kv2
