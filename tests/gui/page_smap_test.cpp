// The View page on a synthetic meteor clip, in the real main window with the
// replay thread running: stepping and seeking land on the frame the decoder
// numbers so, field stepping walks the fields in the clip's field order, the
// HitM marks sit on the meteor, the pixel read-out agrees with kv2cli, the
// click log comes back with the clip and the picture saves as BMP and JPEG.
#include "views/page_smap.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "astro/calibration/bmp_file.h"
#include "astro/calibration/picture_file.h"
#include "core/app_state.h"
#include "core/clip_list.h"
#include "core/clip_reanalysis.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "platform/message_queue.h"
#include "platform/qt/message_pump.h"
#include "tests/gui/qt_app.h"
#include "tests/gui/recorded_qt_ui.h"
#include "tests/support/recording_ui.h"
#include "tools/synth/synth_clip.h"
#include "ui/control_id.h"
#include "ui/k_dlg.h"
#include "ui/main_window_run.h"
#include "video/clip_decoder.h"
#include "video/replay_thread.h"
#include "views/clip_start.h"
#include "views/view_compose.h"
#include "views/view_picture.h"
#include "views/view_readout.h"

namespace kv2 {
namespace {

namespace fs = std::filesystem;

struct ClipChoice {
  bool interlaced = false;
  int bbf = 0;
};

class ViewPageTest : public ::testing::Test {
 protected:
  void open(ClipChoice choice = {}) {
    fs::copy(fs::path(KV2_SOURCE_DIR) / "data", root.file("home"), fs::copy_options::recursive);
    synth::SynthContext context;
    synth::loadContext("", "", context);
    synth::SetOptions options;
    options.preset = "test";
    std::vector<synth::ClipSpec> specs;
    std::string error;
    ASSERT_TRUE(synth::presetClips(options, context, specs, error)) << error;
    // A bright shower meteor in a lossless clip: frames come back exactly.
    synth::ClipSpec spec;
    bool found = false;
    for (const synth::ClipSpec& each : specs)
      if (!found && each.kind == synth::ObjectKind::Shower &&
          each.codec == synth::VideoCodec::Huffyuv) {
        spec = each;
        found = true;
      }
    ASSERT_TRUE(found);
    spec.interlaced = choice.interlaced;
    spec.bbf = choice.bbf;
    synth::ClipResult result;
    fs::create_directories(root.file("night"));
    ASSERT_EQ(synth::generateClip(spec, context, root.file("night"), result), 1);
    clipBase = result.baseName;
    frameCount = result.frames;

    setUiHooks(&ui);
    ASSERT_EQ(startUpState(root.file("home"), nullptr), 1);
    started = true;
    run = std::make_unique<MainWindowRun>(ui);
    ASSERT_GE(openClipByPath(appState(), clipPath()), 0);
    run->window().showPage(PageId::View);
    view = static_cast<CPageSmap*>(run->window().page(PageId::View));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->active());
    replay = appState().replayThread;
    ASSERT_NE(replay, nullptr);
  }

  void TearDown() override {
    if (run) {
      run->window().close();
      run.reset();
    }
    if (started) shutDownState();
    setUiHooks(nullptr);
  }

  std::string clipPath() const { return root.file("night") + "/" + clipBase; }

  // Lets every command posted so far run on the replay thread and every
  // frame it delivered be painted. Command 0 does nothing, so once it is
  // handled everything posted before it is.
  void settle() {
    replay->postAndWait(static_cast<ReplayCommand>(0));
    drainMainThreadQueue();
    QApplication::processEvents();
  }

  // Frame n as the decoder gives it, bottom-up blue-green-red.
  std::vector<uint8_t> decodedFrame(int64_t n) {
    ClipDecoder decoder;
    EXPECT_EQ(decoder.open(clipPath() + ".avi"), ClipDecoder::OpenResult::Opened);
    std::vector<uint8_t> pixels(static_cast<size_t>(decoder.info().width) * decoder.info().height *
                                3);
    EXPECT_TRUE(decoder.seekFrame(n)) << n;
    EXPECT_TRUE(decoder.copyBgrBottomUp(pixels.data()));
    return pixels;
  }

  // The page shows frame n, painted from the replay, and it is the decoder's frame n.
  void expectShows(int64_t n) {
    EXPECT_EQ(view->shownFrame(), n);
    EXPECT_EQ(view->drawnFrame(), n);
    EXPECT_TRUE(view->displayImage().pixels == decodedFrame(n)) << "frame " << n;
  }

