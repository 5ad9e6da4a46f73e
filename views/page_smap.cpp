/*
 * Runs the View page: overlay check boxes bound to settings, replay buttons and a slider that post
 * commands to the shared replay thread, and a picture widget that shows display_. The constructor
 * installs hooks that the replay thread calls, and each hook moves its work onto the page's thread
 * through onGuiThread; the destructor closes an open replay before it clears them. redrawView
 * composes the still image or the paused frame with its overlays, while redrawFromSnapshot copies
 * the bare frame during play. busy_ is set while onSetActive loads the boxes from the settings, so
 * their toggled handlers change nothing. Mouse moves read out the pixel, left clicks set a
 * requested point, toggle play or record a click, and right clicks cancel the request or drop the
 * last click.
 */
#include "views/page_smap.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QSlider>
#include <QThread>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "analysis/classification_ops.h"
#include "astro/calibration/bmp_file.h"
#include "astro/calibration/picture_file.h"
#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "platform/message_queue.h"
#include "reports/click_log.h"
#include "reports/export_common.h"
#include "ui/control_id.h"
#include "ui/kd_edit.h"
#include "ui/layout_scale.h"
#include "ui/navigation.h"
#include "video/replay_thread.h"
#include "views/view_compose.h"
#include "views/view_picture.h"

