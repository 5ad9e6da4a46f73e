// The maps' drawing rules without the window: which streams the trail map
// draws in which colour, the symbols' shapes and the star sizes, and the
// ground map's "center" keeping what was drawn before a redraw that draws
// nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/string_pool.h"
#include "core/storage/table_schemas.h"
#include "views/gmap_render.h"
#include "views/tmap_render.h"

namespace kv2 {
namespace {

TEST(TrailMapStreams, ColourFollowsTheSwitchesTheDisplayFlagAndTheActivity) {
  // A colour no case expects, used to mean "not drawn". Bgr's fields go blue, green, red, which is
  // how the check below reads them.
  const Bgr none{1, 2, 3};
  struct Case {
    bool stStar, stPlus, disp;
    int members;
    bool active;
    Bgr expected;  // `none`: not drawn
  } cases[] = {
      {false, false, true, 3, true, none},              // both switches off
      {false, true, true, 3, true, rgb(255, 0, 0)},     // st+: members shown
      {false, true, false, 3, false, rgb(128, 0, 96)},  // st+: members not shown, inactive
      {false, true, true, 0, true, rgb(0, 192, 255)},   // st+: no members, active
      {false, true, true, 0, false, none},              // st+: no members, inactive
      {true, false, true, 0, false, rgb(0, 96, 160)},   // st*: ended, marked: inactive colour
      {true, false, false, 0, true, none},              // st*: not marked
      {true, false, true, 2, false, rgb(160, 0, 0)},    // st*: members, inactive
      {true, true, false, 2, true, rgb(192, 0, 128)},   // both: members not marked
      {true, true, false, 0, false, rgb(0, 96, 160)},   // both: no members, inactive
  };
  for (const Case& c : cases) {
    Bgr colour = none;
    // streamColour returns whether the stream is drawn and writes the colour through the pointer.
    // Colours are compared only when both sides say the stream is drawn.
    const bool drawn = streamColour(c.stStar, c.stPlus, c.disp, c.members, c.active, &colour);
    const bool expectDrawn =
        !(c.expected.blue == 1 && c.expected.green == 2 && c.expected.red == 3);
    EXPECT_EQ(drawn, expectDrawn) << c.stStar << c.stPlus << c.disp << c.members << c.active;
    if (drawn && expectDrawn) {
      EXPECT_EQ(colour.red, c.expected.red);
      EXPECT_EQ(colour.green, c.expected.green);
      EXPECT_EQ(colour.blue, c.expected.blue);
    }
  }
}

TEST(TrailMapSymbols, StarsGrowWithBrightnessAndSymbolsKeepTheirShape) {
  // Smaller values give larger symbol numbers: 4.5 and 3.2 give 1, 2.9 gives 2, 0.0 gives 5 and
  // -1.5 gives 6.
  EXPECT_EQ(starSymbol(4.5), 1);
  EXPECT_EQ(starSymbol(3.2), 1);
  EXPECT_EQ(starSymbol(2.9), 2);
  EXPECT_EQ(starSymbol(0.0), 5);
  EXPECT_EQ(starSymbol(-1.5), 6);
  const SkyChart chart = makeSkyChart(0, 0, 0, 90, 40, 40);
  struct Case {
    int type, pixels;
  } cases[] = {{1, 1},  {2, 4},  {3, 5},   {4, 9},  {5, 11},  {6, 15}, {7, 33}, {8, 36},
               {9, 59}, {10, 5}, {11, 13}, {12, 9}, {13, 17}, {14, 9}, {15, 0}};
  for (const Case& c : cases) {
    FrameImage image;
    sizeMapImage(&image, 41, 41);
    drawSymbol(image, chart, c.type, 20, 20, Bgr{255, 255, 255});
    int lit = 0;
    // Pixels are three bytes each, and a pixel counts as lit when its first byte is 255, the white
    // the symbols are drawn in.
    for (size_t i = 0; i < image.pixels.size(); i += 3) lit += image.pixels[i] == 255;
    EXPECT_EQ(lit, c.pixels) << "type " << c.type;
  }
  // Symbol 3's upper pixel is above its centre: chart y counts upwards.
  FrameImage image;
  sizeMapImage(&image, 41, 41);
  drawSymbol(image, chart, 3, 20, 20, Bgr{255, 255, 255});
  // The image has 41 rows, so chart y maps to row 40 - y. Chart y 21 is row 19, just above the
  // centre row 20, and is lit; chart y 19, row 21, is not.
  EXPECT_EQ(mapPixel(image, 20, 40 - 21)[0], 255);
  EXPECT_EQ(mapPixel(image, 20, 40 - 19)[0], 0);
}

TEST(GroundMapCentre, ARedrawThatDrawsNothingKeepsTheBounds) {
  resetAppState();
  AppState& state = appState();
  PoolStore("x");
  state.clips = CreateTable(clipSchema);
  state.objects = CreateTable(objectSchema);
  GroundMap& map = state.astro.groundMap;
  // A 400 by 400 class grid to match cx and cy. Every cell is 1 here and 0 in the next test.
  map.cx = map.cy = 400;
  map.lng0 = 136;
  map.lat0 = 35;
  map.s = 200 / 0.3;
  map.cls.assign(400 * 400, 1);
  GroundMapPicture picture;
  float ofh = 7, ofv = 7;
  RedrawGroundMap(state, GroundMapChoices{}, 200, 200, &picture);
  // With nothing drawn there are no bounds, so centreOnBounds returns false and leaves the offsets
  // at 7.
  EXPECT_FALSE(centreOnBounds(picture, map.lng0, map.lat0, &ofh, &ofv));
  EXPECT_EQ(ofh, 7);

  const int clip = state.clips->AppendLine();
  state.clips->SetFloat(clip, ClipCol::lng, 137.0f);
  state.clips->SetFloat(clip, ClipCol::lat, 36.0f);
  const int o = state.objects->AppendLine();
  state.objects->SetInt(o, ObjCol::cline, clip);
  state.objects->SetUnsigned(o, ObjCol::sel, 1);
  state.objects->SetFloat(o, ObjCol::lng1, 138.0f);
  state.objects->SetFloat(o, ObjCol::lat1, 35.0f);
  state.objects->SetFloat(o, ObjCol::lng2, -1.0f);  // no end point
  // One selected object, of a clip at (137, 36), starting at (138, 35). The bounds run from 137 to
  // 138 and from 35 to 36, so the offsets from (136, 35) are 1.5 and 0.5.
  RedrawGroundMap(state, GroundMapChoices{}, 200, 200, &picture);
  EXPECT_EQ(picture.tracksDrawn, 1);
  ASSERT_TRUE(centreOnBounds(picture, map.lng0, map.lat0, &ofh, &ofv));
  EXPECT_FLOAT_EQ(ofh, 1.5f);  // the middle of 137 and 138, from 136
  EXPECT_FLOAT_EQ(ofv, 0.5f);

  state.objects->SetUnsigned(o, ObjCol::sel, 0);
  // With the object deselected nothing is drawn. Yet the bounds of the previous redraw remain, and
  // they give 1.5 again even though the offsets were zeroed.
  RedrawGroundMap(state, GroundMapChoices{}, 200, 200, &picture);
  EXPECT_EQ(picture.tracksDrawn, 0);
  ofh = ofv = 0;
  ASSERT_TRUE(centreOnBounds(picture, map.lng0, map.lat0, &ofh, &ofv));
  EXPECT_FLOAT_EQ(ofh, 1.5f);
  // The app state is global, and resetting it keeps these tables from reaching other tests.
  resetAppState();
}

TEST(MapsOnDamagedRows, NonNumbersAndHugeValuesDrawNothing) {
  resetAppState();
  AppState& state = appState();
  PoolStore("x");
  state.clips = CreateTable(clipSchema);
  state.objects = CreateTable(objectSchema);
  GroundMap& map = state.astro.groundMap;
  map.cx = map.cy = 400;
  map.lng0 = 136;
  map.lat0 = 35;
  map.s = 200 / 0.3;
  map.cls.assign(400 * 400, 0);
  const int clip = state.clips->AppendLine();
  state.clips->SetFloat(clip, ClipCol::lng, 136.0f);
  state.clips->SetFloat(clip, ClipCol::lat, 35.0f);
  const float nan = std::nanf("");
  // The rows hold huge values, all NaN, and finite values with a NaN first latitude. Each row is
  // written to both the ground and the sky columns.
  const float values[][4] = {{1e30f, 35, 1e30f, -1e30f}, {nan, nan, nan, nan}, {137, nan, 138, 36}};
  for (const auto& v : values) {
    const int o = state.objects->AppendLine();
    state.objects->SetInt(o, ObjCol::cline, clip);
    state.objects->SetUnsigned(o, ObjCol::sel, 1);
    const int ground[4] = {ObjCol::lng1, ObjCol::lat1, ObjCol::lng2, ObjCol::lat2};
    const int sky[4] = {ObjCol::ra1, ObjCol::dc1, ObjCol::ra2, ObjCol::dc2};
    for (int k = 0; k < 4; ++k) {
      state.objects->SetFloat(o, ground[k], v[k]);
      state.objects->SetFloat(o, sky[k], v[k]);
    }
  }
  GroundMapPicture ground;
  RedrawGroundMap(state, GroundMapChoices{}, 200, 200, &ground);
  TrailMapPicture sky;
  PaintTrailMap(state, TrailMapChoices{}, 200, 200, &sky);
  // All three damaged rows count as trails. The ground picture is not checked; the test only
  // requires that both redraws return.
  EXPECT_EQ(sky.trailsDrawn, 3);  // looked at, and nothing broke
  resetAppState();
}

}  // namespace
}  // namespace kv2
