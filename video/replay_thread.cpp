/*
 * Runs video replay on its own thread and serves the main thread's replay UI. Other threads queue
 * commands with post or postAndWait, and numbered counters let a waiter see when its command is
 * handled. threadMain takes commands one at a time, or streams frames when they fall due, and
 * drives the pipeline through buildGraph, the play, pause and step routines, and closeGraph. The
 * pipeline, the snapshot buffer and the frame consumer are shared with the main thread, each under
 * its own mutex. handleFrameReady and handleGraphEvent run on the main thread, fed by the notify
 * callback and the pipeline's event callback.
 */
#include "video/replay_thread.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>

#include "core/storage/frame_image.h"
#include "core/storage/messages.h"
#include "platform/message_ids.h"
#include "platform/ui_hooks.h"
#include "video/replay_cache.h"
#include "video/replay_filter_library.h"

namespace kv2 {

namespace {
// A replayPath longer than this is reported as CannotOpen by buildGraph without trying the source.
constexpr size_t kMaxReplayPath = 1023;
// Range mode writes its output under this name in clipDirectory.
constexpr const char* kTrimTemporaryName = "tmep.avi";
}  // namespace

CReplayThread::CReplayThread() {
  controlBlock.width = 640;
  controlBlock.height = 480;
  controlBlock.lastFrame = -1;
}

// Quit is only posted while the thread is joinable. closeGraph still runs afterwards, so a graph
// is released even if start was never called.
CReplayThread::~CReplayThread() {
  if (thread_.joinable()) {
    post(ReplayCommand::Quit);
    thread_.join();
  }
  closeGraph();
}

// A second start while the thread runs does nothing. looping_ is set before the thread exists, so
// a postAndWait right after start waits instead of returning at once.
void CReplayThread::start() {
  if (thread_.joinable()) return;
  quit_ = false;
  quitFlag_ = 0;
  {
    std::lock_guard<std::mutex> guard(handledLock_);
    looping_ = true;
  }
  thread_ = std::thread([this] { threadMain(); });
}

// The counter rises under the same lock as the queue post, so ticket numbers match queue order for
// postAndWait.
void CReplayThread::post(ReplayCommand command, intptr_t lParam) {
  std::lock_guard<std::mutex> guard(handledLock_);
  ++commandsPosted_;
  queue_.post(WM_REPLAY_COMMAND, static_cast<uintptr_t>(command), lParam);
}

void CReplayThread::postAndWait(ReplayCommand command, intptr_t lParam) {
  // The replay thread waiting on its own queue would never wake, so there it only posts.
  if (std::this_thread::get_id() == thread_.get_id()) {
    post(command, lParam);
    return;
  }
  std::unique_lock<std::mutex> lock(handledLock_);
  if (!looping_) return;
  const uint64_t ticket = ++commandsPosted_;
  queue_.post(WM_REPLAY_COMMAND, static_cast<uintptr_t>(command), lParam);
  // The wait also ends when looping_ drops, so waiters are released once the loop exits. Example:
  // with 3 posted and 2 handled, the ticket is 4 and the wait ends when the handled count reaches
  // 4.
  handledChanged_.wait(lock, [&] { return commandsHandled_ >= ticket || !looping_; });
}

void CReplayThread::join() {
  if (thread_.joinable()) thread_.join();
}

std::shared_ptr<ReplayPipeline> CReplayThread::pipeline() const {
  std::lock_guard<std::mutex> guard(pipelineLock_);
  return pipeline_;
}

void CReplayThread::notifyMainThread(void*, uint32_t number, uintptr_t wParam, intptr_t lParam) {
  mainThreadQueue().post(number, wParam, lParam);
}

// Every message taken raises the handled count, whatever its number. The notify comes after the
// lock is released.
void CReplayThread::takeCommand(const Message& message) {
  if (message.number == WM_REPLAY_COMMAND)
    handleCommand(static_cast<ReplayCommand>(message.wParam), message.lParam);
  {
    std::lock_guard<std::mutex> guard(handledLock_);
    ++commandsHandled_;
  }
  handledChanged_.notify_all();
}

void CReplayThread::threadMain() {
  while (!quit_) {
    Message message;
    // A fresh copy each turn keeps the pipeline alive for this turn even if a command closes it.
    std::shared_ptr<ReplayPipeline> graph = pipeline();
    if (graph && graph->streaming()) {
      // Playing: frames go out when due; commands are taken in between.
      const auto due = graph->nextDue();
      const auto now = std::chrono::steady_clock::now();
      bool got = false;
      // A waiting command goes before an overdue frame. A frame is streamed only when the queue is
      // empty, so commands are never starved during playback.
      if (due <= now) {
        got = queue_.tryTake(message);
        if (!got) graph->streamOne();
      } else {
        // Sleeps until a command arrives or the next frame is due, whichever comes first.
        got = queue_.takeUntil(message, due);
      }
      if (got) takeCommand(message);
      continue;
    }
    // Without a streaming graph the thread blocks until a command arrives.
    takeCommand(queue_.take());
  }
  // Clearing looping_ and notifying releases every postAndWait still waiting, and makes later
  // calls return at once.
  quitFlag_ = 1;
  {
    std::lock_guard<std::mutex> guard(handledLock_);
    looping_ = false;
  }
  handledChanged_.notify_all();
}

void CReplayThread::fieldSelectFromSettings() {
  // Only fieldOrderBbf == 1 selects field 1; any other value selects 0.
  controlBlock.fieldSelect = fieldOrderBbf.load() == 1 ? 1 : 0;
}

// Frame duration in 100 ns units, which is why positions divide by 10000 to give milliseconds.
// Example: 25 fps gives 400000, and 0 or a negative rate falls back to 29.97, about 333667.
double CReplayThread::frameTime() const {
  const double fps = controlBlock.framesPerSecond > 0 ? controlBlock.framesPerSecond : 29.97;
  return 1e7 / fps;
}

void CReplayThread::handleCommand(ReplayCommand command, intptr_t lParam) {
  switch (command) {
    case ReplayCommand::Close:
      controlBlock.deinterlace = 0;
      fieldSelectFromSettings();
      controlBlock.rangeMode = 0;
      frameStepping_ = false;
      closeGraph();
      break;
    case ReplayCommand::PlayFromStart: {
      frameStepping_ = false;
      controlBlock.deinterlace = 0;
      fieldSelectFromSettings();
      // A graph that is playing, paused or stepping is stopped first, so play() sees Stopped and
      // rewinds to 0.
      const ReplayState now = state_;
      if (now == ReplayState::Running || now == ReplayState::Paused ||
          now == ReplayState::Stepping) {
        if (auto graph = pipeline()) graph->stop();
        state_ = ReplayState::Stopped;
      }
      play();
      break;
    }
    case ReplayCommand::Pause: {
      controlBlock.deinterlace = 0;
      frameStepping_ = false;
      auto graph = pipeline();
      if (!graph) break;  // nothing to pause: the state stays Closed
      state_ = ReplayState::Paused;
      graph->pause();
      videoWindowShown_ = false;
      if (viewActive()) {
        // Positions are in 100 ns units; dividing by 10000 gives the slider's milliseconds.
        if (viewHooks.setSliderPosition) viewHooks.setSliderPosition(graph->position() / 10000);
        if (viewHooks.redrawFromSnapshot) viewHooks.redrawFromSnapshot();
      }
      break;
    }
    case ReplayCommand::Resume:
      controlBlock.deinterlace = 0;
      frameStepping_ = false;
      resume();
      break;
    case ReplayCommand::StepForward:
      controlBlock.deinterlace = 0;
      step(true);
      break;
    case ReplayCommand::StepBack:
      controlBlock.deinterlace = 0;
      step(false);
      break;
    case ReplayCommand::NextFrame:
    case ReplayCommand::NextFrameAlt:
      nextFrame();
      break;
    case ReplayCommand::SeekTo:
      seekTo(lParam);
      break;
    case ReplayCommand::Quit:
      controlBlock.deinterlace = 0;
      closeGraph();
      // quit_ is set after the graph is closed, so the loop ends with nothing left streaming.
      quit_ = true;
      break;
  }
}

bool CReplayThread::buildGraph() {
  // A graph left over (the View page closed the replay for its still image)
  // goes first. Once stopped it passes no frame on, so nothing of it is left
  // to wait for.
  if (pipeline()) closeGraph();
  const bool stepping = frameStepping_;
  // Frame stepping takes precedence over range mode, and View is the fallback.
  const ReplayPipeline::Mode mode = stepping                 ? ReplayPipeline::Mode::FrameStepping
                                    : controlBlock.rangeMode ? ReplayPipeline::Mode::Range
                                                             : ReplayPipeline::Mode::View;
  auto graph = std::make_shared<ReplayPipeline>(
      mode, controlBlock, [] { mainThreadQueue().post(WM_GRAPH_EVENT); }, &snapshotLock_);
  // Every failure below calls closeGraph, which sets the state to Closed and frees any snapshot.
  // The new graph is held only locally until the end, so it is dropped on return.
  const bool wmv = controlBlock.videoKind == 'w';

  // Source and decoder.
  const ClipDecoder::OpenResult opened = replayPath.size() > kMaxReplayPath
                                             ? ClipDecoder::OpenResult::CannotOpen
                                             : graph->addSource(replayPath);
  if (opened == ClipDecoder::OpenResult::CannotOpen) {
    if (wmv) {
      ShowMessage("KE054: Failed to Load %s", replayPath.c_str());
    } else {
      ShowMessage("KE059: Failed to connect AVI file source");
    }
    closeGraph();
    return false;
  }
  if (opened == ClipDecoder::OpenResult::FrameTooLarge) {
    const ClipInfo& info = graph->info();
    ShowMessage("Frame size %dx%d of %s is larger than the largest supported, %dx%d", info.width,
                info.height, replayPath.c_str(), kMaxFrameWidth, kMaxFrameHeight);
    closeGraph();
    return false;
  }
  if (opened != ClipDecoder::OpenResult::Opened) {
    // No video stream, or none that decodes.
    ShowMessage(wmv ? "KE058: Failed to connect WMV Dcoder "
                    : "KE059: Failed to connect AVI file source");
    closeGraph();
    return false;
  }

  // The filter.
  const ReplayFilterApi& api = replayFilterApi();
  if (!api.create) {
    ShowMessage(
        "KM019: Cannot Find KV2F \n Please run as administrator (the first time only) and try "
        "again");
    closeGraph();
    return false;
  }
  if (!graph->addFilter(api)) {
    ShowMessage("KE060: Cannot add KV2Filter to graph");
    closeGraph();
    return false;
  }
  if (!api.setControlBlock || !api.receive || !api.setMediaType || !api.checkMediaType) {
    ShowMessage("KE061: Cannot Find IKV2F interface");
    closeGraph();
    return false;
  }
  int32_t version = 0;
  int32_t second = 0;
  // version and second are outputs. A call that fails and a version other than KV2F_VERSION get
  // the same message.
  if (!graph->setControlBlock(version, second) || version != KV2F_VERSION) {
    ShowMessage("KM023: KV2F.ax varsion invalid. Please re-install");
    closeGraph();
    return false;
  }
  // A connection the filter refuses shows later as a pipeline that delivers
  // nothing, as a graph that renders nothing would.
  graph->connect();

  // The tail.
  if (mode == ReplayPipeline::Mode::Range) {
    const std::string temporary = clipDirectory + "/" + kTrimTemporaryName;
    if (!graph->attachFileWriter(temporary)) {
      ShowMessage("cannot assign file writer\n%s", clipDirectory.c_str());
      closeGraph();
      return false;
    }
  } else {
    // Only the non-range modes get the notify callback and a snapshot. In range mode, frames go to
    // the file writer.
    controlBlock.notify = &CReplayThread::notifyMainThread;
    controlBlock.notifyContext = this;
    bool allocated = false;
    {
      std::lock_guard<std::mutex> guard(snapshotLock_);
      // nothrow lets a failed allocation be reported instead of thrown. The buffer is one byte
      // larger than snapshotBytes and is set under snapshotLock_, so the filter and withSnapshot
      // never see it half set.
      snapshot_.reset(new (std::nothrow)
                          uint8_t[static_cast<size_t>(controlBlock.snapshotBytes) + 1]);
      controlBlock.snapshot = snapshot_.get();
      allocated = snapshot_ != nullptr;
    }
    if (!allocated) {
      ShowMessage("Insufficient memory available for Replay SnapShot");
      closeGraph();
      return false;
    }
  }
  {
    // The graph is published only after every step has succeeded, so pipeline() never returns a
    // half-built graph.
    std::lock_guard<std::mutex> guard(pipelineLock_);
    pipeline_ = graph;
  }
  clipDuration_ = graph->duration();
  if (viewHooks.viewExists && viewHooks.viewExists() && viewHooks.setSliderRange)
    viewHooks.setSliderRange(clipDuration_ / 10000);
  currentPosition_ = 0;
  return true;
}

void CReplayThread::closeGraph() {
  std::shared_ptr<ReplayPipeline> graph;
  {
    std::lock_guard<std::mutex> guard(pipelineLock_);
    // After the swap, pipeline() returns null. Stopping happens outside the lock, and callers that
    // still hold the shared_ptr keep the object alive.
    graph.swap(pipeline_);
  }
  if (graph) graph->stop();
  graph.reset();
  {
    // The snapshot is freed after the stop, under the lock the filter and withSnapshot use.
    std::lock_guard<std::mutex> guard(snapshotLock_);
    controlBlock.snapshot = nullptr;
    snapshot_.reset();
  }
  videoWindowShown_ = false;
  {
    std::lock_guard<std::mutex> guard(consumerLock_);
    // Only onFrame is cleared; onFramesEnded is kept, which is why framesEnded can still report
    // the end.
    consumer_.onFrame = nullptr;
  }
  state_ = ReplayState::Closed;
}

// Builds a graph if none exists, then pauses. A Stopped graph rewinds to 0 unless keepPosition is
// set. delivered reports whether the pause brought a frame. It returns false without a graph or
// without a selected clip.
bool CReplayThread::pauseRoutine(bool keepPosition, bool* delivered) {
  if (delivered) *delivered = false;
  if (state_ == ReplayState::Closed && !buildGraph()) return false;
  if (currentClip < 0) return false;
  auto graph = pipeline();
  if (!graph) return false;
  if (!keepPosition && state_ == ReplayState::Stopped) graph->seek(0);
  state_ = ReplayState::Paused;
  const bool shown = graph->pause();
  if (delivered) *delivered = shown;
  videoWindowShown_ = false;
  return true;
}

void CReplayThread::play() {
  if (state_ == ReplayState::Closed && !buildGraph()) return;
  if (currentClip < 0) return;
  auto graph = pipeline();
  if (!graph) return;
  // From Stopped the position goes back to 0; from Paused, play continues where it stands.
  if (state_ == ReplayState::Stopped) {
    currentPosition_ = 0;
    graph->seek(0);
  }
  state_ = ReplayState::Running;
  videoWindowShown_ = true;
  graph->run();
}

void CReplayThread::resume() {
  const ReplayState previous = state_;
  // The state is set to Running before the build. If the build fails, closeGraph resets it to
  // Closed.
  state_ = ReplayState::Running;
  if (previous == ReplayState::Closed && !buildGraph()) return;
  if (currentClip < 0) return;
  auto graph = pipeline();
  if (!graph) return;
  if (previous != ReplayState::Paused) {
    // Seeking to where it stands drops a step still on its way.
    graph->seek(graph->position());
    graph->pause();
  }
  videoWindowShown_ = true;
  graph->run();
}

void CReplayThread::step(bool forward) {
  int64_t p = 0;
  if (forward) {
    // Forward stepping from Stopped starts again at 0; stepping back keeps the position.
    if (!pauseRoutine(false)) return;
    p = pipeline()->position();
  } else {
    if (!pauseRoutine(true)) return;
    auto graph = pipeline();
    graph->pause();
    p = graph->position();
    currentPosition_ = p;
  }
  const double frame = frameTime();
  // Example at 30 fps: frame is about 333333, so from p = 1000000 a forward step targets 1333333.
  double target = forward ? p + frame : p - frame;
  if (controlBlock.deinterlaceStepping) {
    // Walk through the fields: a step that keeps the position shows the same
    // frame again with the other field rebuilt.
    controlBlock.deinterlace = 1;
    const int b = fieldOrderBbf.load();
    if (forward) {
      // Example with fieldOrderBbf 0: from fieldSelect 0, a forward step stays at p and selects
      // field 1. The next step moves to p + frame and selects field 0. It takes two steps per
      // frame.
      if (controlBlock.fieldSelect != 0) {
        target = b == 0 ? p + frame : p;
        controlBlock.fieldSelect = 0;
      } else {
        target = b == 1 ? p + frame : p;
        controlBlock.fieldSelect = 1;
      }
    } else {
      if (controlBlock.fieldSelect != 0) {
        target = b == 1 ? p - frame : p;
        controlBlock.fieldSelect = 0;
      } else {
        target = b == 0 ? p - frame : p;
        controlBlock.fieldSelect = 1;
      }
    }
  }
  // The conversion truncates toward zero.
  const int64_t position = static_cast<int64_t>(target);
  currentPosition_ = position;
  state_ = ReplayState::Stepping;
  pipeline()->seek(position);
}

void CReplayThread::seekTo(intptr_t milliseconds) {
  controlBlock.deinterlace = 0;
  if (state_ != ReplayState::Paused && !pauseRoutine(false)) return;
  auto graph = pipeline();
  if (!graph) return;
  const int64_t target = static_cast<int64_t>(milliseconds) * 10000;
  if (controlBlock.deinterlaceStepping) {
    controlBlock.deinterlace = 1;
    const double fps = controlBlock.framesPerSecond > 0 ? controlBlock.framesPerSecond : 29.97;
    // 5e6 / fps is half a frame in 100 ns units. Example at 30 fps and 60 ms: target 600000 gives
    // halfFrames 3, which is odd. With fieldOrderBbf 0 that selects field 1, and an even count
    // selects field 0.
    const int64_t halfFrames = static_cast<int64_t>(target / (5e6 / fps));
    const int b = fieldOrderBbf.load();
    const bool odd = (halfFrames % 2) != 0;
    controlBlock.fieldSelect = odd && (b == 0 || (b == 1 && halfFrames > 0)) ? 1 : 0;
  }
  currentPosition_ = target;
  state_ = ReplayState::Stepping;
  graph->seek(target);
}

void CReplayThread::nextFrame() {
  frameStepping_ = true;
  RunControl& run = runControl();
  // Frames are handed out only while no stop is requested and the consumer's window still has
  // frames.
  if (!run.stopRequested && consumerFrame <= consumerLastFrame) {
    controlBlock.deinterlace = 0;
    bool delivered = false;
    if (pauseRoutine(false, &delivered)) {
      auto graph = pipeline();
      const int64_t before = graph->position();
      if (delivered) {
        // The first pause of a new graph (or after a stop) brought this
        // command's frame: every frame reaches the consumer once.
        currentPosition_ = before;
        state_ = ReplayState::Stepping;
        return;
      }
      // The step is based on the stored position, not the pipeline's. The position is read back
      // afterwards, because the seek can land elsewhere.
      const int64_t target = static_cast<int64_t>(currentPosition_.load() + frameTime());
      graph->seek(target);
      currentPosition_ = graph->position();
      // Stepping ends unless the position moved forward and is still before the clip's end. A seek
      // that does not move reaches framesEnded.
      if (!run.stopRequested && currentPosition_ > before && currentPosition_ < clipDuration_) {
        state_ = ReplayState::Stepping;
        return;
      }
    }
  } else if (pipeline()) {
    pauseRoutine(false);
  }
  framesEnded();
}

void CReplayThread::framesEnded() {
  // The callback is copied under the lock and called outside it. It can then set or clear the
  // consumer without taking consumerLock_ twice.
  std::function<void()> ended;
  {
    std::lock_guard<std::mutex> guard(consumerLock_);
    ended = consumer_.onFramesEnded;
  }
  if (ended) ended();
  mainThreadQueue().post(WM_FRAMES_ENDED);
}

// read runs with snapshotLock_ held, so it must not call back into anything that takes that lock.
void CReplayThread::withSnapshot(const std::function<void(const ReplayControlBlock& block)>& read) {
  std::lock_guard<std::mutex> guard(snapshotLock_);
  read(controlBlock);
}

void CReplayThread::setFrameConsumer(FrameConsumer consumer) {
  std::lock_guard<std::mutex> guard(consumerLock_);
  consumer_ = std::move(consumer);
}

void CReplayThread::clearFrameConsumer() {
  std::lock_guard<std::mutex> guard(consumerLock_);
  consumer_ = FrameConsumer{};
}

// Runs on the main thread. The position is taken from the pipeline before the consumer or the view
// sees the frame.
void CReplayThread::handleFrameReady() {
  if (auto graph = pipeline()) {
    currentPosition_ = graph->position();
    if (viewHooks.setSliderPosition) viewHooks.setSliderPosition(currentPosition_ / 10000);
  }
  std::function<void()> onFrame;
  {
    std::lock_guard<std::mutex> guard(consumerLock_);
    onFrame = consumer_.onFrame;
  }
  // A frame consumer takes precedence; otherwise the view redraws itself, and only when it exists
  // and is active.
  if (onFrame) {
    onFrame();
  } else if (viewHooks.viewExists && viewHooks.viewExists() && viewActive() &&
             viewHooks.redrawFromSnapshot) {
    viewHooks.redrawFromSnapshot();
  }
}

void CReplayThread::handleGraphEvent() {
  auto graph = pipeline();
  if (!graph) return;
  PipelineEvent event;
  // Drains all queued events, except that an abort stops the graph and leaves any remaining events
  // unread.
  while (graph->takeEvent(event)) {
    if (event.code == kEventComplete) {
      graph->stop();
      state_ = ReplayState::Stopped;
      // A finished range run switches range mode back off through storeBlockField, then closes the
      // progress window if it is open.
      if (controlBlock.rangeMode) {
        storeBlockField(controlBlock.rangeMode, 0);
        if (runControl().progressOpen) mainThreadQueue().post(WM_CLOSE_PROGRESS);
      } else {
        if (viewHooks.setPlayButtonText) viewHooks.setPlayButtonText(">");
        if (viewHooks.setSliderPosition) viewHooks.setSliderPosition(graph->position() / 10000);
        videoWindowShown_ = false;
        if (viewActive() && viewHooks.redrawFromSnapshot) viewHooks.redrawFromSnapshot();
      }
    } else if (event.code == kEventErrorAbort) {
      ShowMessage("KE064: Playback error (EC_ERRORABORT - 0x%08lx). Aborting...\r\n",
                  static_cast<unsigned long>(event.param));
      graph->stop();
      break;
    }
  }
}

// The handlers capture this, so removeMessageHandlers has to run before the object goes away.
void CReplayThread::installMessageHandlers() {
  setMessageHandler(WM_GRAPH_EVENT, [this](const Message&) { handleGraphEvent(); });
  setMessageHandler(WM_FRAME_READY, [this](const Message&) { handleFrameReady(); });
}

void CReplayThread::removeMessageHandlers() {
  clearMessageHandler(WM_GRAPH_EVENT);
  clearMessageHandler(WM_FRAME_READY);
}

void CReplayThread::chooseReplayPath(bool clipFileItself) {
  if (cacheDirectory.empty() || clipFileItself) {
    replayPath = clipVideoPath;
    return;
  }
  // Copies go only where the program may clean them up again: never into a
  // directory that holds clips, which then replays the clip from its place.
  // (A missing directory fails at the copy, as any copy that cannot be made.)
  namespace fs = std::filesystem;
  std::error_code dirError;
  // The marker is checked only before the first copy; once cacheCopyPath is set, later calls reuse
  // it. A refusal is shown once per directory and falls back to the clip file.
  if (cacheCopyPath.empty() && fs::is_directory(cacheDirectory, dirError)) {
    const std::string name = fs::path(clipVideoPath).filename().string();
    std::error_code sizeError;
    const std::uintmax_t bytes = fs::file_size(clipVideoPath, sizeError);
    std::string why;
    if (claimReplayCache(cacheDirectory, &why) &&
        !recordReplayCacheCopy(cacheDirectory, name, sizeError ? 0 : bytes))
      why = "the copy " + name +
            " cannot be listed in its marker (a file of that name is there, "
            "or the marker cannot be written)";
    if (!why.empty()) {
      if (refusedCacheDirectory != cacheDirectory)
        ShowMessage("The cache directory %s is not used as a cache: %s", cacheDirectory.c_str(),
                    why.c_str());
      refusedCacheDirectory = cacheDirectory;
      replayPath = clipVideoPath;
      return;
    }
  }
  if (cacheCopyPath.empty()) {
    cacheCopyPath = cacheDirectory + "/" + fs::path(clipVideoPath).filename().string();
    // Copied under a temporary name first, so that a failed copy leaves no
    // half file to replay later.
    const std::string partial = cacheCopyPath + ".part";
    std::error_code error;
    fs::copy_file(clipVideoPath, partial, fs::copy_options::overwrite_existing, error);
    // The copy is renamed only if it succeeded, and the partial file is removed on any error.
    if (!error) fs::rename(partial, cacheCopyPath, error);
    if (error) {
      fs::remove(partial, error);
      ShowMessage("Cache copy failed\n %s\n %s", cacheCopyPath.c_str(), clipVideoPath.c_str());
    }
  }
  replayPath = cacheCopyPath;
}

void CReplayThread::useClipVideo(const ClipVideo& video) {
  clipVideoPath = video.videoPath;
  clipDirectory = video.directory;
  controlBlock.videoKind = static_cast<uint8_t>(video.videoKind);
  // A clip without video clears replayPath; the cache copy is left alone.
  if (video.videoKind == 0) replayPath.clear();
}

void CReplayThread::dropCacheCopy() {
  if (cacheCopyPath.empty()) return;
  // Only a copy the cache lists goes; whatever else is under its name stays.
  const std::filesystem::path copy(cacheCopyPath);
  // The removal is left to the cache code, by directory and file name. The path is forgotten
  // either way.
  removeReplayCacheCopy(copy.parent_path().string(), copy.filename().string());
  cacheCopyPath.clear();
}

}  // namespace kv2
