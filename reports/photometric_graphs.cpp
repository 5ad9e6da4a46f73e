/*
 * Draws the magnitude graphs straight into the pixel buffer of a FrameImage with three bytes per
 * pixel. Canvas wraps the image and sets pixels with bounds checks. drawStarGraph plots the
 * photometric line and each linked star at x = 20 + 64·log10(L). drawLightCurvePanel plots the
 * magnitude of each trail object against its frame number and starts at x = 280 when links exist,
 * so it sits beside the star graph. Each function clears its own rectangle before drawing and
 * returns 0 without drawing when the image or its data do not allow it.
 */
#include "reports/photometric_graphs.h"

#include <algorithm>
#include <cmath>

#include "astro/calibration/photometric_fit.h"

namespace kv2 {
namespace {

// These are bit flags combined with |. Each flag sets one byte of the pixel to 255 and leaves the
// others as they are, so kBlue|kGreen drawn on a red pixel gives white.
constexpr uint8_t kBlue = 1, kGreen = 2, kRed = 4;

struct Canvas {
  FrameImage* image;
  int w, h;
  // A pixel is three bytes with blue first, at index 3·(y·w + x); points outside the image are
  // dropped, so callers may draw past the edges.
  void put(int x, int y, int colours) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &image->pixels[3 * (static_cast<size_t>(y) * w + x)];
    if (colours & kBlue) p[0] = 255;
    if (colours & kGreen) p[1] = 255;
    if (colours & kRed) p[2] = 255;
  }
  void clear(int x0, int x1, int y0, int y1) {  // inclusive
    for (int y = std::max(0, y0); y <= std::min(h - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(w - 1, x1); ++x) {
        uint8_t* p = &image->pixels[3 * (static_cast<size_t>(y) * w + x)];
        p[0] = p[1] = p[2] = 0;
      }
  }
  void hline(int y, int x0, int x1, int c) {
    for (int x = x0; x <= x1; ++x) put(x, y, c);
  }
  void vline(int x, int y0, int y1, int c) {
    for (int y = y0; y <= y1; ++y) put(x, y, c);
  }
};

// Fails when either dimension is not positive or pixels holds fewer than w·h·3 bytes; this check
// is what keeps Canvas indexing inside the buffer.
bool canvasOf(FrameImage* picture, Canvas* c) {
  c->image = picture;
  c->w = picture->header.biWidth;
  c->h = picture->header.biHeight;
  return c->w > 0 && c->h > 0 && picture->pixels.size() >= static_cast<size_t>(c->w) * c->h * 3;
}

// Keeps a plotted point inside the frame: rows above 10 go to 11, and rows at or below the bottom
// edge go to top-1.
int clampRow(double row, int top) {
  if (row < 10) return 11;
  if (row >= top) return top - 1;
  return static_cast<int>(row);
}

}  // namespace

int drawStarGraph(const ReportsLayerState& state, bool lin, FrameImage* picture) {
  const auto& links = state.calibration.links;
  Canvas c;
  if (links.empty() || !canvasOf(picture, &c)) return 0;
  const Settings& s = state.settings;
  const PhotometricLine& line = state.calibration.line;
  // a is at least 8; dispmag 9.5 gives 10 and so h = 250, while dispmag 5 gives a = 8 and h = 210.
  const int a = s.dispmag > 7 ? static_cast<int>(s.dispmag + 1) : 8;
  const int h = 20 * a + 50;
  // Each decade of L moves a point 64 pixels right, so L = 255 lands near x = 174 at the tick
  // drawn above it. In the row scale each magnitude is 20 pixels, m = -2 falls on the bottom edge
  // h, and m = 0 falls at h-40, the long tick.
  auto column = [](double L) { return 20 + 64 * std::log10(L); };
  auto row = [h](double m) { return h - (m + 2) * 20; };
  c.clear(20, 275, 10, h - 1);
  c.hline(10, 20, 275, kGreen);
  c.hline(h, 20, 275, kGreen);
  c.vline(20, 10, h - 1, kGreen);
  c.vline(276, 10, h - 1, kGreen);
  for (int y = 10; y < h; y += 20) c.hline(y, 20, 22, kGreen);
  c.hline(h - 40, 20, 29, kGreen);
  c.vline(static_cast<int>(std::lround(column(255))), 10, 19, kGreen);
  if (lin) {
    const double mRow = row(s.minm);
    if (mRow > 10 && mRow < h) c.hline(static_cast<int>(mRow), 20, 275, kGreen);
    if (s.minl >= 1) {
      const int lCol = static_cast<int>(column(s.minl));
      if (lCol >= 21 && lCol <= 275) c.vline(lCol, 10, h - 1, kGreen);
    }
    // Samples the line every 5% in L from 1 to just below 10000, which covers x from 20 to 276, as
    // separate points.
    for (double L = 1; L < 10000; L *= 1.05)
      c.put(static_cast<int>(column(L)), clampRow(row(magnitudeOf(line, L)), h), kGreen);
  }
  for (const StarLink& l : links) {
    if (l.star < 0 || l.star >= state.starCatalogue.count()) continue;
    // x applies the same 64-per-decade scale as column() to lgL and is clamped inside the frame.
    const int x = std::clamp(static_cast<int>(64 * l.lgL + 20), 20, 275);
    const double bv = state.starCatalogue.bv[l.star];
    const int y = clampRow(row(effectiveMagnitude(state, l.star)), h);
    // A colour index below 0.5 plots cyan (blue and green), 0.5 to 1.0 plots white, and above 1.0
    // plots red.
    c.put(x, y, bv < 0.5 ? kBlue | kGreen : bv <= 1.0 ? kBlue | kGreen | kRed : kRed);
  }
  return h;
}

int drawLightCurvePanel(const ReportsLayerState& state, FrameImage* picture) {
  const AnalysisRun& run = state.analysis;
  Canvas c;
  if (!canvasOf(picture, &c)) return 0;
  int f0 = 0, f1 = -1;
  bool any = false;
  // Uses the smaller of trailCount and the stored trails, so the loops never index past the
  // vector.
  const int trails = std::min(run.trailCount, static_cast<int>(run.trails.size()));
  for (int t = 0; t < trails; ++t) {
    const Trail& tr = run.trails[t];
    if (tr.len <= 0) continue;
    const int first = run.objects[tr.objects[0]].fno;
    const int last = run.objects[tr.objects[tr.len - 1]].fno;
    f0 = any ? std::min(f0, first) : first;
    f1 = any ? std::max(f1, last) : last;
    any = true;
  }
  // With no trail that has objects, or with a last frame below 5, the panel is not drawn.
  if (!any || f1 < 5) return 0;
  const bool links = !state.calibration.links.empty();
  const int x0 = links ? 280 : 20;
  // The panel spans at most 256 frames beside the star graph or 600 on its own; objects past f1
  // are skipped below.
  f1 = std::min(f1, f0 + (links ? 256 : 600));
  const int x1 = x0 + (f1 - f0) + 40;
  // d is at least 5; dispmag 9 gives d = 7 and H = 250.
  const int d = state.settings.dispmag - 2 > 5 ? static_cast<int>(state.settings.dispmag - 2) : 5;
  const int H = 20 * d + 110;
  c.clear(x0, x1 - 1, 10, H - 1);
  c.hline(10, x0, x1 - 1, kGreen);
  c.hline(H, x0, x1 - 1, kGreen);
  c.vline(x0, 10, H - 1, kGreen);
  c.vline(x1, 10, H - 1, kGreen);
  for (int y = 10; y < H; y += 20) c.hline(y, x0, x0 + 2, kGreen);
  c.hline(H - 100, x0, x0 + 9, kGreen);
  for (int t = 0; t < trails; ++t) {
    const Trail& tr = run.trails[t];
    if (tr.len < 2) continue;
    for (int i = 0; i < tr.len; ++i) {
      const FieldObject& o = run.objects[tr.objects[i]];
      if (o.fno > f1) continue;
      const double m = magnitudeOf(state.calibration.line, o.Lsum);
      // Magnitude -5 sits on the bottom edge H and 0 at H-100 (the long tick), with 20 pixels per
      // magnitude; points are yellow (green and red).
      c.put(x0 + 20 + (o.fno - f0), clampRow(H - (m + 5) * 20, H), kGreen | kRed);
    }
  }
  return 1;
}

}  // namespace kv2