  test::TempDir root;
  test::RecordedQtUi ui;
  MessagePump pump;
  bool started = false;
  std::unique_ptr<MainWindowRun> run;
  CPageSmap* view = nullptr;
  CReplayThread* replay = nullptr;
  std::string clipBase;
  int frameCount = 0;
};

TEST_F(ViewPageTest, AClipOpenedByPathStaysListedWhenTheDirectoriesAreReadAgain) {
  ASSERT_NO_FATAL_FAILURE(open());
  AppState& state = appState();
  // Opening it again does not list its directory twice.
  ASSERT_GE(openClipByPath(state, clipPath()), 0);
  int listed = 0;
  for (int line = 0; line < state.clipDirs->lineCount(); ++line)
    listed += state.clipDirs->IsLinePresent(line) &&
              fs::equivalent(state.clipDirs->GetTextOrEmpty(line, DirCol::dir), root.file("night"));
  EXPECT_EQ(listed, 1);
  ReadDirectories(state);
  bool found = false;
  for (int line = 0; line < state.clips->lineCount(); ++line)
    found = found || (state.clips->IsLinePresent(line) &&
                      state.clips->GetTextOrEmpty(line, ClipCol::clip_name) == clipBase);
  EXPECT_TRUE(found);
}

TEST_F(ViewPageTest, StepsAndSeeksLandOnTheDecodersFrame) {
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(view->drawnFrame(), -1);  // the still image until the replay opens
  ASSERT_GT(frameCount, 30);

  for (int64_t n = 1; n <= 3; ++n) {
    view->stepForward();
    settle();
    expectShows(n);
  }
  view->stepBack();
  settle();
  expectShows(2);

  // Near the middle and the end, where a drifting position would show.
  for (int64_t n : {int64_t{frameCount / 2 + 3}, int64_t{frameCount - 1}, int64_t{0}}) {
    view->showFrame(n);
    settle();
    expectShows(n);
  }
  view->stepBack();  // before the first frame: it stays there
  settle();
  expectShows(0);

  // The slider's milliseconds: the frame whose time span holds the position.
  const double fps = replay->controlBlock.framesPerSecond;
  ASSERT_GT(fps, 0);
  view->seekTo(static_cast<int64_t>(std::ceil(25 * 1000.0 / fps)));
  settle();
  expectShows(25);
  view->seekTo(static_cast<int64_t>(std::floor(25 * 1000.0 / fps)));
  settle();
  expectShows(24);

  // Leaving the page closes the replay; back on it, the still image shows.
  run->window().showPage(PageId::MaskEditor);
  EXPECT_EQ(replay->state(), ReplayState::Closed);
  run->window().showPage(PageId::View);
  EXPECT_EQ(view->drawnFrame(), -1);
  view->stepForward();
  settle();
  expectShows(1);

  // "Still" closes the replay and shows the still image again.
  findControl<QPushButton>(view, CPageSmap::kStillId)->click();
  settle();
  EXPECT_EQ(replay->state(), ReplayState::Closed);
  EXPECT_EQ(view->shownFrame(), -1);
  EXPECT_EQ(view->drawnFrame(), -1);
  EXPECT_TRUE(view->displayImage().pixels == appState().stillImage.pixels);
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
}

TEST_F(ViewPageTest, PlayingPaintsEveryFrameBareThenStopsAtTheEnd) {
  ASSERT_NO_FATAL_FAILURE(open());
  // With an overlay on, the played frames still come bare; the stopped
  // picture gets it back.
  findControl<QCheckBox>(view, CPageSmap::kAzElId)->setChecked(true);
  const int before = view->snapshotRedraws();
  auto* play = findControl<QPushButton>(view, CPageSmap::kPlayId);
  findControl<QPushButton>(view, CPageSmap::kPlayFromStartId)->click();
  EXPECT_EQ(play->text(), "||");
  bool sawBareFrame = false;
  ASSERT_TRUE(test::processEventsUntil([&] {
    if (replay->state() == ReplayState::Running && view->drawnFrame() > 0)
      sawBareFrame |= view->displayImage().pixels == decodedFrame(view->drawnFrame());
    return replay->state() == ReplayState::Stopped;
  }));
  settle();
  EXPECT_TRUE(sawBareFrame);
  EXPECT_EQ(play->text(), ">");
  // Every frame was painted once as it came, and the end redrew the picture.
  EXPECT_GE(view->snapshotRedraws() - before, frameCount);
  EXPECT_EQ(view->drawnFrame(), frameCount - 1);
  EXPECT_FALSE(view->displayImage().pixels == decodedFrame(frameCount - 1));  // the grid is back
  // The slider stands at the last frame's start, one frame before the end.
  const QSlider* slider = findControl<QSlider>(view, CPageSmap::kSliderId);
  EXPECT_NEAR(slider->value(), slider->maximum() - 1000 / replay->controlBlock.framesPerSecond,
              1.0);
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
}

// Which buffer rows of the shown picture are the decoder's own: 0 even rows,
// 1 odd rows, -1 both or neither (no field rebuilt, or another frame).
int keptRows(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& frame, int width,
             int height) {
  bool same[2] = {true, true};
  for (int y = 0; y < height; ++y) {
    const size_t at = static_cast<size_t>(y) * width * 3;
    if (!std::equal(shown.begin() + at, shown.begin() + at + width * 3, frame.begin() + at))
      same[y % 2] = false;
  }
  return same[0] == same[1] ? -1 : same[0] ? 0 : 1;
}

// The meteor's positions in the clip's truth file (buffer pixels, y from the
// bottom row), one per frame it shows in.
struct TruthSample {
  QPointF pixel;
  double az, el;
};
std::vector<TruthSample> truthTrack(const std::string& path) {
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  const QJsonObject truth = QJsonDocument::fromJson(file.readAll()).object();
  std::vector<TruthSample> track;
  for (const QJsonValue& sample : truth["samples"].toArray()) {
    const QJsonObject s = sample.toObject();
    if (s["visible"].toBool())
      track.push_back(
          {QPointF(s["x"].toDouble(), s["y"].toDouble()), s["az"].toDouble(), s["el"].toDouble()});
  }
  return track;
}

struct Pixel {
  int x, y;
};

std::vector<Pixel> pixelsOfColour(const FrameImage& image, uint8_t red, uint8_t green,
                                  uint8_t blue) {
  std::vector<Pixel> found;
  const int w = image.header.biWidth, h = image.header.biHeight;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * w + x) * 3];
      if (p[0] == blue && p[1] == green && p[2] == red) found.push_back({x, y});
    }
  return found;
}

