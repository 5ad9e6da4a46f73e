/*
 * Drives a clip through the filter one frame at a time under lock_, mapping positions in 100-ns
 * units to frame numbers. connect offers the filter a media type, sizes the staging buffer and,
 * outside range mode, starts a worker that decodes the following frame ahead. Every delivery goes
 * through deliverLocked. It takes the frame decoded ahead or decodes in place, publishes the
 * position, runs the filter's receive under the snapshot lock, and feeds the range writer. While
 * running, streamOne advances one frame when nextDue says so, and events wait in events_ for
 * takeEvent.
 */
#include "video/replay_pipeline.h"

#include <cmath>

namespace kv2 {

ReplayPipeline::ReplayPipeline(Mode mode, ReplayControlBlock& block,
                               std::function<void()> eventPosted, std::mutex* snapshotLock)
    : mode_(mode), block_(block), eventPosted_(std::move(eventPosted)),
      snapshotLock_(snapshotLock) {}

ReplayPipeline::~ReplayPipeline() {
  // The worker is stopped and joined first, since it may still be using the decoder.
  if (aheadThread_.joinable()) {
    {
      std::lock_guard<std::mutex> ahead(aheadLock_);
      aheadQuit_ = true;
    }
    aheadChanged_.notify_all();
    aheadThread_.join();
  }
  std::lock_guard<std::mutex> guard(lock_);
  writer_.abort();  // a range copy that did not reach its end is not kept
  if (filter_ && api_ && api_->destroy) api_->destroy(filter_);
  filter_ = nullptr;
}

ClipDecoder::OpenResult ReplayPipeline::addSource(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  return decoder_.open(path);
}

bool ReplayPipeline::addFilter(const ReplayFilterApi& api) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!api.create || !api.destroy) return false;
  api_ = &api;
  filter_ = api.create();
  return filter_ != nullptr;
}

bool ReplayPipeline::setControlBlock(int32_t& version, int32_t& second) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!filter_ || !api_->setControlBlock) return false;
  return api_->setControlBlock(filter_, &block_, &version, &second) == KV2F_OK;
}

bool ReplayPipeline::connect() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!filter_ || !decoder_.isOpen() || !api_->checkMediaType || !api_->setMediaType ||
      !api_->receive)
    return false;
  const ClipInfo& info = decoder_.info();
  Kv2fMediaType type{};
  type.majorType = KV2F_MAJOR_VIDEO;
  type.formatType = KV2F_FORMAT_VIDEOINFO;
  type.width = info.width;
  type.height = info.height;  // positive: rows bottom-up
  type.planes = 1;
  type.avgTimePerFrame = info.avgTimePerFrame;
  int64_t bytes = 0;
  if (mode_ == Mode::Range) {
    type.subtype = type.compression = KV2F_SUBTYPE_I420;
    type.bitCount = 12;
    bytes = decoder_.i420Bytes();
  } else {
    type.subtype = KV2F_SUBTYPE_RGB24;
    type.bitCount = 24;
    bytes = static_cast<int64_t>(info.width) * info.height * 3;
  }
  type.sampleSize = type.imageSize = static_cast<uint32_t>(bytes);
  if (api_->checkMediaType(filter_, &type) != KV2F_OK) return false;
  if (api_->setMediaType(filter_, &type) != KV2F_OK) return false;
  // frameTime_ comes from the rate the filter published in setMediaType. For example, 29.97 fps
  // gives llround(1e7 / 29.97) = 333667, the same value that is used when no positive rate was
  // published.
  if (block_.framesPerSecond > 0) frameTime_ = std::llround(1e7 / block_.framesPerSecond);
  if (frameTime_ <= 0) frameTime_ = 333667;
  frameCount_ = info.frameCount;
  duration_ = frameCount_ * frameTime_;
  staging_.assign(static_cast<size_t>(bytes), 0);
  connected_ = true;
  // Range mode hands the decoder's own frame to the file writer, so it
  // decodes in step; the other modes read ahead.
  if (mode_ != Mode::Range) {
    aheadBuffer_.assign(staging_.size(), 0);
    aheadThread_ = std::thread([this] { aheadMain(); });
  }
  return true;
}

