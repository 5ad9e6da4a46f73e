#include "astro/calibration/calibration_sequence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <vector>

#include "astro/calibration/mask_auto.h"
#include "astro/calibration/mask_layer.h"
#include "astro/calibration/photometric_fit.h"
#include "astro/calibration/pointing_fit.h"
#include "astro/calibration/profile_calibration.h"
#include "astro/calibration/sky_match.h"
#include "astro/calibration/star_links.h"
#include "astro/lens_model.h"

namespace kv2 {
namespace {

constexpr int kMaxBrightStars = 20;
// Bright stars beyond this share of the half diagonal from the image centre
// make the outer part, where a fit with the wrong lens goes astray first.
constexpr double kOuterRadiusShare = 0.6;
constexpr int kMinOuterStars = 4;
// Links from which the field of view is fitted too.
constexpr int kFreeFieldOfViewLinks = 12;

struct SkyStar {
  int index = 0;  // catalogue index
  float e = 0;    // effective magnitude
  double az = 0, ev = 0;
};

// Every star of the display list with its horizontal direction at the clip's
// time, brightest first.
std::vector<SkyStar> skyStars(CalibrationLayerState& state) {
  refreshVisibleStars(state);
  std::vector<SkyStar> sky;
  sky.reserve(state.displayList.stars.size());
  for (const DisplayStar& d : state.displayList.stars) {
    SkyStar star;
    star.index = d.index < 0 ? ~d.index : d.index;
    if (star.index >= state.starCatalogue.count()) continue;
    star.e = d.e;
    starDirection(state, star.index, &star.az, &star.ev);
    if (star.ev < -1.0) continue;
    sky.push_back(star);
  }
  std::stable_sort(sky.begin(), sky.end(),
                   [](const SkyStar& a, const SkyStar& b) { return a.e < b.e; });
  return sky;
}

// The sky stars projected through the current profile that land within
// margin pixels of the image; which[i] is the sky star of point i.
std::vector<PlanePoint> projectSky(CalibrationLayerState& state, const std::vector<SkyStar>& sky,
                                   double margin, std::vector<int>* which) {
  const Settings& s = state.settings;
  std::vector<PlanePoint> points;
  which->clear();
  for (size_t i = 0; i < sky.size(); ++i) {
    double x = 0, y = 0;
    const int inside =
        projectToPixel(s.profile, s.cx, s.cy, &state.astro.lens, sky[i].az, sky[i].ev, &x, &y);
    if (!inside && x == 0 && y == 0) continue;  // beyond the lens model's reach
    if (x < -margin || y < -margin || x > s.cx + margin || y > s.cy + margin) continue;
    points.push_back({x, y});
    which->push_back(static_cast<int>(i));
  }
  return points;
}

// Links each image star to the sky star it is mutual nearest with under
// the current profile (within radius pixels); the others lose their star.
// Returns the number of links.
int relink(CalibrationLayerState& state, const std::vector<SkyStar>& sky, double radius) {
  auto& links = state.calibration.links;
  std::vector<int> which;
  const std::vector<PlanePoint> projected = projectSky(state, sky, radius, &which);
  std::vector<PlanePoint> image(links.size());
  for (size_t i = 0; i < links.size(); ++i) image[i] = {links[i].x, links[i].y};
  for (StarLink& link : links) {
    link.star = -1;
    pixelDirection(state, link.x, link.y, &link.az, &link.ev, &link.ra, &link.dec);
  }
  const std::vector<PointPair> pairs = mutualNearest(image, projected, radius);
  for (const PointPair& pair : pairs)
    linkResiduals(state, &links[pair.a], sky[which[pair.b]].index);
  return static_cast<int>(pairs.size());
}

// Fits the pointing (and with enough links the field of view) on the
// current links.
void fitOnLinks(CalibrationLayerState& state, int links) {
  buildFitPoints(state);
  fitPointing(adjustTargetOf(state), links >= kFreeFieldOfViewLinks);
}

// Fits every parameter the links support (lens terms, axis offset) on the
// current links.
void fitModelOnLinks(CalibrationLayerState& state) {
  buildFitPoints(state);
  const Settings& s = state.settings;
  fitProfileModel(adjustTargetOf(state),
                  freedomForPoints(s.profile, state.calibration.fitPoints, s.cx, s.cy));
}

// The 90th percentile of the fit points' residuals in pixels.
double residualPercentile90(CalibrationLayerState& state) {
  const AdjustTarget t = adjustTargetOf(state);
  std::vector<double> d;
  for (const FitPoint& f : *t.points) {
    double x = 0, y = 0;
    projectToPixel(*t.profile, t.cx, t.cy, t.lens, f.az, f.ev, &x, &y);
    d.push_back(std::hypot(x - f.x, y - f.y));
  }
  if (d.empty()) return -1;
  const size_t at = std::min(d.size() - 1, static_cast<size_t>(std::ceil(0.9 * d.size())) - 1);
  std::nth_element(d.begin(), d.begin() + at, d.end());
  return d[at];
}

bool onAreaMask(const CalibrationLayerState& state, double x, double y) {
  const FrameImage& layer = state.maskLayer;
  const int w = layerWidth(layer), h = layerHeight(layer);
  const int ix = static_cast<int>(std::floor(x + 0.5)), iy = static_cast<int>(std::floor(y + 0.5));
  if (ix < 0 || iy < 0 || ix >= w || iy >= h) return true;
  const size_t at = 3 * (static_cast<size_t>(iy) * w + ix) + kMaskFlagByte;
  if (at >= layer.pixels.size()) return false;
  const int flags = layer.pixels[at] & ~kMaskOptional & 0xFF;
  return flags != 0 && flags != kMaskScintillation;
}

void fail(CalibrationVerdict* v, const char* reason) {
  v->accepted = false;
  v->reason = reason;
}

// Whether a star shows within kBrightMatchPixels of (x, y) in the still's
// grey values: a peak well above the background of the window's border, its
// brightness centre near (x, y). Measured on the image itself, so a star the
// star mask missed or merged with noise still counts.

bool starImageAt(const CalibrationLayerState& state, double x, double y) {
  const FrameImage& layer = state.maskLayer;
  const int w = layerWidth(layer), h = layerHeight(layer);
  const int ix = static_cast<int>(std::floor(x + 0.5)), iy = static_cast<int>(std::floor(y + 0.5));
  constexpr int kHalf = 4;  // a 9 x 9 window; its border gives the background
  if (ix - kHalf < 0 || iy - kHalf < 0 || ix + kHalf >= w || iy + kHalf >= h) return false;
  if (layer.pixels.size() < static_cast<size_t>(w) * h * 3) return false;
  auto grey = [&](int px, int py) {
    return static_cast<double>(
        layer.pixels[3 * (static_cast<size_t>(py) * w + px) + kMaskGreyByte]);
  };
  double sum = 0, sum2 = 0;
  int n = 0;
  for (int dy = -kHalf; dy <= kHalf; ++dy)
    for (int dx = -kHalf; dx <= kHalf; ++dx) {
      if (std::abs(dx) != kHalf && std::abs(dy) != kHalf) continue;
      const double g = grey(ix + dx, iy + dy);
      sum += g;
      sum2 += g * g;
      ++n;
    }
  const double background = sum / n;
  const double sigma = std::sqrt(std::max(0.0, sum2 / n - background * background));
  // Brightness centre of what stands above the background inside the border.
  const double level = background + 2 * sigma;
  double weight = 0, wx = 0, wy = 0, peak = 0;
  for (int dy = -kHalf + 1; dy < kHalf; ++dy)
    for (int dx = -kHalf + 1; dx < kHalf; ++dx) {
      const double g = grey(ix + dx, iy + dy) - level;
      peak = std::max(peak, g + 2 * sigma);
      if (g <= 0) continue;
      weight += g;
      wx += g * (ix + dx);
      wy += g * (iy + dy);
    }
  if (!(peak > std::max(5 * sigma, 6.0)) || !(weight > 0)) return false;
  return std::hypot(wx / weight - x, wy / weight - y) <= kBrightMatchPixels;
}

// The acceptance test of the profile in force: links made again at 2 pixels,
// their mean and 90th percentile residual, and the bright stars found over
// the whole image and over its outer part. Fills v but for imageStars.
void judgeOnLinks(CalibrationLayerState& state, const std::vector<SkyStar>& sky,
                  CalibrationVerdict* v) {
  const int count = relink(state, sky, 2.0);
  buildFitPoints(state);
  v->links = count;
  v->meanPixels = count > 0 ? meanPixelError(state) : -1;
  v->p90Pixels = count > 0 ? residualPercentile90(state) : -1;
  const BrightStarCheck bright = brightStarCheck(state);
  v->brightStars = bright.stars;
  v->brightShare = bright.share;
  v->outerStars = bright.outerStars;
  v->outerShare = bright.outerShare;
  // A good centre does not make up for stray corners: the outer bright stars
  // must be found as well as the inner ones.
  const bool outerFound =
      bright.outerStars < kMinOuterStars || bright.outerShare >= kMinBrightShare;
  v->accepted = count >= kMinCalibrationLinks && v->meanPixels <= kMaxCalibrationMeanPixels &&
                v->p90Pixels <= kMaxCalibrationP90Pixels && bright.share >= kMinBrightShare &&
                outerFound;
  v->reason.clear();
  if (!v->accepted) v->reason = count < kMinCalibrationLinks ? "too few stars" : "poor fit";
}

}  // namespace

CalibrationVerdict judgeLoadedProfile(CalibrationLayerState& state) {
  CalibrationVerdict v;
  v.asked = true;
  v.imageStars = static_cast<int>(state.calibration.links.size());
  judgeOnLinks(state, skyStars(state), &v);
  return v;
}

BrightStarCheck brightStarCheck(CalibrationLayerState& state) {
  BrightStarCheck check;
  const Settings& s = state.settings;
  const std::vector<SkyStar> sky = skyStars(state);
  const double outerRadius = kOuterRadiusShare * 0.5 * std::hypot(s.cx, s.cy);
  int found = 0, outerFound = 0;
  for (const SkyStar& star : sky) {
    if (check.stars >= kMaxBrightStars && check.outerStars >= kMaxBrightStars) break;
    double x = 0, y = 0;
    if (!projectToPixel(s.profile, s.cx, s.cy, &state.astro.lens, star.az, star.ev, &x, &y))
      continue;
    if (!(x >= s.m_lx1 && x < s.cx - s.m_lx2 && y >= s.m_ly1 && y < s.cy - s.m_ly2)) continue;
    if (onAreaMask(state, x, y)) continue;
    const bool outer = std::hypot(x - 0.5 * s.cx, y - 0.5 * s.cy) > outerRadius;
    const bool counted = check.stars < kMaxBrightStars;
    const bool countedOuter = outer && check.outerStars < kMaxBrightStars;
    if (!counted && !countedOuter) continue;
    const bool seen = starImageAt(state, x, y);
    if (counted) {
      ++check.stars;
      found += seen;
    }
    if (countedOuter) {
      ++check.outerStars;
      outerFound += seen;
    }
  }
  if (check.stars > 0) check.share = static_cast<double>(found) / check.stars;
  if (check.outerStars > 0) check.outerShare = static_cast<double>(outerFound) / check.outerStars;
  return check;
}

CalibrationOutcome calibrateLoadedClip(CalibrationLayerState& state, bool full, bool photometry) {
  CalibrationOutcome out;
  CalibrationVerdict& v = out.verdict;
  v.asked = true;
  Settings& s = state.settings;
  const CameraProfile rough = s.profile;
  if (s.a_setsmag) autoDisplayLimit(state);
  autoLink(state);
  auto& links = state.calibration.links;
  if (static_cast<int>(links.size()) < kMinCalibrationLinks && !state.stillImage.pixels.empty()) {
    // Too few star masks (a capture mask with a handful): build them afresh.
    starMask(&state.maskLayer, s.m_slev, s.m_ssize, s.m_smax);
    autoLink(state);
  }
  for (StarLink& link : links) link.star = -1;
  const std::vector<SkyStar> sky = skyStars(state);
  {
    // A low star-mask level turns noise into thousands of faint "stars" that
    // would give every catalogue star a partner by chance: only the brightest
    // above their background (the aperture sum), a few times the catalogue
    // stars the field can show, take part.
    std::vector<int> inField;
    projectSky(state, sky, 0, &inField);
    const size_t keep = std::max<size_t>(60, 3 * inField.size());
    if (links.size() > keep) {
      std::vector<double> weights;
      for (const StarLink& l : links) weights.push_back(l.lsum);
      std::nth_element(weights.begin(), weights.begin() + (keep - 1), weights.end(),
                       std::greater<double>());
      const double least = weights[keep - 1];
      size_t kept = 0;
      std::vector<StarLink> bright;
      for (const StarLink& l : links)
        if (l.lsum > least && kept < keep) {
          bright.push_back(l);
          ++kept;
        }
      for (const StarLink& l : links)
        if (l.lsum == least && kept < keep) {
          bright.push_back(l);
          ++kept;
        }
      links.swap(bright);
    }
  }
  v.imageStars = static_cast<int>(links.size());

  // Image stars brightest first (above their background) for the pairs of
  // the first match.
  std::vector<int> order(links.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return links[a].lsum > links[b].lsum; });
  std::vector<PlanePoint> image;
  for (int i : order) image.push_back({links[i].x, links[i].y});
  const double pixelsPerDegree = s.cx / std::max(1e-3f, s.profile.p_vx);
  std::vector<int> which;
  const std::vector<PlanePoint> projected = projectSky(state, sky, 4 * pixelsPerDegree, &which);