TEST_F(ViewPageTest, HitMarksOfTheAnalysedMeteorSitOnItsTrack) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(analyzeClipAfresh(appState()), 1);
  run->window().showPage(PageId::View);
  // The marks come from the analysis record, read back with the clip; the
  // marks are drawn over the frame the replay delivers.
  ASSERT_GE(openClipByPath(appState(), clipPath()), 0);
  settle();
  AppState& state = appState();
  ASSERT_GE(state.currentObject, 0);
  const std::string klass = state.objects->GetTextOrEmpty(state.currentObject, ObjCol::class_);
  ASSERT_FALSE(klass.empty());
  ASSERT_NE(klass[0], '_') << klass;
  findControl<QCheckBox>(view, CPageSmap::kHitMarkId)->setChecked(true);
  EXPECT_EQ(state.settings.v_hmark, 1);
  const FrameImage& shown = view->displayImage();
  const std::vector<TruthSample> track = truthTrack(clipPath() + ".truth.json");
  ASSERT_GT(track.size(), 5u);

  // The track line runs on the meteor's line, bright red before its start
  // and dark red after its end, out to the border.
  const QPointF a = track.front().pixel, b = track.back().pixel;
  const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
  const double ux = (b.x() - a.x()) / length, uy = (b.y() - a.y()) / length;
  struct Part {
    uint8_t red;
    bool beforeStart;
  };
  for (const Part part : {Part{255, true}, Part{120, false}}) {
    const std::vector<Pixel> line = pixelsOfColour(shown, part.red, 0, 0);
    EXPECT_GT(line.size(), 20u) << int(part.red);
    for (const Pixel& p : line) {
      const double along = (p.x - a.x()) * ux + (p.y - a.y()) * uy;
      const double off = std::fabs(-(p.x - a.x()) * uy + (p.y - a.y()) * ux);
      EXPECT_LT(off, 3.0) << int(part.red) << " at " << p.x << "," << p.y;
      if (part.beforeStart)
        EXPECT_LT(along, 3.0) << p.x << "," << p.y;
      else
        EXPECT_GT(along, length - 3.0) << p.x << "," << p.y;
    }
  }

  // The per-frame positions the analysis wrote into the record (sky
  // positions only) land on the pixels where the meteor was in those frames.
  const std::vector<Pixel> points = pixelsOfColour(shown, 0, kFramePointGreen, 0);
  EXPECT_GE(points.size(), track.size() * 3 / 4);
  // The record may hold a frame more at either end than the truth file
  // samples (the meteor's faint first and last frames), so a mark may lie
  // one frame step beyond the track's ends.
  const double step = length / static_cast<double>(track.size() - 1);
  for (const Pixel& p : points) {
    const double along = (p.x - a.x()) * ux + (p.y - a.y()) * uy;
    const double off = std::fabs(-(p.x - a.x()) * uy + (p.y - a.y()) * ux);
    EXPECT_LT(off, 1.5) << "a mark at " << p.x << "," << p.y << " off the meteor's line";
    EXPECT_GT(along, -1.5 * step) << p.x << "," << p.y;
    EXPECT_LT(along, length + 1.5 * step) << p.x << "," << p.y;
  }
  // "click2" of the Profile/Analyze page: the next click sets the end point.
  const PictureFit fit = view->pictureFit();
  auto* distance = findControl<QLabel>(view, CPageSmap::kDistanceTextId);
  view->requestPoint(2);
  view->pointAt(fit.width / 2, fit.height / 2);
  EXPECT_EQ(distance->text(), "Pos2 SETTING click!");
  view->rightClickAt(0, 0);  // cancelled: nothing set
  EXPECT_EQ(view->pointRequest(), 0);
  view->requestPoint(2);
  view->leftClickAt(fit.width / 4, fit.height / 3);
  EXPECT_EQ(view->pointRequest(), 0);
  EXPECT_EQ(distance->text(), "Done");
  const int row = state.currentObject;
  EXPECT_NEAR(state.objects->GetFloat(row, ObjCol::x2), fit.width / 4 * fit.scaleX, 1e-3);
  EXPECT_NEAR(state.objects->GetFloat(row, ObjCol::y2),
              state.settings.cy - 1 - fit.height / 3 * fit.scaleY, 1e-3);
  EXPECT_TRUE(state.clicks.empty());  // a point request is no recorded click

  // Off again: the still image as it is.
  findControl<QCheckBox>(view, CPageSmap::kHitMarkId)->setChecked(false);
  EXPECT_TRUE(view->displayImage().pixels == state.stillImage.pixels);
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
}

