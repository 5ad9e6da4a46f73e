/*
 * Pairs measured star images in the clip's still picture with catalogue stars and keeps residuals
 * for each pair. autoLink flood-fills the star-mask regions of the mask layer into grey-weighted
 * centroids and turns each into a StarLink through pixelDirection. It then links each one to the
 * nearest shown star of the display list, which refreshVisibleStars rebuilds and flags first.
 * manualLink and clickLink add or change single links. linkResiduals projects the linked star back
 * through the profile and lens, and linkStatistics summarises the residuals for relinkOutliers and
 * drawLinks. buildFitPoints turns linked stars into fit points, and autoLinkSequence runs these
 * steps in order.
 */
#include "astro/calibration/star_links.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "astro/calibration/mask_layer.h"
#include "astro/calibration/photometric_fit.h"
#include "astro/calibration/sky_overlay.h"
#include "astro/coordinates.h"
#include "astro/lens_model.h"
#include "astro/spherical.h"
#include "core/storage/messages.h"
#include "platform/ui_hooks.h"

namespace kv2 {
namespace {

// Wraps an angle difference into -180..180 so azimuth residuals across north stay small: 350
// becomes -10 and -190 becomes 170.
double reduce180(double a) {
  while (a > 180.0) a -= 360.0;
  while (a < -180.0) a += 360.0;
  return a;
}

// Pixel distance of (x, y) from the profile's axis: the image centre shifted by p_dx and p_dy,
// with the x offset divided by p_yx before the offsets are combined.
double axisDistance(const CalibrationLayerState& state, double x, double y) {
  const CameraProfile& p = state.settings.profile;
  const double ox = (x - state.settings.cx * 0.5 - p.p_dx) / p.p_yx;
  const double oy = y - state.settings.cy * 0.5 - p.p_dy;
  return std::sqrt(oy * oy + ox * ox);
}

// A link on the measured pixel (x, y) with its directions; no star yet.
StarLink linkAt(CalibrationLayerState& state, double x, double y) {
  StarLink link;
  link.x = x;
  link.y = y;
  // px rounds x to the nearest column while py truncates y, the same centre pixel autoLink tests;
  // both are clamped inside the image, or to 0 when the width or height is not positive.
  link.px = std::clamp(static_cast<int>(x + 0.5), 0, std::max(0, state.settings.cx - 1));
  link.py = std::clamp(static_cast<int>(y), 0, std::max(0, state.settings.cy - 1));
  // Fills the horizontal and J2000.0 directions at the clip's time from the measured pixel.
  pixelDirection(state, x, y, &link.az, &link.ev, &link.ra, &link.dec);
  link.lsum = 1.0;
  return link;
}

}  // namespace

// Degrees per image pixel is p_vx over the width, with a zero or negative width treated as 1. For
// example, p_vx 90 and cx 1800 give 0.05 degrees per pixel, so 20 pixels is 1 degree.
double linkSearchLimit(const CalibrationLayerState& state, double pixels) {
  const int cx = state.settings.cx > 0 ? state.settings.cx : 1;
  return state.settings.profile.p_vx / cx * pixels;
}

void pixelDirection(CalibrationLayerState& state, double x, double y, double* az, double* ev,
                    double* ra, double* dec) {
  const CameraProfile& p = state.settings.profile;
  // Pixel to horizontal goes through the profile and lens model; the horizontal result then goes
  // to J2000.0 with the clip's TT date and sidereal time, so clipTime has to be current.
  pixelToHorizontal(p, state.settings.cx, state.settings.cy, &state.astro.lens, x, y, az, ev);
  const ClipTime& t = state.astro.clipTime;
  horizontalToEquatorial(&state.astro.precession, t.mjdTt, t.lstDeg, p.p_lat, *az, *ev, ra, dec);
}

void starDirection(CalibrationLayerState& state, int star, double* az, double* ev) {
  const ClipTime& t = state.astro.clipTime;
  equatorialToHorizontal(&state.astro.precession, t.mjdTt, t.lstDeg, state.settings.profile.p_lat,
                         state.starCatalogue.ra[star], state.starCatalogue.dec[star], az, ev);
}

int refreshVisibleStars(CalibrationLayerState& state) {
  rebuildDisplayList(state.starCatalogue, state.settings.bvf, state.settings.dispmag,
                     &state.displayList);
  const CameraProfile& p = state.settings.profile;
  const ClipTime& t = state.astro.clipTime;
  int inside = 0;
  for (DisplayStar& star : state.displayList.stars) {
    // Hidden stars keep their catalogue index as its bitwise complement: index 5 is stored as -6,
    // and ~(-6) recovers 5 before the flag is set again.
    const int index = star.index < 0 ? ~star.index : star.index;
    double az, el, x, y;
    equatorialToHorizontal(&state.astro.precession, t.mjdTt, t.lstDeg, p.p_lat, star.ra, star.dec,
                           &az, &el);
    // Shown only when no fainter than dispmag and the projection lands on the image; the && skips
    // the projection for faint stars.
    const bool shown =
        star.e <= state.settings.dispmag &&
        projectToPixel(p, state.settings.cx, state.settings.cy, &state.astro.lens, az, el, &x, &y);
    star.index = shown ? index : ~index;
    inside += shown;
  }
  return inside;
}

void linkResiduals(CalibrationLayerState& state, StarLink* link, int star) {
  link->star = star;
  // An out-of-range index leaves the link unlinked and its residual fields as they were.
  if (star < 0 || star >= state.starCatalogue.count()) {
    link->star = -1;
    return;
  }
  double az, ev;
  starDirection(state, star, &az, &ev);
  // starX and starY get the pixel where the current profile and lens put the catalogue star.
  projectToPixel(state.settings.profile, state.settings.cx, state.settings.cy, &state.astro.lens,
                 az, ev, &link->starX, &link->starY);
  link->angularResidual =
      angularDistanceDeg(static_cast<float>(az), static_cast<float>(ev),
                         static_cast<float>(link->az), static_cast<float>(link->ev));
  // Residuals are star minus measured; dAz is wrapped, so a star at 1 degree and a measurement at
  // 359 give 2, not -358.
  link->dAz = reduce180(az - link->az);
  link->dEv = ev - link->ev;
  link->starRadius = axisDistance(state, link->starX, link->starY);
  // Positive when the measured image lies farther from the axis than the predicted star.
  link->radialResidual = axisDistance(state, link->x, link->y) - link->starRadius;
}

int autoLink(CalibrationLayerState& state) {
  CalibrationState& cal = state.calibration;
  // Earlier links and fit points are dropped even when the mask layer then turns out unusable.
  cal.links.clear();
  cal.fitPoints.clear();
  const FrameImage& layer = state.maskLayer;
  const int w = layerWidth(layer), h = layerHeight(layer);
  // The layer needs three bytes for every one of its w x h pixels, or no links are made.
  if (w <= 0 || h <= 0 || layer.pixels.size() < static_cast<size_t>(w) * h * 3) return 0;
  const Settings& s = state.settings;
  // 1: candidate, 2: visited.
  std::vector<uint8_t> work(static_cast<size_t>(w) * h, 0);
  // A candidate's flag byte, with the kMaskOptional bit ignored, must equal kMaskScintillation
  // exactly, so pixels carrying any further flag are left out.
  for (size_t i = 0; i < work.size(); ++i)
    if ((layer.pixels[3 * i + kMaskFlagByte] & ~kMaskOptional & 0xFF) == kMaskScintillation)
      work[i] = 1;
  std::vector<int> stack;
  for (int y0 = 0; y0 < h; ++y0) {
    for (int x0 = 0; x0 < w; ++x0) {
      const size_t first = static_cast<size_t>(y0) * w + x0;
      if (work[first] != 1) continue;
      // Once kMaxStarLinks links exist, this row stops; each later row stops at its first
      // candidate the same way, so no more links are added.
      if (static_cast<int>(cal.links.size()) >= kMaxStarLinks) break;
      double sum = 0, sx = 0, sy = 0;
      int count = 0, extent = 0;
      // Pixels are marked visited when pushed, not when popped, so each one enters the stack at
      // most once.
      work[first] = 2;
      stack.assign(1, static_cast<int>(first));
      while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int x = i % w, y = i / w;
        const double g = layer.pixels[3 * static_cast<size_t>(i) + kMaskGreyByte];
        sum += g;
        // Pixel (x, y) is centred on (x, y), as for meteor centroids and the
        // projection of the profile.
        sx += g * x;
        sy += g * y;
        ++count;
        // extent is the largest city-block distance from the seed, which is the region's first
        // pixel in row order.
        extent = std::max(extent, std::abs(x - x0) + std::abs(y - y0));
        // Four neighbours only, so diagonally touching pixels form separate regions.
        const int nx[4] = {x - 1, x + 1, x, x};
        const int ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; ++k) {
          if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
          const int n = ny[k] * w + nx[k];
          if (work[n] != 1) continue;
          work[n] = 2;
          stack.push_back(n);
        }
      }
      // Regions whose grey weights sum to 1 or less give no link; the negated test also rejects
      // NaN.
      if (!(sum > 1.0)) continue;
      const double x = sx / sum, y = sy / sum;
      // The centroid must lie inside the image less the m_lx1, m_lx2, m_ly1 and m_ly2 margins.
      if (!(x >= s.m_lx1 && x < s.cx - s.m_lx2 && y >= s.m_ly1 && y < s.cy - s.m_ly2)) continue;
      const int tx = std::clamp(static_cast<int>(x + 0.5), 0, w - 1);
      const int ty = std::clamp(static_cast<int>(y), 0, h - 1);
      // After the fill every pixel of this region holds 2, so a 1 under the centroid belongs to
      // another region not yet scanned, and the centroid is dropped.
      if (work[static_cast<size_t>(ty) * w + tx] == 1) continue;
      StarLink link = linkAt(state, x, y);
      link.blobPixels = count;
      link.blobExtent = extent;
      link.weightSum = sum;
      cal.links.push_back(link);
    }
  }
  // Visible flags are refreshed first because nearestStar searches the display list.
  refreshVisibleStars(state);
  const double limit = linkSearchLimit(state, s.m_dlim);
  for (StarLink& link : cal.links) {
    // -1 as the current star asks for the nearest one; links with no star within the limit are
    // kept and still measured through the aperture.
    const int star = nearestStar(state.displayList, -1, link.ra, link.dec, limit);
    if (star >= 0) linkResiduals(state, &link, star);
    measureAperture(state, &link);
  }
  uiHooks().refreshPage(PageId::MaskEditor);
  uiHooks().refreshPage(PageId::ProfileAnalyze);
  return static_cast<int>(cal.links.size());
}

