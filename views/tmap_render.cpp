/*
 * Renders the trail map into a picture. PaintTrailMap sizes and clears the image and builds a sky
 * chart from the t_ settings. It then draws in a fixed order, each layer overwriting earlier
 * pixels: grid, catalogue stars, ecliptic with two marked points, centre cross, object trails and
 * radiants, stream radiants with their circles, the clicked point and a bottom text line. Sky
 * drawing goes through ChartPainter, which projects right ascension and declination to chart
 * pixels with y counted upwards and flips y when it writes; labels are collected in
 * picture->labels rather than drawn. The ecliptic is cached in the picture per year.
 */
#include "views/tmap_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/stream_radiant.h"
#include "astro/angles.h"
#include "astro/coordinates.h"
#include "astro/spherical.h"
#include "astro/station_geometry.h"
#include "astro/sun_newcomb.h"
#include "astro/time_scales.h"
#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"

namespace kv2 {

namespace {

// One pixel of a symbol relative to its centre; signed char is enough because no offset here goes
// beyond 6.
struct Offset {
  signed char dx, dy;
};

// The pixel offsets of symbol types 1..14 (dy counted upwards).
std::vector<Offset> symbolOffsets(int type) {
  std::vector<Offset> o;
  // block adds every pixel of the inclusive rectangle x0..x1 by y0..y1.
  auto block = [&](int x0, int x1, int y0, int y1) {
    for (int dy = y0; dy <= y1; ++dy)
      for (int dx = x0; dx <= x1; ++dx)
        o.push_back({static_cast<signed char>(dx), static_cast<signed char>(dy)});
  };
  // Each pair gives a horizontal run of 2*half+1 pixels at dy and its mirror at -dy; type 7's
  // pairs (2,2), (1,3), (0,4) give rows of 5, 7 and 9 pixels, 33 in all.
  auto rows = [&](std::initializer_list<std::pair<int, int>> rowsHalf) {
    // (dy, half width) pairs for dy and -dy
    for (auto [dy, half] : rowsHalf) {
      block(-half, half, dy, dy);
      // Row 0 is added only once so that it is not drawn twice.
      if (dy != 0) block(-half, half, -dy, -dy);
    }
  };
  switch (type) {
    case 1:
      o = {{0, 0}};
      break;
    case 2:
      block(0, 1, 0, 1);
      break;
    case 3:
      o = {{-1, 0}, {0, 0}, {1, 0}, {0, 1}, {-1, -1}};
      break;
    case 4:
      block(-1, 1, -1, 1);
      break;
    case 5:
      block(-1, 1, -1, 1);
      o.push_back({-2, 0});
      o.push_back({2, 0});
      break;
    case 6:
      block(-2, 2, -1, 1);
      break;
    case 7:
      rows({{2, 2}, {1, 3}, {0, 4}});
      break;
    case 8:
      rows({{2, 2}, {1, 3}});
      // The bar fills row 0, which the pairs leave out, and reaches one pixel further right than
      // left.
      block(-5, 6, 0, 0);
      break;
    case 9:
      rows({{4, 1}, {3, 2}, {2, 3}, {1, 4}, {0, 5}});
      break;
    case 10:
      o = {{-1, 0}, {0, 0}, {1, 0}, {0, 1}, {0, -1}};
      break;
    case 11:
      block(-1, 1, -1, 1);
      for (Offset e : {Offset{-2, 0}, Offset{2, 0}, Offset{0, -2}, Offset{0, 3}}) o.push_back(e);
      break;
    case 12:
      block(-2, 2, 0, 0);
      for (Offset e : {Offset{0, -2}, Offset{0, -1}, Offset{0, 1}, Offset{0, 3}}) o.push_back(e);
      break;
    case 13:
    case 14: {
      const int n = type == 13 ? 4 : 2;
      // An X of two diagonals with arms of n pixels: type 13 gives 17 pixels and type 14 gives 9,
      // with the centre added once through k != 0.
      for (int k = -n; k <= n; ++k) {
        o.push_back({static_cast<signed char>(k), static_cast<signed char>(k)});
        if (k != 0) o.push_back({static_cast<signed char>(k), static_cast<signed char>(-k)});
      }
      break;
    }
    // Any other type has no pixels, so drawSymbol draws nothing for it.
    default:
      break;
  }
  return o;
}

// A pixel at chart (x, y up).
void chartPixel(FrameImage& image, const SkyChart& chart, int x, int y, Bgr colour) {
  // The bounds are inclusive because PaintTrailMap makes the chart one pixel smaller than the
  // image in each direction; y is flipped for the top-down image.
  if (x < 0 || y < 0 || x > chart.width || y > chart.height) return;
  setMapPixel(image, x, chart.height - y, colour);
}

Bgr fade(Bgr c) {
  auto f = [](uint8_t v) -> uint8_t {
    // Each channel above 10 drops by 10 but not below 10: 255 becomes 245, 15 becomes 10, and 0
    // stays 0.
    return v > 10 ? static_cast<uint8_t>(std::max(v - 10, 10)) : v;
  };
  return Bgr{f(c.blue), f(c.green), f(c.red)};
}

struct Vec {
  double x, y, z;
};
Vec unit(double raDeg, double decDeg) {
  const double a = raDeg * kDegToRad, d = decDeg * kDegToRad;
  return {std::cos(d) * std::cos(a), std::cos(d) * std::sin(a), std::sin(d)};
}
void toSky(Vec v, double* ra, double* dec) {
  // The vector is normalised first, so non-unit vectors such as the sun's position work too; ra
  // comes back in 0..360.
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  *dec = std::asin(std::clamp(v.z / n, -1.0, 1.0)) * kRadToDeg;
  *ra = std::atan2(v.y, v.x) * kRadToDeg;
  if (*ra < 0) *ra += 360.0;
}

struct ChartPainter {
  FrameImage& image;
  const SkyChart& chart;
  bool bw;
  std::vector<MapLabel>& labels;
  bool text;

