/*
 * Paints the ground map into a 24-bit picture and collects its text labels, starting again from
 * nothing at each redraw. RedrawGroundMap lays the layers down in order, so later ones cover
 * earlier ones: the base map (or a flat off-map colour), black-and-white coast lines, map marks,
 * the graticule, the Plot page's camera footprints and stations, the object tracks, and last the
 * caption. A Painter bundles the image, map, view, black-and-white flag and label list that every
 * drawing helper shares. The drawn stations and track points extend a GroundBounds, which
 * centreOnBounds later uses to re-centre the view.
 */
#include "views/gmap_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "astro/lens_model.h"
#include "astro/station_geometry.h"
#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"

namespace kv2 {

namespace {

constexpr Bgr kOffMap{80, 0, 0};  // dark blue outside the base map
constexpr LabelColour kWhiteText{255, 255, 255};
constexpr LabelColour kBlackText{0, 0, 0};

// The single-pixel colour codes of the map.
enum ColourCode {
  kWhite = 0,
  kYellow = 1,
  kGreen = 2,
  kDarkBlue = 3,
  kRed = 4,
  kGreen2 = 5,
  kBlack = 6
};

struct Painter {
  FrameImage& image;
  const GroundMap& map;
  const GroundView& view;
  bool bw;
  std::vector<MapLabel>& labels;

  // Positions outside the image are dropped. The two greens leave alone any pixel whose red byte
  // is already 255, as white, yellow and red paint leave it, so a green track line drawn
  // afterwards never covers those marks.
  void pixel(int x, int y, int code) {
    uint8_t* p = mapPixel(image, x, y);
    if (!p) return;
    // In black-and-white mode every code paints black.
    if (bw) code = kBlack;
    Bgr c;
    switch (code) {
      case kWhite:
        c = Bgr{255, 255, 255};
        break;
      case kYellow:
        c = Bgr{0, 255, 255};
        break;
      case kGreen:
        if (p[2] == 255) return;
        c = Bgr{0, 180, 0};
        break;
      case kDarkBlue:
        c = Bgr{80, 0, 0};
        break;
      case kRed:
        c = Bgr{0, 0, 255};
        break;
      case kGreen2:
        if (p[2] == 255) return;
        c = Bgr{80, 200, 0};
        break;
      default:
        c = Bgr{0, 0, 0};
        break;
    }
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
  }

  // s < 2: a plus of five pixels; s >= 2: a filled disc of radius s.
  void mark(double x, double y, int code, int s) {
    // Example: s = 2 paints the 13 pixels with dx² + dy² ≤ 4 around the rounded centre.
    const int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
    if (s < 2) {
      pixel(ix, iy, code);
      pixel(ix - 1, iy, code);
      pixel(ix + 1, iy, code);
      pixel(ix, iy - 1, code);
      pixel(ix, iy + 1, code);
      return;
    }
    for (int dy = -s; dy <= s; ++dy)
      for (int dx = -s; dx <= s; ++dx)
        if (dx * dx + dy * dy <= s * s) pixel(ix + dx, iy + dy, code);
  }

  void line(double x0, double y0, double x1, double y1, int code) {
    walkLine(x0, y0, x1, y1, image.header.biWidth, image.header.biHeight, 0,
             [&](int x, int y) { pixel(x, y, code); });
  }

  // A straight display line between two ground points; nothing when either
  // has no image.
  void groundLine(double lng1, double lat1, double lng2, double lat2, int code) {
    double x1, y1, x2, y2;
    if (groundToDisplay(map, view, lng1, lat1, &x1, &y1) < 0) return;
    if (groundToDisplay(map, view, lng2, lat2, &x2, &y2) < 0) return;
    line(x1, y1, x2, y2, code);
  }

  // The display position of a ground point; false when it has no image.
  bool at(double lng, double lat, double* x, double* y) {
    return groundToDisplay(map, view, lng, lat, x, y) >= 0;
  }