// Runs kv2cli and returns its standard output.
std::string runKv2cli(const std::string& arguments) {
  const std::string command = "'" + std::string(KV2_BUILD_DIR) + "/kv2cli' " + arguments;
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

TEST_F(ViewPageTest, ReadOutOfAPixelIsWhatKv2cliGivesForIt) {
  if (!fs::exists(fs::path(KV2_BUILD_DIR) / "kv2cli")) GTEST_SKIP() << "kv2cli is not built";
  ASSERT_NO_FATAL_FAILURE(open());
  AppState& state = appState();
  const PictureFit fit = view->pictureFit();
  ASSERT_GT(fit.width, 100);
  CKTABLE& clips = *state.clips;
  const int line = state.currentClip;
  char clock[64];
  std::snprintf(clock, sizeof clock, "%04d-%02d-%02d %02d:%02d:%06.3f",
                clips.GetInt(line, ClipCol::y), clips.GetInt(line, ClipCol::mo),
                clips.GetInt(line, ClipCol::d), clips.GetInt(line, ClipCol::h),
                clips.GetInt(line, ClipCol::m), clips.GetFloat(line, ClipCol::s));
  const CameraProfile& p = state.settings.profile;
  char camera[512];
  std::snprintf(camera, sizeof camera,
                "--size %dx%d --az %.9g --ev %.9g --rot %.9g --fov %.9g --yx %.9g --dx %.9g "
                "--dy %.9g --k2 %.9g --k3 %.9g --k4 %.9g --atc %.9g --lng %.9g --lat %.9g "
                "--alt %.9g --tz %d --clock '%s'",
                state.settings.cx, state.settings.cy, p.p_az, p.p_ev, p.p_rot, p.p_vx, p.p_yx,
                p.p_dx, p.p_dy, p.p_k2, p.p_k3, p.p_k4, p.p_atc, p.p_lng, p.p_lat, p.p_alt,
                clips.GetInt(line, ClipCol::tz), clock);

  // The picture's corners and a pixel inside.
  const struct {
    int mx, my;
  } cases[] = {{0, 0}, {fit.width - 1, fit.height - 1}, {fit.width / 3, fit.height / 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mx << "," << c.my);
    view->pointAt(c.mx, c.my);
    const QString text = findControl<QLabel>(view, CPageSmap::kPixelTextId)->text();
    const QRegularExpressionMatch m =
        QRegularExpression(
            "x (\\d{4})  y (\\d{4})  b (\\d{3}) m (-?[\\d.]+)\naz ([\\d.]+) ev "
            "(-?[\\d.]+)\nra ([\\d.]+) dc (-?[\\d.]+)")
            .match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    // The image position of the picture pixel, unrounded, y from the bottom.
    const double x = c.mx * fit.scaleX;
    const double y = state.settings.cy - 1 - c.my * fit.scaleY;
    EXPECT_EQ(m.captured(1).toInt(), std::min(static_cast<int>(x + 0.5), state.settings.cx - 1));
    EXPECT_EQ(m.captured(2).toInt(), static_cast<int>(y + 0.5));
    char where[96];
    std::snprintf(where, sizeof where, " --x %.9g --y %.9g --json", x, y);
    const QJsonObject cli =
        QJsonDocument::fromJson(QByteArray::fromStdString(
                                    runKv2cli(std::string("astro pixel-to-sky ") + camera + where)))
            .object();
    ASSERT_TRUE(cli.contains("ra_deg")) << camera << where;
    EXPECT_NEAR(m.captured(5).toDouble(), cli["az_deg"].toDouble(), 6e-5);
    EXPECT_NEAR(m.captured(6).toDouble(), cli["el_deg"].toDouble(), 6e-5);
    EXPECT_NEAR(m.captured(7).toDouble(), cli["ra_deg"].toDouble(), 6e-5);
    EXPECT_NEAR(m.captured(8).toDouble(), cli["dec_deg"].toDouble(), 6e-5);
  }
  // The scale of the edge case: a 640-pixel image in a 320-pixel picture.
  const PictureFit half = fitPicture(323, 1000, 640, 480);
  EXPECT_EQ(half.width, 320);
  EXPECT_EQ(half.height, 240);
  const ImagePosition corner = imagePositionAt(half, 640, 480, 0, 0);
  EXPECT_EQ(corner.ix, 0);
  EXPECT_EQ(corner.iy, 479);
}

TEST_F(ViewPageTest, RecordedClicksAreLoggedAndComeBackWithTheClip) {
  ASSERT_NO_FATAL_FAILURE(open());
  AppState& state = appState();
  const std::string log = clipPath() + "_clicks.csv";
  const PictureFit fit = view->pictureFit();
  // Recording off: a click plays (and pauses) the clip instead.
  EXPECT_FALSE(view->clickRecording());
  findControl<QCheckBox>(view, CPageSmap::kSaveClickId)->setChecked(true);
  ASSERT_TRUE(view->clickRecording());
  const struct {
    int mx, my;
  } clicks[] = {{fit.width / 2, fit.height / 2}, {10, fit.height - 20}, {fit.width - 30, 40}};
  for (const auto& c : clicks) {
    // Through the picture control, as the mouse gives it.
    const QPointF at(c.mx, c.my);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->picture()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->picture(), &press);
  }
  ASSERT_EQ(state.clicks.size(), 3u);
  ASSERT_TRUE(fs::exists(log));
  // The last one taken back: the log follows.
  view->rightClickAt(0, 0);
  ASSERT_EQ(state.clicks.size(), 2u);
  const std::vector<ClickRecord> recorded = state.clicks;
  // Each click is marked with its cross in the picture.
  for (const ClickRecord& c : recorded) {
    const FrameImage& shown = view->displayImage();
    const uint8_t* p = &shown.pixels[(static_cast<size_t>(c.y) * shown.header.biWidth + c.x) * 3];
    EXPECT_EQ(p[2], kClickRed);
    EXPECT_EQ(p[1], kClickGreen);
    EXPECT_EQ(p[0], kClickBlue);
  }

  // Another clip's selection empties the list; selecting this one reads the log.
  state.clicks.clear();
  ASSERT_GE(openClipByPath(state, clipPath()), 0);
  ASSERT_EQ(state.clicks.size(), recorded.size());
  for (size_t i = 0; i < recorded.size(); ++i) {
    // Within the log's printed precision: x, y one decimal, az, ev two,
    // ra, dec three.
    EXPECT_NEAR(state.clicks[i].x, recorded[i].x, 0.051) << i;
    EXPECT_NEAR(state.clicks[i].y, recorded[i].y, 0.051) << i;
    EXPECT_NEAR(state.clicks[i].az, recorded[i].az, 0.0051) << i;
    EXPECT_NEAR(state.clicks[i].ev, recorded[i].ev, 0.0051) << i;
    EXPECT_NEAR(state.clicks[i].ra, recorded[i].ra, 0.00051) << i;
    EXPECT_NEAR(state.clicks[i].dec, recorded[i].dec, 0.00051) << i;
  }
  // Recording is off again once the page is shown anew.
  run->window().showPage(PageId::MaskEditor);
  run->window().showPage(PageId::View);
  EXPECT_FALSE(view->clickRecording());
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
}

