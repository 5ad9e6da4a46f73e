// The Ground Map, Trail Map and Plot pages in the real main window on the
// shipped data: a ground point the engine places for an object is drawn at
// the display pixel the map projection gives, a radiant where the sky
// projection puts it, and the Plot page's choices change what both maps draw.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/clip_sky.h"
#include "analysis/stream_radiant.h"
#include "analysis/trajectory.h"
#include "astro/calibration/bmp_file.h"
#include "astro/calibration/profile_file.h"
#include "astro/ground_view.h"
#include "astro/sky_chart.h"
#include "core/app_state.h"
#include "core/clip_select.h"
#include "core/map_display.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "platform/message_queue.h"
#include "tests/gui/recorded_qt_ui.h"
#include "tests/support/program_home.h"
#include "tests/support/recording_ui.h"
#include "ui/ck_list.h"
#include "ui/control_id.h"
#include "ui/k_dlg.h"
#include "ui/main_window_run.h"
#include "views/gmap_profiles.h"
#include "views/map_canvas.h"
#include "views/page_gmap.h"
#include "views/page_gplot.h"
#include "views/page_tmap.h"

namespace kv2 {
namespace {

// A pixel in the image's byte order, blue first. The fields are ints so that -1 can mark a point
// outside the image.
struct Pixel {
  int blue, green, red;
  bool operator==(const Pixel&) const = default;
};
// Lets gtest print a pixel when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
  return out << "(b " << p.blue << ", g " << p.green << ", r " << p.red << ")";
}
// Reads the pixel nearest a display point. lround rounds halves away from zero, so (10.5, 3.4)
// reads pixel (11, 3). A null from mapPixel, meaning outside the image, gives (-1, -1, -1).
Pixel at(const FrameImage& image, double x, double y) {
  const uint8_t* p =
      mapPixel(image, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
  return p ? Pixel{p[0], p[1], p[2]} : Pixel{-1, -1, -1};
}

// Each test starts the engine on a fresh home holding the shipped data and adds one clip with two
// objects. It then opens the main window and keeps its Ground Map, Trail Map and Plot pages.
class MapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = test::makeHomeWithData(root);
    // The recorded UI answers the engine's questions and save requests. It is installed before
    // start-up and removed only after shut-down.
    setUiHooks(&ui);
    ASSERT_EQ(startUpState(home, nullptr), 1);
    // started is set only after a successful start-up, so TearDown shuts down only what was
    // started, even when an assertion ends SetUp early.
    started = true;
    AppState& state = appState();
    ASSERT_GT(state.astro.groundMap.s, 0);
    // A clip of a station in central Japan, 2026-08-13 00:00 local time.
    state.astro.clipTime = ClipTime{2026, 8, 13, 0, 0, 0.0f, 32400};
    updateClipTime(state.astro.leapSeconds, 136.9, &state.astro.clipTime);
    clip = state.clips->AppendLine();
    state.clips->SetText(clip, ClipCol::clip_name, "M20260813_000000_TEST");
    state.clips->SetText(clip, ClipCol::lid, "NAG");
    state.clips->SetFloat(clip, ClipCol::lng, 136.9f);
    state.clips->SetFloat(clip, ClipCol::lat, 35.2f);
    state.clips->SetFloat(clip, ClipCol::alt, 50.0f);
    // -1 marks an empty object chain; addObject appends to it.
    state.clips->SetInt(clip, ClipCol::oline, -1);
    first = addObject(200, 40, 190, 25, "PER");
    second = addObject(120, 50, 110, 30, "spo");
    // The window opens after the clip and its objects exist. Each page is looked up by id and cast
    // to its own class.
    run = std::make_unique<MainWindowRun>(ui);
    gmap = static_cast<CPageGmap*>(run->window().page(PageId::GroundMap));
    tmap = static_cast<CPageTmap*>(run->window().page(PageId::TrailMap));
    plot = static_cast<CPageGPlot*>(run->window().page(PageId::Plot));
    ASSERT_TRUE(gmap && tmap && plot);
    run->window().showPage(PageId::Plot);
  }

  // The window is closed before shutDownState, and the hooks are cleared last.
  void TearDown() override {
    if (run) {
      run->window().close();
      run.reset();
    }
    if (started) shutDownState();
    setUiHooks(nullptr);
  }