  void label(double x, double y, LabelColour colour, const std::string& text) {
    addMapLabel(&labels, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), colour,
                text);
  }
};

// Each display row samples a single map row, and each step to the right moves view.f map units, so
// only the row's left end goes through displayToMap. Class 0 becomes grey 120, and class v becomes
// 10·v + 60 capped at 255 (v = 5 gives 110, v = 20 gives 255). In black-and-white mode these
// become 240 and 180, the two values drawCoast looks for.
void drawBackground(const GroundMap& map, const GroundView& view, bool bw, FrameImage& image) {
  const int w = view.width, h = view.height;
  for (int y = 0; y < h; ++y) {
    double mx, my;
    displayToMap(view, 0, y, &mx, &my);
    const int iy = static_cast<int>(std::floor(my));
    const bool rowIn = iy >= 0 && iy < map.cy;
    const uint8_t* row = rowIn ? map.cls.data() + static_cast<size_t>(iy) * map.cx : nullptr;
    // The output row is walked by pointer, which relies on the image being exactly view.width
    // pixels wide with unpadded rows, as RedrawGroundMap sizes it.
    uint8_t* out = mapPixel(image, 0, y);
    for (int x = 0; x < w; ++x, out += 3) {
      const int ix = static_cast<int>(std::floor(mx + x * view.f));
      Bgr c = kOffMap;
      if (rowIn && ix >= 0 && ix < map.cx) {
        const int v = row[ix];
        uint8_t grey;
        if (v == 0)
          grey = bw ? 240 : 120;
        else
          grey = bw ? 180 : static_cast<uint8_t>(std::min(v * 10 + 60, 255));
        c = Bgr{grey, grey, grey};
      }
      out[0] = c.blue;
      out[1] = c.green;
      out[2] = c.red;
    }
  }
}

// Black coast lines between land (180) and sea (240), then white land.
void drawCoast(FrameImage& image) {
  const int w = image.header.biWidth, h = image.header.biHeight;
  auto grey = [&](int x, int y) { return mapPixel(image, x, y)[0]; };
  // Border rows and columns are skipped, so every neighbour read stays inside the image and grey
  // never dereferences a null pointer.
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) {
      // Both blue and red must be 180, so a pixel of another colour whose blue byte is 180 is not
      // taken for land.
      if (grey(x, y) != 180 || mapPixel(image, x, y)[2] != 180) continue;
      bool coast = false;
      for (int dy = -1; dy <= 1 && !coast; ++dy)
        for (int dx = -1; dx <= 1 && !coast; ++dx) coast = grey(x + dx, y + dy) == 240;
      if (coast) setMapPixel(image, x, y, Bgr{0, 0, 0});
    }
  // Runs after the coast pass, because whitening the land first would leave no 180 pixels for that
  // pass to test.
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x)
      if (grey(x, y) == 180 && mapPixel(image, x, y)[2] == 180)
        setMapPixel(image, x, y, Bgr{250, 250, 250});
}

// Finds the ground range by unprojecting the base map's eight border points (the corners and the
// edge middles). Lines are then drawn every 2 degrees below zoom 3 and every degree otherwise.
void drawGraticule(Painter& p, double zoom) {
  const GroundMap& map = p.map;
  double minLng = 1e9, maxLng = -1e9, minLat = 1e9, maxLat = -1e9;
  const double xs[3] = {0, map.cx / 2.0, static_cast<double>(map.cx)};
  const double ys[3] = {0, map.cy / 2.0, static_cast<double>(map.cy)};
  for (double x : xs)
    for (double y : ys) {
      if (x == xs[1] && y == ys[1]) continue;
      double lng, lat;
      unprojectGround(map, x, y, &lng, &lat);
      minLng = std::min(minLng, lng);
      maxLng = std::max(maxLng, lng);
      minLat = std::min(minLat, lat);
      maxLat = std::max(maxLat, lat);
    }
  const double step = zoom < 3 ? 2.0 : 1.0;
  // Starts on a multiple of the step by truncation; for example, minLng 137.3 with step 2 gives
  // 136.
  const double lng0 = std::trunc(minLng / step) * step, lat0 = std::trunc(minLat / step) * step;
  // Meridians are straight in the gnomonic projection, so each is drawn as one segment; parallels
  // curve, so each is drawn as chords one step long.
  for (double lng = lng0; lng <= maxLng; lng += step)
    p.groundLine(lng, minLat, lng, maxLat, kDarkBlue);
  for (double lat = lat0; lat <= maxLat; lat += step)
    for (double lng = lng0; lng <= maxLng; lng += step)
      p.groundLine(lng, lat, lng + step, lat, kDarkBlue);
}