namespace kv2 {

namespace {

// Where the picture starts, in layout units.
constexpr int kPictureLeft = 2;
// The first four rows start at y 2, 16, 30 and 44, and the pixel and distance texts sit at 57 and
// 84; the distance text ends at 93 (84 plus its height 9), just above the picture.
constexpr int kPictureTop = 95;
// Quality passed to writeJpeg24 when writePicture saves a .jpg.
constexpr int kJpegQuality = 90;

AppState& st() { return appState(); }

}  // namespace

CPageSmap::CPageSmap(QWidget* parent)
    : CKPage(PageId::View, kDialogId, "View", "CPageSmap", parent) {
  // The controls are built first because the hooks call setSliderRange and setPlayText, which use
  // slider_ and playButton_.
  buildControls();
  installReplayHooks();
}

// The hooks capture this, so they are removed before the page goes away.
CPageSmap::~CPageSmap() { removeReplayHooks(); }

void CPageSmap::buildControls() {
  Settings& settings = st().settings;
  // With a setting pointer, a toggle writes 0 or 1 into it through toggleSetting, which also
  // redraws. With null, the caller connects its own handler.
  auto check = [this](const char* text, int id, int x, int y, int width, int32_t* setting) {
    auto* box = new QCheckBox(text, this);
    setControlId(box, id);
    placeInLayoutUnits(box, x, y, width, 12);
    if (setting)
      connect(box, &QCheckBox::toggled, this,
              [this, setting](bool on) { toggleSetting(setting, on); });
    return box;
  };
  auto button = [this](const char* text, int id, int x, int y, int width) {
    auto* made = new QPushButton(text, this);
    setControlId(made, id);
    placeInLayoutUnits(made, x, y, width, 12);
    return made;
  };

  // Four rows of controls over the picture: overlays, replay, recording and
  // navigation, the slider.
  check("HitM", kHitMarkId, 2, 2, 30, &settings.v_hmark);
  check("AreaM", kAreaMaskId, 33, 2, 34, &settings.v_amask);
  check("SclM", kScintillationMaskId, 68, 2, 30, &settings.v_smask);
  check("Az", kAzElId, 99, 2, 22, &settings.v_azev);
  check("Ra", kRaDecId, 122, 2, 22, &settings.v_radc);
  check("S", kStarsId, 145, 2, 18, &settings.v_star);
  dispmagDef_ = {kKdFloat, &settings.dispmag, 0.1, -5, 11, kKdClamp,  -1, nullptr,
                 0,        nullptr,           164, 2,  26, kDispmagId};
  dispmagField_ = new CKDEditGroup(&dispmagDef_, 1, kDispmagId, this);
  // A new dispmag redraws only when the star overlay is on and no activation is under way.
  connect(dispmagField_, &CKDEditGroup::valueChanged, this, [this](int) {
    if (!busy_ && st().settings.v_star) redrawView();
  });

  connect(button("||<", kStepBackId, 2, 16, 20), &QPushButton::clicked, this,
          [this] { stepBack(); });
  connect(button("|>", kPlayFromStartId, 23, 16, 20), &QPushButton::clicked, this,
          [this] { playFromStart(); });
  connect(button(">||", kStepForwardId, 44, 16, 20), &QPushButton::clicked, this,
          [this] { stepForward(); });
  playButton_ = button(">", kPlayId, 65, 16, 20);
  connect(playButton_, &QPushButton::clicked, this, [this] { playPause(); });
  connect(button("|| H", kHeadId, 86, 16, 22), &QPushButton::clicked, this, [this] { seekHead(); });
  connect(button("Still", kStillId, 109, 16, 24), &QPushButton::clicked, this,
          [this] { showStill(); });
  connect(button("x1", kOneToOneId, 140, 16, 16), &QPushButton::clicked, this,
          [this] { showOneToOne(); });
  connect(button("save", kSaveId, 157, 16, 26), &QPushButton::clicked, this,
          [this] { savePicture(); });

  // This box gets no setting pointer: its handler also copies the value into an existing replay's
  // control block.
  QCheckBox* fields = check("D.I.stepping", kFieldSteppingId, 2, 30, 58, nullptr);
  connect(fields, &QCheckBox::toggled, this, [this](bool on) {
    if (busy_) return;
    st().settings.deinterace = on ? 1 : 0;
    if (CReplayThread* replay = st().replayThread)
      replay->controlBlock.deinterlaceStepping = st().settings.deinterace;
  });
  saveClick_ = check("save click", kSaveClickId, 62, 30, 48, nullptr);
  // Click recording is page state and not a setting. It feeds viewSwitchesFrom, so the view is
  // recomposed, and onSetActive turns it off again.
  connect(saveClick_, &QCheckBox::toggled, this, [this](bool on) {
    if (busy_) return;
    clickRecording_ = on;
    redrawView();
  });
  addNavigationButtons(this, 133, 30);

  slider_ = new QSlider(Qt::Horizontal, this);
  setControlId(slider_, kSliderId);
  placeInLayoutUnits(slider_, 2, 44, 140, 12);
  // The range stays 0..0 until the replay thread reports a length through its setSliderRange hook.
  slider_->setRange(0, 0);
  // Every move the user makes (drag, click, keys) seeks; moves made by the
  // replay do not come through here.
  connect(slider_, &QSlider::actionTriggered, this,
          [this](int) { seekTo(slider_->sliderPosition()); });
  frameText_ = new QLabel(this);
  setControlId(frameText_, kFrameTextId);
  placeInLayoutUnits(frameText_, 146, 45, 44, 10);

  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  pixelText_ = new QLabel(this);
  setControlId(pixelText_, kPixelTextId);
  pixelText_->setFont(fixed);
  pixelText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  placeInLayoutUnits(pixelText_, 2, 57, 190, 27);
  distanceText_ = new QLabel(this);
  setControlId(distanceText_, kDistanceTextId);
  distanceText_->setFont(fixed);
  placeInLayoutUnits(distanceText_, 2, 84, 190, 9);

  picture_ = new ViewPicture(this);
  setControlId(picture_, kPictureId);
  picture_->setImage(&display_);
  picture_->onMouseMove = [this](int x, int y) { pointAt(x, y); };
  picture_->onLeftClick = [this](int x, int y) { leftClickAt(x, y); };
  picture_->onRightClick = [this](int x, int y) { rightClickAt(x, y); };
  // Composes the still image once, so that display_ has a size before placePicture fits the widget
  // to it.
  composeView(st(), nullptr, 0, 0, viewSwitchesFrom(settings, false), &display_);
  placePicture();
}

// ---- the replay thread's side ----

void CPageSmap::onGuiThread(std::function<void()> f) {
  // On the page's thread f runs at once. From the replay thread it is queued and runs later in the
  // event loop, so widgets are touched only on their own thread.
  if (QThread::currentThread() == thread())
    f();
  else
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void CPageSmap::installReplayHooks() {
  CReplayThread* replay = st().replayThread;
  if (!replay) return;
  ReplayViewHooks& hooks = replay->viewHooks;
  hooks.viewExists = [] { return true; };
  // shown_ is atomic because this hook runs on the replay thread.
  hooks.viewActive = [this] { return shown_.load(); };
  hooks.setSliderRange = [this](int64_t ms) { onGuiThread([this, ms] { setSliderRange(ms); }); };
  hooks.setSliderPosition = [this](int64_t ms) {
    onGuiThread([this, ms] { setSliderPosition(ms); });
  };
  hooks.redrawFromSnapshot = [this] { onGuiThread([this] { redrawFromSnapshot(); }); };
  hooks.setPlayButtonText = [this](const char* text) {
    // The text is copied into the lambda because the queued call may run after the caller's
    // pointer is gone.
    onGuiThread([this, copy = std::string(text)] { setPlayText(copy.c_str()); });
  };
  // Records which replay got the hooks, so removal leaves a newer replay thread's hooks alone.
  hooked_ = replay;
}

void CPageSmap::removeReplayHooks() {
  CReplayThread* replay = hooked_;
  // Does nothing if the hooks were never installed or the app's replay thread has since changed.
  if (!replay || st().replayThread != replay) return;
  // Once the replay has closed its graph it calls no hook until the next
  // command, so the hooks can go.
  if (replay->state() != ReplayState::Closed) replay->postAndWait(ReplayCommand::Close);
  replay->viewHooks = ReplayViewHooks{};
  hooked_ = nullptr;
}

void CPageSmap::redrawFromSnapshot() {
  CReplayThread* replay = st().replayThread;
  ++snapshotRedraws_;
  drawnFrame_ = shownFrame();
  // While running, only the raw frame is copied, inside withSnapshot. redrawView returns early in
  // this state, which is why this case is handled here.
  if (replay && replay->state() == ReplayState::Running) {
    // Playing: the bare frame, as it comes.
    replay->withSnapshot([this](const ReplayControlBlock& block) {
      if (block.snapshot) copyFrame(block.snapshot, block.width, block.height, &display_);
    });
    showFrameText();
    if (shown_) picture_->update();
    return;
  }
  // Paused, stepped or closed: the full picture with its overlays.
  redrawView();
}

void CPageSmap::setPlayText(const char* text) { playButton_->setText(QString::fromUtf8(text)); }

void CPageSmap::setSliderRange(int64_t maxMilliseconds) {
  // QSlider takes int values, so the length is clamped to 0..INT32_MAX. The page step is a
  // twentieth of the range, at least 1: a 60000 ms maximum gives 3000, and a 10 ms maximum gives
  // 1.
  slider_->setRange(0, static_cast<int>(std::clamp<int64_t>(maxMilliseconds, 0, INT32_MAX)));
  slider_->setPageStep(std::max(slider_->maximum() / 20, 1));
}

void CPageSmap::setSliderPosition(int64_t milliseconds) {
  slider_->setValue(static_cast<int>(std::clamp<int64_t>(milliseconds, 0, INT32_MAX)));
  showFrameText();
}

int64_t CPageSmap::shownFrame() const {
  CReplayThread* replay = st().replayThread;
  if (!replay || replay->state() == ReplayState::Closed) return -1;
  const auto graph = replay->pipeline();
  if (!graph || graph->frameTime() <= 0) return -1;
  // Position and frame time use the same units, and the result is truncated: a position of 1000000
  // with a frame time of 400000 gives frame 2.
  return graph->position() / graph->frameTime();
}

void CPageSmap::showFrameText() {
  const int64_t frame = shownFrame();
  // "still" covers both an absent or closed replay and an unknown frame time.
  frameText_->setText(frame < 0 ? QString("still") : QString("frame %1").arg(frame));
}

// ---- drawing ----

void CPageSmap::refresh() {
  CReplayThread* replay = st().replayThread;
  // With no open replay, the button and slider are reset. setValue does not emit actionTriggered,
  // so no seek is posted.
  if (!replay || replay->state() == ReplayState::Closed) {
    setPlayText(">");
    if (slider_->value() != 0) slider_->setValue(0);
  }
  redrawView();
}

void CPageSmap::redrawView() {
  // Also skipped while picture_ is null, that is, before buildControls has created it.
  if (busy_ || !picture_) return;
  AppState& state = st();
  CReplayThread* replay = state.replayThread;
  // While the clip plays each frame is painted as it comes.
  if (replay && replay->state() == ReplayState::Running) return;
  const ViewSwitches switches = viewSwitchesFrom(state.settings, clickRecording_);
  // The old size is kept so the widget is refitted only when the composed image changes size.
  const int wasWidth = display_.header.biWidth, wasHeight = display_.header.biHeight;
  // An open but not running replay (paused or stepped) is composed over its current snapshot.
  if (replay && replay->state() != ReplayState::Closed) {
    replay->withSnapshot([&](const ReplayControlBlock& block) {
      composeView(state, block.snapshot, block.width, block.height, switches, &display_);
    });
  } else {
    composeView(state, nullptr, 0, 0, switches, &display_);
    // -1 marks that the still image was drawn.
    drawnFrame_ = -1;
  }
  if (display_.header.biWidth != wasWidth || display_.header.biHeight != wasHeight) placePicture();
  showFrameText();
  if (shown_) picture_->update();
}

void CPageSmap::placePicture() {
  // fit_ is the displayed size of the picture, which imagePosition and showOneToOne rely on.
  fit_ = placeFittedPicture(*picture_, kPictureLeft, kPictureTop, display_);
}

void CPageSmap::resizeEvent(QResizeEvent* event) {
  CKPage::resizeEvent(event);
  placePicture();
}

void CPageSmap::toggleSetting(int32_t* setting, bool on) {
  if (busy_) return;
  *setting = on ? 1 : 0;
  redrawView();
}

// ---- activation ----

void CPageSmap::onSetActive() {
  // busy_ stays true while the boxes are set, so their toggled handlers return early. The view is
  // redrawn once at the end.
  busy_ = true;
  shown_ = true;
  clickRecording_ = false;
  saveClick_->setChecked(false);
  const Settings& settings = st().settings;
  const std::pair<int, int32_t> boxes[] = {{kFieldSteppingId, settings.deinterace},
                                           {kHitMarkId, settings.v_hmark},
                                           {kAreaMaskId, settings.v_amask},
                                           {kScintillationMaskId, settings.v_smask},
                                           {kAzElId, settings.v_azev},
                                           {kRaDecId, settings.v_radc},
                                           {kStarsId, settings.v_star}};
  for (const auto& [id, value] : boxes) findControl<QCheckBox>(this, id)->setChecked(value != 0);
  dispmagField_->showAll();
  busy_ = false;
  redrawView();
}

// Leaving the page closes an open replay and marks it closed, so the redraw shows the still image.
// shown_ then tells the replay thread the view is hidden.
void CPageSmap::onKillActive() {
  CReplayThread* replay = st().replayThread;
  if (replay && replay->state() != ReplayState::Closed) {
    stopReplay();
    replay->setState(ReplayState::Closed);
    redrawView();
  }
  shown_ = false;
}

// ---- replay controls ----

CReplayThread* CPageSmap::prepareReplay(bool needVideo) {
  AppState& state = st();
  CReplayThread* replay = state.replayThread;
  // Null when there is no replay thread or no current clip, or when a video is needed and the clip
  // has none (videoKind 0).
  if (!replay || state.currentClip < 0) return nullptr;
  if (needVideo && replay->controlBlock.videoKind == 0) return nullptr;
  // These replay settings are rewritten before every command, so changed settings take effect on
  // the next button press.
  replay->controlBlock.rangeMode = 0;
  replay->controlBlock.deinterlaceStepping = state.settings.deinterace;
  replay->fieldOrderBbf = state.settings.p_bbf;
  replay->currentClip = state.currentClip;
  // The replay thread reads the paths while it builds a graph, which a
  // command posted just before may be doing: they are written only when the
  // clip or the cache directory changed, and then no graph is being built
  // (loading a clip waits for the replay to close).
  const bool pathInUse =
      !replay->replayPath.empty() &&
      (replay->replayPath == replay->clipVideoPath || replay->replayPath == replay->cacheCopyPath);
  // A new path is chosen when none is set, when the current one matches neither the clip video nor
  // the cache copy, or when the cache directory setting changed.
  if (!pathInUse || replay->cacheDirectory != state.settings.u_cachedir) {
    replay->cacheDirectory = state.settings.u_cachedir;
    replay->chooseReplayPath();
  }
  return replay;
}

void CPageSmap::playPause() {
  CReplayThread* replay = prepareReplay(true);
  if (!replay) return;
  // The button text shows what the next press does: "||" while playing, ">" otherwise.
  if (replay->state() == ReplayState::Running) {
    replay->post(ReplayCommand::Pause);
    setPlayText(">");
  } else {
    replay->post(ReplayCommand::Resume);
    setPlayText("||");
  }
}

void CPageSmap::playFromStart() {
  CReplayThread* replay = prepareReplay(true);
  if (!replay) return;
  replay->post(ReplayCommand::StepForward);
  replay->post(ReplayCommand::PlayFromStart);
  setPlayText("||");
}

void CPageSmap::stepForward() {
  CReplayThread* replay = prepareReplay(true);
  if (!replay) return;
  replay->post(ReplayCommand::StepForward);
  setPlayText(">");
}

void CPageSmap::stepBack() {
  CReplayThread* replay = prepareReplay(true);
  if (!replay) return;
  replay->post(ReplayCommand::StepBack);
  setPlayText(">");
}

void CPageSmap::seekHead() {
  CReplayThread* replay = prepareReplay(true);
  if (!replay) return;
  AppState& state = st();
  double fps = replay->controlBlock.framesPerSecond;
  // The frame rate falls back from the replay to the clip row, then to the clip defaults. The
  // !(fps > 0) test also catches NaN.
  if (!(fps > 0)) fps = state.clips->GetFloat(state.currentClip, ClipCol::fps);
  if (!(fps > 0)) fps = state.clipDefaults.fps;
  // p_head is a frame count turned into milliseconds: 50 at 25 fps seeks to 2000 ms.
  replay->post(ReplayCommand::SeekTo,
               static_cast<intptr_t>(std::trunc(state.settings.p_head * 1000.0 / fps)));
  setPlayText(">");
}

void CPageSmap::seekTo(int64_t milliseconds) {
  // A clip without a video has nothing to seek in.
  CReplayThread* replay = prepareReplay(true);
  if (!replay) return;
  replay->post(ReplayCommand::SeekTo, static_cast<intptr_t>(milliseconds));
}

void CPageSmap::showFrame(int64_t frame) {
  CReplayThread* replay = prepareReplay(true);
  // Negative frames are ignored.
  if (!replay || frame < 0) return;
  // The frame time is known once the graph is built.
  if (!replay->pipeline()) {
    // Without a graph the frame time is unknown, so one is built by a blocking seek to the start.
    replay->postAndWait(ReplayCommand::SeekTo, 0);
    // The first frame is handled now, so that the one asked for is the
    // next to arrive.
    drainMainThreadQueue();
  }
  const auto graph = replay->pipeline();
  if (!graph) return;
  // The first millisecond at or after the frame's start lies within the
  // frame (frames last longer than a millisecond).
  const int64_t start = frame * graph->frameTime();
  // Rounds the frame start up to whole milliseconds (ten thousand units each): frame 1 with a
  // frame time of 333667 gives (333667 + 9999) / 10000 = 34 ms, which lies inside that frame.
  replay->post(ReplayCommand::SeekTo, static_cast<intptr_t>((start + 9999) / 10000));
  setPlayText(">");
}

void CPageSmap::stopReplay() {
  CReplayThread* replay = st().replayThread;
  if (!replay) return;
  if (replay->state() != ReplayState::Closed) {
    replay->postAndWait(ReplayCommand::Close);
    setPlayText(">");
  }
  // The slider returns to 0 even if the replay was already closed.
  slider_->setValue(0);
}

void CPageSmap::showStill() {
  stopReplay();
  // The closed state is set again so that redrawView takes its still-image branch.
  if (CReplayThread* replay = st().replayThread) replay->setState(ReplayState::Closed);
  redrawView();
}

// ---- the mouse ----

bool CPageSmap::imagePosition(int x, int y, ImagePosition* at) const {
  const int w = display_.header.biWidth, h = display_.header.biHeight;
  // Points outside the fitted picture, or any point over an empty image, give false. The limits
  // exclude width and height themselves.
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x >= fit_.width || y >= fit_.height) return false;
  *at = imagePositionAt(fit_, w, h, x, y);
  return true;
}

void CPageSmap::pointAt(int x, int y) {
  ImagePosition at;
  if (!imagePosition(x, y, &at)) return;
  AppState& state = st();
  const PixelReadout r = readPixel(state, display_, at);
  pixelText_->setText(QString::fromStdString(pixelText(r)));
  // While a point request is pending, the prompt replaces the distance readout.
  distanceText_->setText(pointRequest_
                             ? QString("Pos%1 SETTING click!").arg(pointRequest_)
                             : QString::fromStdString(distanceText(r, state.settings.a_km1)));
}

void CPageSmap::leftClickAt(int x, int y) {
  ImagePosition at;
  if (!imagePosition(x, y, &at)) return;
  AppState& state = st();
  if (pointRequest_) {
    setPointFromPixel(state, pointRequest_, at.x, at.y);
    // The cross is drawn straight into display_ and lasts until the next recompose.
    drawClickCross(&display_, at.x, at.y, 5);
    distanceText_->setText("Done");
    pointRequest_ = 0;
    picture_->update();
    return;
  }
  // With click recording off, a left click works as the play/pause button.
  if (!clickRecording_) {
    playPause();
    return;
  }
  if (state.currentClip < 0) return;
  // At most kMaxClicks clicks are kept per clip.
  if (state.clicks.size() >= static_cast<size_t>(kMaxClicks)) {
    ShowMessage("Too many clicks");
    return;
  }
  const PixelReadout r = readPixel(state, display_, at);
  ClickRecord click;
  click.x = static_cast<float>(at.ix);
  click.y = static_cast<float>(at.iy);
  click.ra = static_cast<float>(r.ra);
  click.dec = static_cast<float>(r.dec);
  click.az = static_cast<float>(r.az);
  click.ev = static_cast<float>(r.ev);
  state.clicks.push_back(click);
  // The log is rewritten after every added click.
  WriteClickLog(state);
  redrawView();
}

void CPageSmap::rightClickAt(int, int) {
  AppState& state = st();
  // A right click first cancels a pending point request. Only without one does it drop the last
  // click.
  if (pointRequest_) {
    pointRequest_ = 0;
    distanceText_->clear();
  } else if (!state.clicks.empty()) {
    state.clicks.pop_back();
    // The log keeps what the page shows, so the dropped click does not come
    // back with the clip.
    WriteClickLog(state);
  }
  redrawView();
}

void CPageSmap::requestPoint(int which) {
  // Only 1 and 2 are accepted; any other value cancels the request.
  pointRequest_ = which == 1 || which == 2 ? which : 0;
  distanceText_->setText(pointRequest_ ? QString("Pos%1 SETTING click!").arg(pointRequest_)
                                       : QString());
}

// ---- x1 and save ----

void CPageSmap::showOneToOne() {
  QWidget* main = window();
  const int w = display_.header.biWidth, h = display_.header.biHeight;
  if (!main || w <= 0 || h <= 0) return;
  // The window grows by what the fit shrank: a 720x480 image fitted into 600x400 adds 120 to the
  // width and 80 to the height.
  main->resize(main->width() + w - fit_.width, main->height() + h - fit_.height);
}

void CPageSmap::savePicture() {
  AppState& state = st();
  if (state.currentClip < 0 || !state.clips) return;
  const std::string name =
      fileNamePart(state.clips->GetTextOrEmpty(state.currentClip, ClipCol::clip_name)) + "_";
  const std::string path = chooseExportPath("Save Image", "BMP(*.bmp);;JPEG(*.jpg *.jpeg)",
                                            joinOutputPath(state.settings.outdir, name));
  // An empty path means the dialog was cancelled.
  if (path.empty()) return;
  writePicture(path);
}

int CPageSmap::writePicture(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  // The format is chosen by the first letter after the dot, lower-cased: ".JPEG" and ".jpg" give
  // 'j', ".BMP" gives 'b'. With no extension kind is 0.
  const char kind = extension.size() > 1 ? static_cast<char>(std::tolower(extension[1])) : 0;
  const int w = display_.header.biWidth, h = display_.header.biHeight;
  if (kind == 'b') return WriteBmp24(display_.pixels.data(), path, w, h);
  if (kind == 'j') return writeJpeg24(display_.pixels.data(), path, w, h, kJpegQuality);
  // Any other kind is reported and returns 0 without writing.
  ShowMessage("Not saved: %s\nThe picture is saved as .bmp or .jpg", path.c_str());
  return 0;
}

}  // namespace kv2