// aheadRequest_ is cleared before decoding, so a request placed while the worker decodes is taken
// on the next loop. The lock is released during decoding. aheadReady_ then names the frame held in
// aheadBuffer_, or is -1 when decoding failed.
void ReplayPipeline::aheadMain() {
  std::unique_lock<std::mutex> lock(aheadLock_);
  for (;;) {
    aheadChanged_.wait(lock, [this] { return aheadQuit_ || aheadRequest_ >= 0; });
    if (aheadQuit_) return;
    const int64_t frame = aheadRequest_;
    aheadRequest_ = -1;
    lock.unlock();
    const bool ok = decoder_.seekFrame(frame) && decoder_.copyBgrBottomUp(aheadBuffer_.data());
    lock.lock();
    aheadReady_ = ok ? frame : -1;
    aheadBusy_ = false;
    aheadChanged_.notify_all();
  }
}

void ReplayPipeline::waitAheadIdle(std::unique_lock<std::mutex>& lock) {
  aheadChanged_.wait(lock, [this] { return !aheadBusy_; });
}

void ReplayPipeline::requestAhead(int64_t frame) {
  // Nothing is requested past the last frame, or when no worker runs (range mode).
  if (!aheadThread_.joinable() || frame >= frameCount_) return;
  {
    std::lock_guard<std::mutex> lock(aheadLock_);
    aheadRequest_ = frame;
    aheadBusy_ = true;
  }
  aheadChanged_.notify_all();
}

bool ReplayPipeline::attachFileWriter(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!decoder_.isOpen()) return false;
  return writer_.open(path, decoder_);
}

// Worked example: with a frame time of 333667 the slack is 334. A position of 333400 gives (333400
// + 334) / 333667 = 1, while a position of 0 stays frame 0.
int64_t ReplayPipeline::frameAt(int64_t position) const {
  // A little slack absorbs positions that were truncated on the way
  // (1e7 / framesPerSecond is rarely a whole number).
  const int64_t slack = frameTime_ / 1000 + 1;
  return (position + slack) / frameTime_;
}

bool ReplayPipeline::deliverLocked(int64_t frame) {
  if (!connected_) return false;
  bool ready = false;
  // Waiting until the worker is idle both collects its result and keeps two threads off the
  // decoder at once. A ready frame that is not the one wanted is dropped.
  if (aheadThread_.joinable()) {
    std::unique_lock<std::mutex> lock(aheadLock_);
    waitAheadIdle(lock);
    ready = aheadReady_ == frame;
    aheadReady_ = -1;
  }
  if (ready) {
    // Swapping the buffers avoids a copy; the old staging buffer becomes the worker's next target.
    staging_.swap(aheadBuffer_);
  } else {
    if (!decoder_.seekFrame(frame)) return false;
    const bool converted = mode_ == Mode::Range ? decoder_.copyI420(staging_.data())
                                                : decoder_.copyBgrBottomUp(staging_.data());
    if (!converted) return false;
  }
  // The next frame is decoded while this one goes through the filter and
  // the program works on it.
  requestAhead(frame + 1);
  // The position is the frame's before the filter notifies anyone of it.
  frameNo_ = frame;
  delivered_ = true;
  position_.store(frame * frameTime_);
  int32_t deliver = 0;
  {
    std::unique_lock<std::mutex> snapshot;
    if (snapshotLock_) snapshot = std::unique_lock<std::mutex>(*snapshotLock_);
    api_->receive(filter_, staging_.data(), static_cast<int64_t>(staging_.size()), &deliver);
  }
  // A failed write discards the range file and queues an error-abort event with param -1. The
  // frame still counts as delivered.
  if (deliver && writer_.isOpen() && !writer_.write(decoder_)) {
    writer_.abort();
    postEvent(kEventErrorAbort, -1);
  }
  return true;
}