  // An object of the clip seen from (az1, ev1) to (az2, ev2); its ground
  // points and sky positions are computed by the engine.
  int addObject(double az1, double ev1, double az2, double ev2, const char* cls) {
    AppState& state = appState();
    CKTABLE& o = *state.objects;
    const int row = o.AppendLine();
    o.SetInt(row, ObjCol::cline, clip);
    o.SetInt(row, ObjCol::olinenext, -1);
    o.SetText(row, ObjCol::class_, cls);
    o.SetFloat(row, ObjCol::az1, static_cast<float>(az1));
    o.SetFloat(row, ObjCol::ev1, static_cast<float>(ev1));
    o.SetFloat(row, ObjCol::az2, static_cast<float>(az2));
    o.SetFloat(row, ObjCol::ev2, static_cast<float>(ev2));
    o.SetFloat(row, ObjCol::h1, -1);
    o.SetFloat(row, ObjCol::h2, -1);
    // Sky positions come from the same az/ev values through the clip's sky. placePoint then sets
    // the ground points of the start (1) and the end (2), which the first test finds east of
    // longitude 130.
    const ClipSky sky = clipSky();
    double ra, dec;
    sky.toEquatorial(az1, ev1, &ra, &dec);
    o.SetFloat(row, ObjCol::ra1, static_cast<float>(ra));
    o.SetFloat(row, ObjCol::dc1, static_cast<float>(dec));
    sky.toEquatorial(az2, ev2, &ra, &dec);
    o.SetFloat(row, ObjCol::ra2, static_cast<float>(ra));
    o.SetFloat(row, ObjCol::dc2, static_cast<float>(dec));
    placePoint(o, row, 1, sky, PointHeights{});
    placePoint(o, row, 2, sky, PointHeights{});
    // The chain of the clip.
    int last = state.clips->GetInt(clip, ClipCol::oline);
    // The clip's oline holds the first object, and each object's olinenext holds the next, with -1
    // ending the chain. A new object goes at the tail, so the first object added heads the chain
    // and the second follows it.
    if (last < 0) {
      state.clips->SetInt(clip, ClipCol::oline, row);
    } else {
      while (o.GetInt(last, ObjCol::olinenext) >= 0) last = o.GetInt(last, ObjCol::olinenext);
      o.SetInt(last, ObjCol::olinenext, row);
    }
    return row;
  }

  // The station's place matches the clip row, and the time fields come from the clip time set in
  // SetUp.
  ClipSky clipSky() {
    AppState& state = appState();
    ClipSky sky;
    sky.cache = &state.astro.precession;
    sky.mjdTt = state.astro.clipTime.mjdTt;
    sky.lstDeg = state.astro.clipTime.lstDeg;
    sky.lng = 136.9;
    sky.lat = 35.2;
    sky.alt = 50;
    return sky;
  }

  // Runs work queued for the main thread and then pending Qt events, so redraws set off by a click
  // are done before anything is checked.
  void settle() {
    drainMainThreadQueue();
    QApplication::processEvents();
  }

  // Double-clicks the display cell of a grid row.
  void toggleCell(CKList* list, int line, int column) {
    // Grid rows and columns can differ from table lines and columns. The view row showing the line
    // and the view column showing the table column are therefore looked up first.
    int row = -1;
    for (int r = 0; r < list->rowCount(); ++r)
      if (list->LineOfRow(r) == line) row = r;
    ASSERT_GE(row, 0);
    int viewColumn = -1;
    for (int c = 0; c < list->model()->columnCount(); ++c)
      if (list->rows().definition()->columns[list->entryOfColumn(c)].column == column)
        viewColumn = c;
    ASSERT_GE(viewColumn, 0);
    const QRect cell = list->visualRect(list->model()->index(row, viewColumn));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    settle();
  }

  test::TempDir root;
  std::string home;
  test::RecordedQtUi ui{Answer::Yes};
  bool started = false;
  std::unique_ptr<MainWindowRun> run;
  CPageGmap* gmap = nullptr;
  CPageTmap* tmap = nullptr;
  CPageGPlot* plot = nullptr;
  int clip = -1, first = -1, second = -1;
};