TEST_F(ViewPageTest, SavesThePictureAsBmpOrJpeg) {
  ASSERT_NO_FATAL_FAILURE(open());
  findControl<QCheckBox>(view, CPageSmap::kAzElId)->setChecked(true);
  const FrameImage& shown = view->displayImage();
  const int w = shown.header.biWidth, h = shown.header.biHeight;

  ui.saveAnswer = root.file("view.bmp");
  findControl<QPushButton>(view, CPageSmap::kSaveId)->click();
  FrameImage bmp;
  ASSERT_EQ(readBmp(ui.saveAnswer, &bmp, nullptr), 1);
  EXPECT_EQ(bmp.header.biWidth, w);
  EXPECT_EQ(bmp.header.biHeight, h);
  EXPECT_TRUE(std::equal(shown.pixels.begin(), shown.pixels.end(), bmp.pixels.begin()));

  ui.saveAnswer = root.file("view.JPG");
  findControl<QPushButton>(view, CPageSmap::kSaveId)->click();
  FrameImage jpeg;
  ASSERT_EQ(readPicture(ui.saveAnswer, &jpeg, nullptr), 1);
  EXPECT_EQ(jpeg.header.biWidth, w);
  EXPECT_EQ(jpeg.header.biHeight, h);

  // Neither: nothing is written, and the user is told.
  ui.saveAnswer = root.file("view.png");
  findControl<QPushButton>(view, CPageSmap::kSaveId)->click();
  EXPECT_FALSE(fs::exists(ui.saveAnswer));
  ASSERT_EQ(ui.messages.size(), 1u);
  // Cancelled: nothing.
  ui.saveAnswer.clear();
  findControl<QPushButton>(view, CPageSmap::kSaveId)->click();
  EXPECT_EQ(ui.messages.size(), 1u);
}