// The ground point (deg) under the line of sight at (az, el) from a station
// at height h; false below the horizon.
bool groundPointAt(const CameraProfile& station, double az, double el, double heightKm, double* lng,
                   double* lat) {
  // A non-finite central angle from rangeToHeight also yields no point.
  if (el <= 0) return false;
  const RangeToHeight r = rangeToHeight(station.p_lat, station.p_alt, el, heightKm);
  if (!std::isfinite(r.centralAngleDeg)) return false;
  destinationPointSigned(station.p_lng, station.p_lat, az, r.centralAngleDeg, lng, lat);
  return true;
}

// The image pixels whose lines of sight outline (or fill) a camera's field.
template <class Visit>
void footprintPixels(const PlotStation& station, bool fill, int div, const FrameImage* mask,
                     Visit visit) {
  // Fill mode visits every image pixel. For the current station only, and only when the mask layer
  // is exactly the frame size, it skips pixels whose mask byte has the bit of value 2 set. Outline
  // mode visits whole rows and columns at a fixed step. The current station steps by (size − 1) /
  // 2, so 640 columns give 0, 319, 638 and 639; any other station steps by size / div, so div = 4
  // gives 0, 160, 320, 480 and 639.
  const int cx = station.cx, cy = station.cy;
  if (fill) {
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) {
        if (station.current && mask && mask->header.biWidth == cx && mask->header.biHeight == cy &&
            (mask->pixels[3 * (static_cast<size_t>(y) * cx + x)] & 2) != 0)
          continue;
        visit(x, y);
      }
    return;
  }
  int stepX, stepY;
  if (station.current) {
    stepX = std::max((cx - 1) / 2, 1);
    stepY = std::max((cy - 1) / 2, 1);
  } else {
    stepX = std::max(cx / std::max(div, 1), 1);
    stepY = std::max(cy / std::max(div, 1), 1);
  }
  auto rowsAndColumns = [&](int size, int step, auto use) {
    for (int k = 0; k < size; k += step) use(k);
    // Adds the last row or column when the stepping missed it, so the far edge is always outlined.
    if ((size - 1) % step != 0) use(size - 1);
  };
  rowsAndColumns(cy, stepY, [&](int y) {
    for (int x = 0; x < cx; ++x) visit(x, y);
  });
  rowsAndColumns(cx, stepX, [&](int x) {
    for (int y = 0; y < cy; ++y) visit(x, y);
  });
}