  if (v.imageStars < kMinCalibrationLinks ||
      static_cast<int>(projected.size()) < kMinCalibrationLinks) {
    fail(&v, "too few stars");
  } else {
    SimilarityLimits limits;
    limits.centre = {s.cx * 0.5, s.cy * 0.5};
    limits.maxShift = 4.5 * pixelsPerDegree;
    limits.radius = std::max(4.0, 0.008 * s.cx);
    limits.minPairSeparation = 0.1 * s.cx;
    const SimilarityMatch match = findSimilarity(image, projected, limits);
    if (match.matches < kMinCalibrationLinks) {
      fail(&v, "no match");
    } else {
      // The first links: the catalogue carried by the similarity.
      std::vector<PlanePoint> moved(projected.size());
      for (size_t i = 0; i < projected.size(); ++i) moved[i] = match.transform.apply(projected[i]);
      const std::vector<PointPair> first = mutualNearest(image, moved, limits.radius);
      for (const PointPair& pair : first)
        linkResiduals(state, &links[order[pair.a]], sky[which[pair.b]].index);
      fitOnLinks(state, static_cast<int>(first.size()));
      // Then links under the fitted profile itself, with ever smaller radii.
      int count = 0;
      for (double radius : {limits.radius, 3.0, 2.0, 2.0}) {
        count = relink(state, sky, radius);
        if (count < 2) break;
        fitOnLinks(state, count);
      }
      // Then the whole model, as far as the links carry it: the lens terms
      // and the axis offset bring the outer stars in, which the wider radii
      // of the first rounds link, and the narrow ones keep only close pairs.
      // Once the narrow rounds have settled, the corner stars they dropped
      // (a strong lens leaves them two pixels out) are taken in again at a
      // wider radius, refitted, and the last round is narrow again.
      if (count >= kMinCalibrationLinks) {
        constexpr double kModelRounds[] = {5, 4, 3, 2, 2, 2, 3, 3, 2, 3, 3, 2};
        for (double radius : kModelRounds) {
          count = relink(state, sky, radius);
          if (count < kMinCalibrationLinks) break;
          fitModelOnLinks(state);
        }
      }
      if (full && count >= 3) {
        buildFitPoints(state);
        runAdjustment(adjustTargetOf(state), nullptr, nullptr);
        count = relink(state, sky, 2.0);
      }
      judgeOnLinks(state, sky, &v);
    }
  }
  if (!v.accepted) {
    // Nothing of a rejected fit stays: the rough profile, no star links.
    s.profile = rough;
    buildRadialTable(s.profile, s.cx, &state.astro.lens.radial);
    for (StarLink& link : links) {
      link.star = -1;
      pixelDirection(state, link.x, link.y, &link.az, &link.ev, &link.ra, &link.dec);
    }
  }
  out.fitPoints = buildFitPoints(state);
  if (out.fitPoints > 0) out.meanPixelError = meanPixelError(state);
  if (v.accepted && photometry) out.photometricLinks = fitPhotometry(state).n;
  profileSummary(state);
  state.calibration.verdict = v;
  return out;
}

std::string verdictText(const CalibrationVerdict& verdict) {
  if (!verdict.nightProfile.empty())
    return "night profile of " + verdict.nightProfile + " (alone: " + verdict.reason + ")";
  return verdict.accepted ? "calibrated" : "not calibrated: " + verdict.reason;
}

std::string verdictEvidence(const CalibrationVerdict& v) {
  char text[224];
  std::snprintf(text, sizeof text,
                "stars=%d links=%d mean_px=%.3f p90_px=%.3f bright=%d bright_share=%.2f "
                "outer=%d outer_share=%.2f",
                v.imageStars, v.links, v.meanPixels, v.p90Pixels, v.brightStars, v.brightShare,
                v.outerStars, v.outerShare);
  return text;
}

}  // namespace kv2