TEST_F(MapsTest, GroundPointsAreDrawnWhereTheMapProjectionPutsThem) {
  AppState& state = appState();
  CKTABLE& o = *state.objects;
  ASSERT_GT(o.GetFloat(first, ObjCol::lng1), 130.0f);  // placed by the engine
  // All display switches go off, then only the first object is switched on, so exactly one track
  // must be drawn.
  plot->allDisplay(false);
  setObjectDisplay(state, first, true);
  state.settings.g_zoom = 10;
  state.settings.g_text = 0;
  run->window().showPage(PageId::GroundMap);
  ASSERT_TRUE(gmap->active());
  const GroundMap& map = state.astro.groundMap;
  const GroundView& view = gmap->picture().view;
  EXPECT_EQ(gmap->picture().tracksDrawn, 1);
  double x1, y1, x2, y2;
  // groundToDisplay returns 1 when it can place a point; these are the pixels the page must have
  // drawn at.
  ASSERT_EQ(groundToDisplay(map, view, o.GetFloat(first, ObjCol::lng1),
                            o.GetFloat(first, ObjCol::lat1), &x1, &y1),
            1);
  ASSERT_EQ(groundToDisplay(map, view, o.GetFloat(first, ObjCol::lng2),
                            o.GetFloat(first, ObjCol::lat2), &x2, &y2),
            1);
  EXPECT_EQ(at(gmap->shown(), x1, y1), (Pixel{0, 255, 255}));  // the start: yellow
  EXPECT_EQ(at(gmap->shown(), x2, y2), (Pixel{0, 0, 255}));    // the end: a red mark
  // The end mark is wider than one pixel: the pixel to its right is red too.
  EXPECT_EQ(at(gmap->shown(), x2 + 1, y2), (Pixel{0, 0, 255}));
  // The ground track between them is yellow.
  bool yellowTrack = false;
  // Any pixel of the 3 by 3 block around the midpoint may carry the track, which allows for
  // rounding along the line.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      yellowTrack |=
          at(gmap->shown(), (x1 + x2) / 2 + dx, (y1 + y2) / 2 + dy) == Pixel{0, 255, 255};
  EXPECT_TRUE(yellowTrack);

  // Black and white: the start becomes a black disc.
  findControl<QCheckBox>(gmap, CPageGmap::kBwId)->setChecked(true);
  // Ticking the box writes settings.BW and redraws. The pixel two to the right of the start now
  // lies in the black disc.
  EXPECT_EQ(state.settings.BW, 1);
  EXPECT_EQ(at(gmap->shown(), x1 + 2, y1), (Pixel{0, 0, 0}));

  // Saved as shown.
  ui.saveAnswer = root.file("GMAP.bmp");
  // savePicture takes the file name from the recorded UI's saveAnswer. The BMP read back must
  // equal the shown pixels byte for byte.
  gmap->savePicture();
  FrameImage saved;
  ASSERT_EQ(readBmp(ui.saveAnswer, &saved, nullptr), 1);
  EXPECT_EQ(saved.pixels, gmap->shown().pixels);
}

TEST_F(MapsTest, RadiantsAreDrawnWhereTheSkyProjectionPutsThem) {
  AppState& state = appState();
  CKTABLE& o = *state.objects;
  // The first object gets a radiant at (47, 58), the point projected below.
  o.SetFloat(first, ObjCol::rao, 47.0f);
  o.SetFloat(first, ObjCol::dco, 58.0f);
  plot->allDisplay(false);
  setObjectDisplay(state, first, true);
  state.settings.t_ra = 60;
  state.settings.t_dec = 50;
  state.settings.t_Ro = 1;
  state.settings.t_star = 0;
  state.settings.t_text = 0;
  state.settings.t_st = 0;
  state.settings.t_st2 = 1;
  // The Perseids have a member: their radiant is drawn while active.
  run->window().showPage(PageId::Plot);
  run->window().showPage(PageId::TrailMap);
  ASSERT_TRUE(tmap->active());
  const SkyChart& chart = tmap->picture().chart;
  double x, y;
  ASSERT_EQ(projectSky(chart, 47.0, 58.0, &x, &y), 1);
  // Chart y counts upward, so the image row is chart.height - y. The cross also covers the pixel 2
  // to the right and 2 rows up.
  EXPECT_EQ(at(tmap->shown(), x, chart.height - y), (Pixel{0, 255, 255}));  // yellow cross
  EXPECT_EQ(at(tmap->shown(), x + 2, chart.height - y - 2), (Pixel{0, 255, 255}));
  EXPECT_EQ(tmap->picture().trailsDrawn, 1);

  int per = -1;
  // Finds the stream row coded PER. Its count of 1 comes from the first object, which SetUp
  // classed PER.
  for (int s = 1; s < state.streams->lineCount() && per < 0; ++s)
    if (state.streams->IsLinePresent(s) &&
        std::string(state.streams->GetTextOrEmpty(s, StreamCol::code)) == "PER")
      per = s;
  ASSERT_GE(per, 0);
  EXPECT_EQ(state.streams->GetInt(per, StreamCol::cnt), 1);
  double ra, dec;
  // The Perseids' radiant at the chart's solar longitude, where the page draws their symbol.
  streamRadiant(*state.streams, per, tmap->picture().solarLongitude, &ra, &dec);
  ASSERT_EQ(projectSky(chart, ra, dec, &x, &y), 1);
  // Symbol 3 in purple (members, not marked for display, active): its
  // centre and the pixel above it.
  EXPECT_EQ(at(tmap->shown(), x, chart.height - y), (Pixel{128, 0, 192}));
  EXPECT_EQ(at(tmap->shown(), x, chart.height - y - 1), (Pixel{128, 0, 192}));

  // The mouse reads the sky back.
  tmap->pointAt(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(chart.height - y)));
  const QStringList words = tmap->status()->text().split(' ');
  ASSERT_EQ(words.size(), 4);
  EXPECT_NEAR(words[1].toDouble(), ra, 0.5);
  EXPECT_NEAR(words[3].toDouble(), dec, 0.5);
}