  // In black-and-white mode every sky item is drawn in Bgr{}, the colour-mode background, over the
  // white fill.
  Bgr ink(Bgr c) const { return bw ? Bgr{} : c; }

  void point(double ra, double dec, Bgr c) {
    double x, y;
    // Points and symbols need projectSky to return exactly 1, while line() also accepts 0.
    if (projectSky(chart, ra, dec, &x, &y) != 1) return;
    chartPixel(image, chart, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
               ink(c));
  }
  void symbol(double ra, double dec, int type, Bgr c) {
    double x, y;
    if (projectSky(chart, ra, dec, &x, &y) != 1) return;
    drawSymbol(image, chart, type, static_cast<int>(std::lround(x)),
               static_cast<int>(std::lround(y)), ink(c));
  }
  void label(double ra, double dec, int dx, int dy, Bgr c, const std::string& s) {
    if (!text) return;
    double x, y;
    if (projectSky(chart, ra, dec, &x, &y) != 1) return;
    // Labels are placed in top-down image coordinates, so a positive dy moves them down: (8, -4)
    // puts a label 8 pixels right of and 4 above the point.
    addMapLabel(&labels, static_cast<int>(std::lround(x)) + dx,
                chart.height - static_cast<int>(std::lround(y)) + dy,
                LabelColour{c.red, c.green, c.blue}, s);
  }
  // A straight chart line between two sky points, one or two pixels thick;
  // skipped when either has no image or both lie far off the chart.
  void line(double ra1, double dec1, double ra2, double dec2, Bgr c, bool thick) {
    double x1, y1, x2, y2;
    if (projectSky(chart, ra1, dec1, &x1, &y1) < 0) return;
    if (projectSky(chart, ra2, dec2, &x2, &y2) < 0) return;
    // A 300-pixel margin: a line with either end on or near the chart is still drawn, and
    // chartPixel drops its pixels off the chart.
    auto far = [&](double x, double y) {
      return x < -300 || y < -300 || x > chart.width + 300 || y > chart.height + 300;
    };
    if (far(x1, y1) && far(x2, y2)) return;
    const Bgr colour = ink(c);
    walkLine(x1, y1, x2, y2, chart.width + 1, chart.height + 1, 0, [&](int x, int y) {
      chartPixel(image, chart, x, y, colour);
      // A thick line also sets the pixel to the right of each point.
      if (thick) chartPixel(image, chart, x + 1, y, colour);
    });
  }
  // From (ra1, dec1) along the great circle towards (ra2, dec2) for
  // lengthDeg degrees, in pieces of at most 10 degrees fading by 10.
  void arc(double ra1, double dec1, double ra2, double dec2, double lengthDeg, Bgr c, bool thick) {
    const Vec a = unit(ra1, dec1), b = unit(ra2, dec2);
    // The cosine of the angle between the two directions is clamped so that rounding cannot push
    // acos out of its domain.
    const double cosT = std::clamp(a.x * b.x + a.y * b.y + a.z * b.z, -1.0, 1.0);
    const double theta = std::acos(cosT);
    // Nothing is drawn when the two points coincide or the length is not positive.
    if (!std::isfinite(theta) || !std::isfinite(lengthDeg) || theta < 1e-9 || lengthDeg <= 0)
      return;
    // The unit vector perpendicular to a in the plane of a and b.
    Vec u{b.x - cosT * a.x, b.y - cosT * a.y, b.z - cosT * a.z};
    const double n = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    // n is near zero when b is the antipode of a, and the plane of the two is then undefined.
    if (n < 1e-12) return;
    u = {u.x / n, u.y / n, u.z / n};
    // Example: 25 degrees gives 3 pieces of 8.33 degrees, drawn at full colour, then faded once,
    // then twice.
    const int pieces = std::max(1, static_cast<int>(std::ceil(lengthDeg / 10.0)));
    const double step = lengthDeg / pieces * kDegToRad;
    double raA = ra1, decA = dec1;
    for (int k = 1; k <= pieces; ++k) {
      const double t = step * k;
      double raB, decB;
      // The point at angle t from a on the circle through b is a*cos t + u*sin t.
      toSky({a.x * std::cos(t) + u.x * std::sin(t), a.y * std::cos(t) + u.y * std::sin(t),
             a.z * std::cos(t) + u.z * std::sin(t)},
            &raB, &decB);
      line(raA, decA, raB, decB, c, thick);
      c = fade(c);
      raA = raB;
      decA = decB;
    }
  }
};

void drawGrid(ChartPainter& p) {
  const Bgr grid = rgb(64, 64, 112), zeroHour = rgb(144, 64, 64), equator = rgb(64, 128, 144);
  // Meridians every 10 degrees from ra 10 run as 1-degree dots over dec -80..80; ra 0 is drawn
  // later over the full -90..90 in its own colour.
  for (int ra = 10; ra < 360; ra += 10)
    for (int dec = -80; dec <= 80; ++dec) p.point(ra, dec, grid);
  for (int dec = -80; dec <= 80; dec += 10) {
    // The equator is skipped here and drawn below in its own colour.
    if (dec == 0) continue;
    for (int ra = 0; ra < 360; ++ra) p.point(ra, dec, grid);
  }
  // Above dec 80 only the 90, 180 and 270 meridians continue, as half-degree dots up to 89.5; the
  // south has no such extension.
  for (int ra : {90, 180, 270})
    for (double dec = 80; dec <= 89.5; dec += 0.5) p.point(ra, dec, grid);
  for (int dec = -90; dec <= 90; ++dec) p.point(0, dec, zeroHour);
  for (int ra = 0; ra < 360; ++ra) p.point(ra, 0, equator);
  for (int ra : {0, 90, 180, 270})
    for (int dec : {80, 0}) p.label(ra, dec, 2, 2, rgb(160, 160, 200), std::to_string(ra));
}

void buildEcliptic(int year, EclipticPoints* ecliptic) {
  // The cache is keyed only on the year: the same year returns at once, and a new one rebuilds the
  // 366 daily points.
  if (ecliptic->year == year) return;
  ecliptic->year = year;
  ecliptic->ra.clear();
  ecliptic->dec.clear();
  // Adding 2400000.5 to the MJD gives the Julian date of 1 January at 0h; day d is that date plus
  // d.
  const double jd0 = mjdFromCalendar(year, 1, 1, 0, 0, 0.0f) + 2400000.5;
  for (int d = 0; d < 366; ++d) {
    const SunPosition sun = sunPosition(jd0 + d);
    double ra, dec;
    toSky({sun.x, sun.y, sun.z}, &ra, &dec);
    ecliptic->ra.push_back(ra);
    ecliptic->dec.push_back(dec);
  }
}

double reduce360(double a) {
  // fmod keeps the sign, so -30 stays -30 and is then lifted to 330.
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360.0 : a;
}

bool presentLine(CKTABLE* table, int line) {
  // False for a null table, a line out of range or a line not present.
  return table && line >= 0 && line < table->lineCount() && table->IsLinePresent(line);
}

}  // namespace

void drawSymbol(FrameImage& image, const SkyChart& chart, int type, int x, int y, Bgr colour) {
  for (Offset o : symbolOffsets(type)) chartPixel(image, chart, x + o.dx, y + o.dy, colour);
}

int starSymbol(double magnitude) {
  // Brighter stars get larger symbol types: magnitude 1.3 gives 3, -1.4 gives 6, and 4 or fainter
  // gives 1; magnitude -10 or brighter gives 15 or more, which draws nothing.
  return std::max(1, static_cast<int>(std::trunc(5.0 - magnitude)));
}

// Returns false when the radiant is not drawn. With both switches every stream is drawn. With
// stPlus alone, a stream is drawn when it has members or is active. With stStar alone, it is drawn
// only when disp is set. With members the colour is red, or purple under stPlus when disp is off;
// inactive streams mostly take the darker triple.
bool streamColour(bool stStar, bool stPlus, bool disp, int members, bool active, Bgr* colour) {
  const Bgr red = active ? rgb(255, 0, 0) : rgb(160, 0, 0);
  const Bgr purple = active ? rgb(192, 0, 128) : rgb(128, 0, 96);
  if (stStar && stPlus) {
    if (members <= 0)
      *colour = active ? rgb(0, 192, 255) : rgb(0, 96, 160);
    else
      *colour = disp ? red : purple;
    return true;
  }
  if (stPlus) {
    if (members > 0) {
      *colour = disp ? red : purple;
      return true;
    }
    // Without members, an inactive stream is hidden and an active one always takes the bright
    // triple.
    if (!active) return false;
    *colour = rgb(0, 192, 255);
    return true;
  }
  if (stStar) {
    if (!disp) return false;
    *colour = members > 0 ? red : (active ? rgb(0, 160, 255) : rgb(0, 96, 160));
    return true;
  }
  return false;
}

void PaintTrailMap(AppState& state, const TrailMapChoices& choices, int width, int height,
                   TrailMapPicture* picture) {
  const Settings& s = state.settings;
  const bool bw = s.t_bw != 0;
  sizeMapImage(&picture->image, width, height);
  FrameImage& image = picture->image;
  fillMap(image, bw ? Bgr{255, 255, 255} : Bgr{});
  picture->labels.clear();
  // The image, labels and counters are reset on every paint, so nothing from an earlier paint
  // survives.
  picture->trailsDrawn = 0;
  picture->streamsDrawn = 0;
  // The chart is one pixel smaller than the image each way, so the last column and row are still
  // valid chart coordinates.
  const SkyChart chart = makeSkyChart(s.t_ra, s.t_dec, s.t_rot, s.t_scale, width - 1, height - 1);
  picture->chart = chart;
  ChartPainter p{image, chart, bw, picture->labels, s.t_text != 0};
  const ClipTime& t = state.astro.clipTime;

  if (s.t_ax) drawGrid(p);
  if (s.t_star) {
    const StarCatalogue& stars = state.starCatalogue;
    for (int i = 0; i < stars.count(); ++i) {
      const float m = stars.mag[i];
      // Stars fainter than t_mag, that is with a larger magnitude, are skipped.
      if (m > s.t_mag) continue;
      p.symbol(stars.ra[i], stars.dec[i], starSymbol(m), rgb(176, 176, 176));
    }
  }
  if (s.t_ap) {
    buildEcliptic(t.year, &picture->ecliptic);
    for (size_t d = 0; d < picture->ecliptic.ra.size(); ++d)
      p.point(picture->ecliptic.ra[d], picture->ecliptic.dec[d], rgb(112, 112, 0));
    // Noon of the clip's date; the points eclipticPointToEquatorial gives for 90 and 180 are
    // marked with symbol 9 and labelled.
    const double noon = mjdFromCalendar(t.year, t.month, t.day, 12, 0, 0.0f) + 2400000.5;
    double ra, dec;
    eclipticPointToEquatorial(noon, 90, &ra, &dec);
    p.symbol(reduce360(ra), dec, 9, rgb(0, 160, 255));
    p.label(reduce360(ra), dec, 8, -4, rgb(0, 160, 255), "apex");
    eclipticPointToEquatorial(noon, 180, &ra, &dec);
    p.symbol(reduce360(ra), dec, 9, rgb(112, 112, 0));
    p.label(reduce360(ra), dec, 8, -4, rgb(112, 112, 0), "anti-helion");
  }
  if (s.t_ax) {
    const Bgr c = p.ink(rgb(0, 160, 224));
    // The centre cross leaves a gap: only the pixels 2 and 3 away on each axis are set.
    const int cx = chart.width / 2, cy = chart.height / 2;
    for (int d : {2, 3})
      for (int sgn : {-1, 1}) {
        chartPixel(image, chart, cx + sgn * d, cy, c);
        chartPixel(image, chart, cx, cy + sgn * d, c);
      }
  }

  // Objects.
  CKTABLE* objects = state.objects;
  // current is -1 unless the chosen object's line exists in the table.
  const int current = presentLine(objects, state.currentObject) ? state.currentObject : -1;
  if (objects) {
    for (int o = 0; o < objects->lineCount(); ++o) {
      if (!objects->IsLinePresent(o)) continue;
      // An object is shown when it is selected or current, but a class starting with '_' hides it
      // either way.
      if (objects->GetUnsigned(o, ObjCol::sel) == 0 && o != current) continue;
      if (objects->GetTextOrEmpty(o, ObjCol::class_)[0] == '_') continue;
      const double ra1 = objects->GetFloat(o, ObjCol::ra1), dc1 = objects->GetFloat(o, ObjCol::dc1);
      const double ra2 = objects->GetFloat(o, ObjCol::ra2), dc2 = objects->GetFloat(o, ObjCol::dc2);
      const double len = angularDistanceDeg(static_cast<float>(ra1), static_cast<float>(dc1),
                                            static_cast<float>(ra2), static_cast<float>(dc2));
      // The counter goes up for every shown object, even when its arcs fall off the chart.
      ++picture->trailsDrawn;
      // From the start point towards the end's antipode the angle is 180 - len, so this thin arc
      // runs back from the start to the antipode of the end; together with the thick trail it
      // makes a half circle. Example: len 12 gives 168 degrees in 17 pieces, the green fading from
      // 255 to 95.
      p.arc(ra1, dc1, reduce360(ra2 + 180.0), -dc2, 180.0 - len,
            o == current ? rgb(255, 255, 255) : rgb(0, 255, 0), false);
      p.arc(ra1, dc1, ra2, dc2, len, rgb(255, 0, 0), true);
      // A radiant is marked only when its ra is above 0.
      if (s.t_Ro && objects->GetFloat(o, ObjCol::rao) > 0)
        p.symbol(objects->GetFloat(o, ObjCol::rao), objects->GetFloat(o, ObjCol::dco), 14,
                 rgb(255, 255, 0));
      if (s.t_Rt && objects->GetFloat(o, ObjCol::rat) > 0)
        p.symbol(objects->GetFloat(o, ObjCol::rat), objects->GetFloat(o, ObjCol::dct), 14,
                 rgb(255, 0, 0));
    }
    if (current >= 0) {
      double ra, dec;
      horizontalToEquatorial(&state.astro.precession, t.mjdTt, t.lstDeg, s.profile.p_lat, 0.0, 90.0,
                             &ra, &dec);
      p.symbol(ra, dec, 12, rgb(255, 255, 255));
    }
  }

  // Streams.
  const double sol = reduce360(solarLongitude(t.jdTt) + choices.dayOffset * 360.0 / 365.25);
  picture->solarLongitude = sol;
  CKTABLE* streams = state.streams;
  if (streams && (s.t_st || s.t_st2)) {
    const double w = s.c_ddays * 360.0 / 365.25;
    std::vector<int> order = choices.streamOrder;
    if (order.empty())
      for (int line = 1; line < streams->lineCount(); ++line) order.push_back(line);
    for (int line : order) {
      if (!presentLine(streams, line)) continue;
      const double a = wrapSigned180(sol - streams->GetFloat(line, StreamCol::sol1));
      const double b = wrapSigned180(sol - streams->GetFloat(line, StreamCol::sol2));
      // Active from w degrees before sol1 to 60 after it, and from 60 before sol2 to w after it,
      // each difference wrapped to -180..180. Example: sol1 100, sol2 120, w 2: sol 110 gives a =
      // 10 and b = -10, so the stream is active; sol 97 gives a = -3, so it is not.
      const bool active = -w <= a && a <= 60.0 && -60.0 <= b && b <= w;
      Bgr colour;
      if (!streamColour(s.t_st != 0, s.t_st2 != 0, streams->GetUnsigned(line, StreamCol::disp) != 0,
                        streams->GetInt(line, StreamCol::cnt), active, &colour))
        continue;
      // The selected stream is drawn in white, whatever colour streamColour chose.
      if (line == choices.selectedStream) colour = rgb(255, 255, 255);
      double ra, dec;
      streamRadiant(*streams, line, sol, &ra, &dec);
      ++picture->streamsDrawn;
      p.symbol(ra, dec, 3, colour);
      // The circle radius is sdr times c_Nr in degrees, dotted at 36 position angles 10 degrees
      // apart.
      const double r = streams->GetFloat(line, StreamCol::sdr) * s.c_Nr;
      for (int pa = 0; pa < 360; pa += 10) {
        double pra, pdec;
        destinationPoint(ra, dec, pa, r, &pra, &pdec);
        p.point(pra, pdec, colour);
      }
      p.label(ra, dec, 4, -12, colour, streams->GetTextOrEmpty(line, StreamCol::code));
    }
  }

  if (choices.clickShown) {
    const int x = static_cast<int>(std::lround(choices.clickX));
    const int y = static_cast<int>(std::lround(choices.clickY));
    drawSymbol(image, chart, 13, x, y, p.ink(rgb(255, 255, 255)));
    double ra, dec;
    // clickX and clickY are chart pixels with y up, and unprojectSky is given chart.height - y,
    // the image row.
    unprojectSky(chart, x, chart.height - y, &ra, &dec);
    char text[64];
    std::snprintf(text, sizeof text, "ra=%.1f dec=%.1f", ra, dec);
    if (s.t_text)
      addMapLabel(&picture->labels, x + 20, chart.height - y - 6, LabelColour{255, 255, 255}, text);
  }

  // The bottom line.
  char text[320];
  // snprintf truncates to the buffer, so a long clip name or class cannot overrun text.
  std::snprintf(text, sizeof text, "%04d/%02d/%02d sol=%.1f", t.year, t.month, t.day, sol);
  addMapLabel(&picture->labels, 10, chart.height - 16, LabelColour{255, 255, 255}, text);
  if (presentLine(state.clips, state.currentClip)) {
    const char* clip = state.clips->GetTextOrEmpty(state.currentClip, ClipCol::clip_name);
    // The object's class and magnitude are appended only when a current object exists.
    if (current >= 0)
      std::snprintf(text, sizeof text, "%s (%s mag=%.1f)", clip,
                    objects->GetTextOrEmpty(current, ObjCol::class_),
                    objects->GetFloat(current, ObjCol::mag));
    else
      std::snprintf(text, sizeof text, "%s", clip);
    addMapLabel(&picture->labels, 160, chart.height - 16, LabelColour{255, 255, 255}, text);
  }

  // Black-and-white pictures get a one-pixel frame in Bgr{} round the image edge, drawn last so
  // nothing covers it.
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

}  // namespace kv2