void ReplayPipeline::postEvent(int code, int64_t param) {
  {
    std::lock_guard<std::mutex> guard(eventsLock_);
    events_.push_back({code, param});
  }
  if (eventPosted_) eventPosted_();
}

bool ReplayPipeline::takeEvent(PipelineEvent& event) {
  std::lock_guard<std::mutex> guard(eventsLock_);
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

void ReplayPipeline::run() {
  std::lock_guard<std::mutex> guard(lock_);
  if (state_ == State::Running) return;
  // Resuming continues after the last delivered frame; otherwise it starts at the frame that holds
  // the stored position. clockBase_ is moved back by the position (100-ns units / 10 =
  // microseconds), so nextDue follows the clip's timeline.
  nextFrame_ = delivered_ ? frameNo_ + 1 : frameAt(position_);
  clockBase_ = std::chrono::steady_clock::now() - std::chrono::microseconds(position_.load() / 10);
  endOfStream_ = false;
  state_ = State::Running;
}

bool ReplayPipeline::pause() {
  std::lock_guard<std::mutex> guard(lock_);
  state_ = State::Paused;
  // Only the first pause after a build or a stop delivers a frame; later pauses leave the current
  // frame as it is.
  if (delivered_) return false;
  return deliverLocked(frameAt(position_));
}

void ReplayPipeline::stop() {
  std::lock_guard<std::mutex> guard(lock_);
  state_ = State::Stopped;
  delivered_ = false;
}

void ReplayPipeline::seek(int64_t position) {
  std::lock_guard<std::mutex> guard(lock_);
  if (position < 0) position = 0;
  const int64_t frame = frameAt(position);
  if (frame >= frameCount_) return;  // past the last frame: nothing moves
  // Paused delivers the frame at once; Running moves the schedule and the clock; Stopped only
  // stores the position, which the next pause then delivers.
  switch (state_.load()) {
    case State::Paused:
      deliverLocked(frame);
      break;
    case State::Running:
      nextFrame_ = frame;
      position_ = frame * frameTime_;
      clockBase_ =
          std::chrono::steady_clock::now() - std::chrono::microseconds(position_.load() / 10);
      endOfStream_ = false;
      break;
    case State::Stopped:
      position_ = frame * frameTime_;
      delivered_ = false;
      endOfStream_ = false;
      break;
  }
}

bool ReplayPipeline::streaming() const {
  std::lock_guard<std::mutex> guard(lock_);
  return state_ == State::Running && !endOfStream_;
}

std::chrono::steady_clock::time_point ReplayPipeline::nextDue() const {
  std::lock_guard<std::mutex> guard(lock_);
  // Range mode copies as fast as frames decode; view mode keeps the clip's rate.
  if (mode_ == Mode::Range) return std::chrono::steady_clock::time_point::min();
  // Example: frame 30 with a frame time of 333667 is due 30 * 333667 / 10 = 1001001 microseconds
  // after clockBase_.
  return clockBase_ + std::chrono::microseconds(nextFrame_ * frameTime_ / 10);
}

void ReplayPipeline::endOfStreamLocked() {
  endOfStream_ = true;
  // A range file that fails to finish is reported as an error abort instead of completion.
  if (writer_.isOpen() && !writer_.finish()) {
    postEvent(kEventErrorAbort, -1);
    return;
  }
  postEvent(kEventComplete, 0);
}

void ReplayPipeline::streamOne() {
  std::lock_guard<std::mutex> guard(lock_);
  if (state_ != State::Running || endOfStream_) return;
  // Reaching the end of the frames or a failed delivery ends the stream. nextFrame_ advances only
  // after a delivery succeeds.
  if (nextFrame_ >= frameCount_ || !deliverLocked(nextFrame_)) {
    endOfStreamLocked();
    return;
  }
  ++nextFrame_;
}

}  // namespace kv2