// Marks in coverage each display pixel that a visited line of sight reaches at heightKm, then
// tints each marked pixel exactly once. The chosen byte moves halfway to 255 (120 becomes 187), or
// the pixel turns black in black-and-white mode. A station other than the current one gets its own
// radial table; if building it fails, nothing is drawn.
void drawFootprint(Painter& p, AppState& state, const PlotStation& station, bool fill,
                   double heightKm, int channel, std::vector<uint8_t>& coverage) {
  const int w = p.view.width, h = p.view.height;
  std::fill(coverage.begin(), coverage.end(), 0);
  LensTables ownLens;
  LensTables* lens = &state.astro.lens;
  if (!station.current) {
    if (!buildRadialTable(station.profile, station.cx, &ownLens.radial)) return;
    lens = &ownLens;
  }
  const FrameImage* mask = station.current ? &state.maskLayer : nullptr;
  footprintPixels(station, fill, state.settings.g_line, mask, [&](int x, int y) {
    double az, el, lng, lat, dx, dy;
    pixelToHorizontal(station.profile, station.cx, station.cy, lens, x, y, &az, &el);
    if (!groundPointAt(station.profile, az, el, heightKm, &lng, &lat)) return;
    // Only a return of 1 is used, since dx and dy then index the coverage buffer.
    if (groundToDisplay(p.map, p.view, lng, lat, &dx, &dy) != 1) return;
    coverage[static_cast<size_t>(dy) * w + static_cast<size_t>(dx)] = 1;
  });
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!coverage[static_cast<size_t>(y) * w + x]) continue;
      uint8_t* px = mapPixel(p.image, x, y);
      if (p.bw) {
        px[0] = px[1] = px[2] = 0;
      } else {
        px[channel] = static_cast<uint8_t>((px[channel] + 255) / 2);
      }
    }
}

// Draws the legend swatch, tinted the same way as a footprint so that it matches its height's
// colour.
void tintDisc(Painter& p, int cx, int cy, int r, int channel) {
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      if (dx * dx + dy * dy > r * r) continue;
      uint8_t* px = mapPixel(p.image, cx + dx, cy + dy);
      if (!px) continue;
      if (p.bw)
        px[0] = px[1] = px[2] = 0;
      else
        px[channel] = static_cast<uint8_t>((px[channel] + 255) / 2);
    }
}

// For each station, draws the footprints at the switched-on heights, then the station mark and
// label. Outside black-and-white mode it also marks the ground point under the image centre. The
// legend is drawn only while handling the first station.
void drawStations(Painter& p, AppState& state, const GroundMapChoices& choices,
                  GroundBounds& bounds) {
  const Settings& s = state.settings;
  const int heights[3] = {s.g_h0, s.g_h1, s.g_h2};
  const int on[3] = {s.g_h0on, s.g_h1on, s.g_h2on};
  // These are byte indices in blue-green-red order, so 2 is the red byte.
  const int channels[3] = {2, 1, 0};  // h0 red, h1 green, h2 blue
  const int legendX[3] = {80, 70, 80}, legendUp[3] = {40, 50, 60}, labelUp[3] = {36, 56, 76};
  const int w = p.view.width, h = p.view.height;
  std::vector<uint8_t> coverage(static_cast<size_t>(w) * h);
  bool first = true;
  for (const PlotStation& station : choices.stations) {
    for (int k = 0; k < 3; ++k) {
      if (!on[k]) continue;
      drawFootprint(p, state, station, choices.fill, heights[k], channels[k], coverage);
      if (first) {
        tintDisc(p, w - legendX[k], h - legendUp[k], 20, channels[k]);
        char text[32];
        std::snprintf(text, sizeof text, "%3dkm", heights[k]);
        p.label(w - 36, h - labelUp[k], kWhiteText, text);
      }
    }
    first = false;
    const CameraProfile& c = station.profile;
    double x, y;
    bounds.extend(c.p_lng, c.p_lat);
    if (p.at(c.p_lng, c.p_lat, &x, &y)) {
      p.mark(x, y, kWhite, p.bw ? 3 : 1);
      p.label(x, y, kWhiteText, c.p_lid);
    }
    if (p.bw) continue;
    // The ground point under the image centre.
    const double H = s.g_h1on ? s.g_h1 : s.g_h2on ? s.g_h2 : s.g_h0on ? s.g_h0 : 100;
    LensTables ownLens;
    LensTables* lens = &state.astro.lens;
    if (!station.current) {
      if (!buildRadialTable(c, station.cx, &ownLens.radial)) continue;
      lens = &ownLens;
    }
    double az, el, lng, lat;
    pixelToHorizontal(c, station.cx, station.cy, lens, station.cx / 2, station.cy / 2, &az, &el);
    if (!groundPointAt(c, az, el, H, &lng, &lat)) continue;
    bounds.extend(lng, lat);
    if (p.at(lng, lat, &x, &y)) {
      p.mark(x, y, kBlack, 1);
      p.label(x, y, kBlackText, std::string(c.p_lid) + " " + c.p_sid + " " + c.p_memo);
    }
  }
}