TEST_F(MapsTest, PlotChoicesChangeWhatBothMapsDraw) {
  AppState& state = appState();
  // The clip's objects become the Plot page's object grid rows, with no current object. All
  // display switches then go off, so neither map draws anything.
  SelectClip(state, clip, false);  // its objects are the object grid's rows
  state.currentObject = -1;
  plot->refresh();
  plot->allDisplay(false);
  run->window().showPage(PageId::GroundMap);
  EXPECT_EQ(gmap->picture().tracksDrawn, 0);
  // The trail map is not the shown page, so it is painted explicitly before each count is read.
  // The ground map's count follows the grid clicks by itself.
  tmap->paintChart();
  EXPECT_EQ(tmap->picture().trailsDrawn, 0);

  // One object switched on in the Plot page's object grid: only it is drawn.
  ASSERT_EQ(plot->objectList()->rowCount(), 2);
  toggleCell(plot->objectList(), second, ObjCol::sel);
  EXPECT_EQ(state.objects->GetUnsigned(second, ObjCol::sel), 1u);
  EXPECT_EQ(state.objects->GetUnsigned(first, ObjCol::sel), 0u);
  EXPECT_EQ(gmap->picture().tracksDrawn, 1);
  tmap->paintChart();
  EXPECT_EQ(tmap->picture().trailsDrawn, 1);

  // The clip's display switch brings both objects.
  toggleCell(plot->clipList(), clip, ClipCol::disp);
  EXPECT_EQ(gmap->picture().tracksDrawn, 2);

  // Fields of view: only with a profile row selected and a height on.
  const FrameImage before = gmap->picture().display;
  // Selecting a profile row adds fields of view, and turning all three heights off changes the
  // picture again. With the row deselected and only H1 back on, the picture must equal the first
  // one, so a field of view needs both a selected row and a height.
  plot->profileList()->item(0)->setSelected(true);
  settle();
  const FrameImage withField = gmap->picture().display;
  EXPECT_NE(withField.pixels, before.pixels);
  for (int id : {CPageGPlot::kH0OnId, CPageGPlot::kH1OnId, CPageGPlot::kH2OnId})
    findControl<QCheckBox>(plot, id)->setChecked(false);
  EXPECT_EQ(state.settings.g_h1on, 0);
  const FrameImage noHeights = gmap->picture().display;
  EXPECT_NE(noHeights.pixels, withField.pixels);
  plot->profileList()->item(0)->setSelected(false);
  findControl<QCheckBox>(plot, CPageGPlot::kH1OnId)->setChecked(true);
  EXPECT_EQ(gmap->picture().display.pixels, before.pixels);
}

TEST_F(MapsTest, AProfileFileBecomesAPlottedStationAndTheCurrentProfileStays) {
  AppState& state = appState();
  // The profile in use is kept aside. A profile of another station is saved as p_far.XML through
  // the recorded save answer, and then the kept profile is put back.
  const CameraProfile current = state.settings.profile;
  // A profile file of another station, written as "save P" writes it.
  state.settings.profile.p_lng = 10.5f;
  state.settings.profile.p_lat = 49.25f;
  // snprintf is bounded by the array's size, so the code always fits and ends in a null.
  std::snprintf(state.settings.profile.p_lid, sizeof state.settings.profile.p_lid, "FAR");
  ui.saveAnswer = home + "/PROF/p_far.XML";
  ASSERT_TRUE(saveProfileFile(state));
  state.settings.profile = current;
  const std::string currentName = state.currentProfileName;

  EXPECT_EQ(listProfileFiles(home), (std::vector<std::string>{"p_far.XML"}));
  PlotStation station;
  // Reading the file gives a station that is not the current one and leaves the current profile
  // and its name as they were. A missing file gives false.
  ASSERT_TRUE(readPlotStation(state, "p_far.XML", &station));
  EXPECT_FALSE(station.current);
  EXPECT_FLOAT_EQ(station.profile.p_lng, 10.5f);
  EXPECT_FLOAT_EQ(station.profile.p_lat, 49.25f);
  EXPECT_STREQ(station.profile.p_lid, "FAR");
  EXPECT_FLOAT_EQ(state.settings.profile.p_lng, current.p_lng);
  EXPECT_STREQ(state.settings.profile.p_lid, current.p_lid);
  EXPECT_EQ(state.currentProfileName, currentName);
  EXPECT_FALSE(readPlotStation(state, "missing.XML", &station));
}

}  // namespace
}  // namespace kv2