int manualLink(CalibrationLayerState& state, int startX, int startY, int endX, int endY) {
  CalibrationState& cal = state.calibration;
  double az, ev, ra, dec;
  // The star is looked up around the start point's direction, while the link's own pixel is the
  // end point.
  pixelDirection(state, startX, startY, &az, &ev, &ra, &dec);
  const int star = nearestStar(state.displayList, -1, ra, dec, linkSearchLimit(state, 20));
  if (star < 0) {
    cal.linkLabel = "No star is near, click again";
    return -1;
  }
  if (static_cast<int>(cal.links.size()) + 1 >= kMaxStarLinks) FatalError(" MASK COUNT LIMIT");
  StarLink link = linkAt(state, endX, endY);
  linkResiduals(state, &link, star);
  cal.links.push_back(link);
  // The prompt counts on from the links now held, so after the first link it reads "Click Star 2
  // (yellow)".
  char text[64];
  std::snprintf(text, sizeof text, "Click Star %d (yellow)",
                static_cast<int>(cal.links.size()) + 1);
  cal.linkLabel = text;
  return static_cast<int>(cal.links.size()) - 1;
}

int selectLink(const CalibrationLayerState& state, int x, int y) {
  int best = -1;
  double bestDistance = 30.0;
  const auto& links = state.calibration.links;
  for (size_t i = 0; i < links.size(); ++i) {
    const double d = std::fabs(x - links[i].x) + std::fabs(y - links[i].y);
    // The first link within 30 city-block pixels is taken even at exactly 30; later links replace
    // it only when strictly closer, so ties keep the lower index.
    if (d < bestDistance || (best < 0 && d <= bestDistance)) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}

int clickLink(CalibrationLayerState& state, int index, bool right) {
  auto& links = state.calibration.links;
  if (index < 0 || index >= static_cast<int>(links.size())) return -1;
  StarLink& link = links[index];
  if (right) {
    link.star = -1;
  } else {
    // Passing the current star makes nearestStar step on from it; the link is unlinked first so
    // that it stays unlinked when -1 comes back.
    const int star = nearestStar(state.displayList, link.star, link.ra, link.dec,
                                 linkSearchLimit(state, state.settings.m_dlim));
    link.star = -1;
    if (star >= 0) linkResiduals(state, &link, star);
  }
  uiHooks().refreshPage(PageId::MaskEditor);
  uiHooks().refreshPage(PageId::ProfileAnalyze);
  return link.star;
}

int relinkOutliers(CalibrationLayerState& state) {
  auto& links = state.calibration.links;
  // Statistics are taken once, before any link moves, so every test uses the starting means and
  // deviations.
  const LinkStatistics st = linkStatistics(links);
  const double limit = linkSearchLimit(state, state.settings.m_dlim);
  int changed = 0;
  for (StarLink& link : links) {
    if (link.star < 0) continue;
    bool moved = false;
    // nearestStar walks the three nearest and then gives -1, so this ends.
    for (int guard = 0; guard < 5 && link.star >= 0; ++guard) {
      // An outlier has either residual more than two deviations from its mean; with a deviation of
      // 0, any difference from the mean counts.
      if (!(std::fabs(link.dAz - st.meanAz) > 2 * st.sdAz ||
            std::fabs(link.dEv - st.meanEv) > 2 * st.sdEv))
        break;
      const int star = nearestStar(state.displayList, link.star, link.ra, link.dec, limit);
      // A link unlinked with no replacement also counts as changed.
      moved = true;
      link.star = -1;
      if (star < 0) break;
      linkResiduals(state, &link, star);
    }
    changed += moved;
  }
  return changed;
}

void clearLinks(CalibrationLayerState& state) {
  state.calibration.links.clear();
  state.calibration.fitPoints.clear();
  state.calibration.verdict = CalibrationVerdict{};
}

LinkStatistics linkStatistics(const std::vector<StarLink>& links) {
  LinkStatistics st;
  double worstDistance = -1;
  for (size_t i = 0; i < links.size(); ++i) {
    const StarLink& l = links[i];
    if (l.star < 0) continue;
    ++st.count;
    st.meanAz += l.dAz;
    st.meanEv += l.dEv;
    // worst compares pixel distances between the measured position and the projected star, not the
    // angular residuals.
    const double d = std::hypot(l.x - l.starX, l.y - l.starY);
    if (d > worstDistance) {
      worstDistance = d;
      st.worst = static_cast<int>(i);
    }
  }
  // With no linked links, the means and deviations stay 0 and worst stays -1.
  if (st.count == 0) return st;
  st.meanAz /= st.count;
  st.meanEv /= st.count;
  for (const StarLink& l : links) {
    if (l.star < 0) continue;
    st.sdAz += (l.dAz - st.meanAz) * (l.dAz - st.meanAz);
    st.sdEv += (l.dEv - st.meanEv) * (l.dEv - st.meanEv);
  }
  // Divided by the count rather than count - 1, so a single link gives deviations of 0.
  st.sdAz = std::sqrt(st.sdAz / st.count);
  st.sdEv = std::sqrt(st.sdEv / st.count);
  return st;
}

int buildFitPoints(CalibrationLayerState& state) {
  CalibrationState& cal = state.calibration;
  cal.fitPoints.clear();
  for (const StarLink& link : cal.links) {
    if (link.star < 0 || link.star >= state.starCatalogue.count()) continue;
    FitPoint p;
    p.x = link.x;
    p.y = link.y;
    // The direction is recomputed from the catalogue at the clip's time rather than taken from the
    // link's fields.
    starDirection(state, link.star, &p.az, &p.ev);
    cal.fitPoints.push_back(p);
  }
  return static_cast<int>(cal.fitPoints.size());
}

int autoLinkSequence(CalibrationLayerState& state) {
  if (state.settings.a_setsmag) autoDisplayLimit(state);
  autoLink(state);
  // Each round rebuilds fit points and relinks outliers against fresh statistics; the final
  // buildFitPoints makes the points reflect the last relink.
  for (int i = 0; i < 4; ++i) {
    buildFitPoints(state);
    relinkOutliers(state);
  }
  return buildFitPoints(state);
}

namespace {

// Sets one byte of each 3-byte pixel along the border of a (2*half+1)-pixel square centred on (cx,
// cy), skipping points off the picture.
void squareOutline(FrameImage* picture, int cx, int cy, int half, int byte, uint8_t value) {
  const int w = picture->header.biWidth, h = picture->header.biHeight;
  auto put = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    picture->pixels[3 * (static_cast<size_t>(y) * w + x) + byte] = value;
  };
  for (int i = -half; i <= half; ++i) {
    put(cx + i, cy - half);
    put(cx + i, cy + half);
    put(cx - half, cy + i);
    put(cx + half, cy + i);
  }
}

}  // namespace

void drawLinks(const CalibrationLayerState& state, FrameImage* picture) {
  const auto& links = state.calibration.links;
  // Nothing is drawn unless the picture holds three bytes for each of its pixels.
  if (picture->pixels.size() <
      static_cast<size_t>(picture->header.biWidth) * picture->header.biHeight * 3)
    return;
  const LinkStatistics st = linkStatistics(links);
  for (size_t i = 0; i < links.size(); ++i) {
    const StarLink& l = links[i];
    if (l.star < 0) {
      // Unlinked links get only a dim cross at their measured pixel.
      drawCross(picture, l.px, l.py, 80);
      continue;
    }
    drawLine(picture, l.px, l.py, l.starX, l.starY);
    drawCross(picture, l.px, l.py, 255);
    // Uses the same outlier test as relinkOutliers and marks matches on byte 1; the worst link
    // gets a larger square on byte 2.
    if (std::fabs(l.dAz - st.meanAz) > 2 * st.sdAz || std::fabs(l.dEv - st.meanEv) > 2 * st.sdEv)
      squareOutline(picture, l.px, l.py, 5, 1, 150);
    if (static_cast<int>(i) == st.worst) squareOutline(picture, l.px, l.py, 7, 2, 250);
  }
}

}  // namespace kv2