// Draws each selected or current object whose clip line exists. Green lines run from the clip's
// station to the start and end points, a yellow line joins those two points, and the station's
// white mark and label are drawn last, on top. Returns how many objects had a start point, whether
// or not they fall on the display.
int drawObjects(Painter& p, AppState& state, GroundBounds& bounds) {
  CKTABLE* objects = state.objects;
  CKTABLE* clips = state.clips;
  if (!objects || !clips) return 0;
  int drawn = 0;
  for (int o = 0; o < objects->lineCount(); ++o) {
    if (!objects->IsLinePresent(o)) continue;
    if (objects->GetUnsigned(o, ObjCol::sel) == 0 && o != state.currentObject) continue;
    const int clip = objects->GetInt(o, ObjCol::cline);
    if (clip < 0 || clip >= clips->lineCount() || !clips->IsLinePresent(clip)) continue;
    const double sLng = clips->GetFloat(clip, ClipCol::lng),
                 sLat = clips->GetFloat(clip, ClipCol::lat);
    const double lng1 = objects->GetFloat(o, ObjCol::lng1),
                 lat1 = objects->GetFloat(o, ObjCol::lat1);
    const double lng2 = objects->GetFloat(o, ObjCol::lng2),
                 lat2 = objects->GetFloat(o, ObjCol::lat2);
    // A longitude of -360 or below means no point. For the end, values within about 0.0001 of -1
    // also mean none, so lng2 = -1 gives no end while -0.5 gives one.
    const bool hasStart = lng1 > -360.0;
    const bool hasEnd = lng2 > -0.9999 || (lng2 > -360.0 && lng2 < -1.0001);
    if (!hasStart) continue;
    ++drawn;
    bounds.extend(sLng, sLat);
    bounds.extend(lng1, lat1);
    if (hasEnd) bounds.extend(lng2, lat2);
    double x, y;
    p.groundLine(sLng, sLat, lng1, lat1, kGreen);
    if (p.at(lng1, lat1, &x, &y)) {
      if (p.bw)
        p.mark(x, y, kBlack, 2);
      else
        p.pixel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), kYellow);
    }
    if (hasEnd) {
      // The green rule in pixel keeps this line off the yellow start pixel drawn just before.
      p.groundLine(sLng, sLat, lng2, lat2, kGreen);
      p.groundLine(lng1, lat1, lng2, lat2, kYellow);
      if (p.at(lng2, lat2, &x, &y)) p.mark(x, y, kRed, p.bw ? 2 : 1);
    }
    if (p.at(sLng, sLat, &x, &y)) {
      p.mark(x, y, kWhite, p.bw ? 3 : 1);
      p.label(x, y, kWhiteText, clips->GetTextOrEmpty(clip, ClipCol::lid));
    }
  }
  return drawn;
}

}  // namespace

void GroundBounds::extend(double lng, double lat) {
  // Longitudes come as 0..360 (stations) or -180..180 (ground points): they
  // are kept within half a turn of the reference so that the middle holds.
  if (!std::isfinite(lng) || !std::isfinite(lat)) return;
  // Example: reference 140 and lng -170 give 140 + remainder(-310, 360) = 140 + 50 = 190.
  lng = reference + std::remainder(lng - reference, 360.0);
  if (!set) {
    minLng = maxLng = lng;
    minLat = maxLat = lat;
    set = true;
    return;
  }
  minLng = std::min(minLng, lng);
  maxLng = std::max(maxLng, lng);
  minLat = std::min(minLat, lat);
  maxLat = std::max(maxLat, lat);
}