class FieldSteppingTest : public ViewPageTest, public ::testing::WithParamInterface<int> {};

TEST_P(FieldSteppingTest, EachStepShowsTheNextFieldInTime) {
  // Synthetic clips with bbf 0 put the first field on buffer rows 1, 3, 5 ...
  // (odd rows) and with bbf 1 on the even rows. Each step shows one field:
  // the frame's own rows of that field kept, the other field rebuilt.
  const int bbf = GetParam();
  ASSERT_NO_FATAL_FAILURE(open({true, bbf}));
  findControl<QCheckBox>(view, CPageSmap::kFieldSteppingId)->setChecked(true);
  EXPECT_EQ(appState().settings.deinterace, 1);
  const int firstFieldRows = bbf == 0 ? 1 : 0;
  const int width = appState().settings.cx, height = appState().settings.cy;
  // The field shown, counted in time: 2 per frame, the first field first.
  auto shownField = [&] {
    const int64_t frame = view->shownFrame();
    const int rows = keptRows(view->displayImage().pixels, decodedFrame(frame), width, height);
    EXPECT_GE(rows, 0) << "frame " << frame << " shows no single field";
    return 2 * frame + (rows == firstFieldRows ? 0 : 1);
  };
  view->showFrame(30);
  settle();
  std::vector<int64_t> fields;
  for (int i = 0; i < 4; ++i) {
    view->stepForward();
    settle();
    fields.push_back(shownField());
  }
  for (size_t i = 1; i < fields.size(); ++i) EXPECT_EQ(fields[i], fields[i - 1] + 1) << i;
  EXPECT_GE(fields.front(), 60);
  EXPECT_LE(fields.front(), 62);
  view->stepBack();
  settle();
  EXPECT_EQ(shownField(), fields.back() - 1);
}

INSTANTIATE_TEST_SUITE_P(FieldOrders, FieldSteppingTest, ::testing::Values(0, 1));

}  // namespace
}  // namespace kv2