// Width 1023 becomes 1020, and 2 becomes 4. A multiple of 4 keeps each 3-byte-per-pixel row a
// multiple of 4 bytes, the row alignment of a bitmap, which matches the unpadded rows that
// sizeMapImage makes.
void groundDisplaySize(int controlWidth, int controlHeight, int* width, int* height) {
  *width = std::clamp(controlWidth / 4 * 4, 4, 8192);
  *height = std::clamp(controlHeight, 1, 4320);
}

void RedrawGroundMap(AppState& state, const GroundMapChoices& choices, int width, int height,
                     GroundMapPicture* picture) {
  const Settings& s = state.settings;
  const GroundMap& map = state.astro.groundMap;
  const bool bw = s.BW != 0;
  picture->labels.clear();
  picture->tracksDrawn = 0;
  picture->view = makeGroundView(map, width, height, s.g_zoom, s.g_ofh, s.g_ofv);
  sizeMapImage(&picture->display, width, height);
  FrameImage& image = picture->display;
  if (map.s > 0 && !map.cls.empty())
    drawBackground(map, picture->view, bw, image);
  else
    fillMap(image, kOffMap);
  if (bw) drawCoast(image);
  Painter p{image, map, picture->view, bw, picture->labels};
  // With map.s ≤ 0 nothing is drawn over the background, not even the caption or the frame.
  if (map.s <= 0) return;

  if (s.g_addm) {
    for (const MapMark& m : state.astro.mapMarks.entries) {
      // Only kinds 1 (a single black pixel) and 2 (a black disc of radius 2) are drawn.
      if (m.kind != 1 && m.kind != 2) continue;
      double x, y;
      if (groundToDisplay(map, picture->view, m.lng, m.lat, &x, &y) != 1) continue;
      if (m.kind == 1)
        setMapPixel(image, static_cast<int>(x), static_cast<int>(y), Bgr{0, 0, 0});
      else
        p.mark(x, y, kBlack, 2);
    }
  }
  drawGraticule(p, s.g_zoom);

  GroundBounds bounds;
  // Keeping longitudes near map.lng0 keeps their middle within half a turn of the origin that
  // centreOnBounds subtracts.
  bounds.reference = map.lng0;
  if (choices.plotPage) drawStations(p, state, choices, bounds);
  picture->tracksDrawn = drawObjects(p, state, bounds);
  // Bounds from an earlier redraw are kept when this one drew nothing.
  if (bounds.set) picture->bounds = bounds;

  // The clip, or the day when no clip is loaded.
  std::string caption;
  if (state.currentClip >= 0 && state.clips && state.currentClip < state.clips->lineCount() &&
      state.clips->IsLinePresent(state.currentClip)) {
    caption = state.clips->GetTextOrEmpty(state.currentClip, ClipCol::clip_name);
  } else {
    char text[32];
    const ClipTime& t = state.astro.clipTime;
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", t.year, t.month, t.day);
    caption = text;
  }
  p.label(10, height - 12 - 4, kWhiteText, caption);

  if (bw) {
    for (int x = 0; x < width; ++x) {
      setMapPixel(image, x, 0, Bgr{});
      setMapPixel(image, x, height - 1, Bgr{});
    }
    for (int y = 0; y < height; ++y) {
      setMapPixel(image, 0, y, Bgr{});
      setMapPixel(image, width - 1, y, Bgr{});
    }
  }
}

// Example: bounds from 135 to 141 degrees with mapLng0 137 give ofh = 138 − 137 = 1.
bool centreOnBounds(const GroundMapPicture& picture, double mapLng0, double mapLat0, float* ofh,
                    float* ofv) {
  const GroundBounds& b = picture.bounds;
  if (!b.set) return false;
  *ofh = static_cast<float>((b.minLng + b.maxLng) / 2.0 - mapLng0);
  *ofv = static_cast<float>((b.minLat + b.maxLat) / 2.0 - mapLat0);
  return true;
}

}  // namespace kv2
