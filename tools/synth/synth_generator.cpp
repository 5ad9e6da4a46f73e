// One synthetic clip: plan the object, draw the still sky, render every
// frame (each field at its own instant), encode, and write the capture
// program's files and the truth file beside the video.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/storage/messages.h"
#include "tools/synth/synth_capture.h"
#include "tools/synth/synth_clip.h"
#include "tools/synth/synth_files.h"
#include "tools/synth/synth_json.h"
#include "tools/synth/synth_render.h"
#include "tools/synth/synth_rng.h"

namespace kv2::synth {

namespace {

constexpr double kDeg = 0.01745329251994329;
constexpr double kRad = 57.29577951308234;
constexpr double kMeteorSigma = 1.3;  // pixels
constexpr double kStarSigma = 0.95;
constexpr double kMaxMeteorMag = 6.0;  // a meteor fainter than this counts as not shown

Vec3 scaled(const Vec3& v, double k) { return {v[0] * k, v[1] * k, v[2] * k}; }
Vec3 plus(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
// atan2 of |a x b| and a.b gives the angle between the vectors without needing unit length, and it
// stays accurate near 0 and 180 degrees.
double angleDeg(const Vec3& a, const Vec3& b) {
  Vec3 c = cross(a, b);
  return std::atan2(std::sqrt(dot(c, c)), dot(a, b)) * kRad;
}

Vec3 horizontalUnit(double az, double el) { return unitFromLonLat(az, el); }

// Everything needed to place and light the object at any instant. It moves along the great circle
// through start in the direction of tangent, at omega degrees per second from t0.
struct ObjectPlan {
  ObjectKind kind = ObjectKind::None;
  Vec3 start{1, 0, 0}, tangent{0, 1, 0};  // horizontal unit vectors
  double omega = 0;                       // degrees per second along the great circle
  double t0 = 0, duration = 0;            // seconds from the first frame
  double peakMag = 0;
  double sigma = kMeteorSigma;
  bool hasRadiant = false;
  double radAz = 0, radEl = 0, radRa = 0, radDec = 0;
  double vInfinity = 0, distanceFromRadiant = 0;
  std::string stream;
  // plane: a strobe flashing on the steady light
  double blinkStart = 0, blinkPeriod = 0, blinkOn = 0, blinkMag = 0, blinkDx = 0, blinkDy = 0;
};

// Rotates start toward tangent by omega * (t - t0) degrees. With start and tangent orthogonal unit
// vectors, the result stays a unit vector on their great circle. Before t0 it runs backwards along
// the same circle.
Vec3 directionAt(const ObjectPlan& p, double t) {
  double a = p.omega * (t - p.t0) * kDeg;
  return plus(scaled(p.start, std::cos(a)), scaled(p.tangent, std::sin(a)));
}

// Magnitude of the object at time t; false when it does not show.
bool magnitudeAt(const ObjectPlan& p, double t, double& mag) {
  switch (p.kind) {
    case ObjectKind::Shower:
    case ObjectKind::Sporadic: {
      // u is the fraction of the meteor's life already past. The light curve f is 0 at both ends,
      // so u outside (0, 1), or an f that has vanished, counts as not showing.
      double u = (t - p.t0) / p.duration;
      if (u <= 0 || u >= 1) return false;
      // Rises slowly, peaks past the middle, ends fast.
      double f = std::pow(std::sin(3.141592653589793 * std::pow(u, 0.75)), 1.5);
      if (f <= 1e-6) return false;
      // Magnitude is peakMag where f = 1 and grows as f falls: f = 0.1 gives peakMag + 2.5.
      mag = p.peakMag - 2.5 * std::log10(f);
      return mag <= kMaxMeteorMag;
    }
    case ObjectKind::Plane:
      // The 1e-9 slack keeps a sample at exactly t0 from being lost to rounding in head / fps.
      if (t < p.t0 - 1e-9) return false;
      mag = p.peakMag;
      return true;
    case ObjectKind::Flash:
      // The flash shows in the half-open window [t0, t0 + duration); with duration 1/fps that is
      // one frame.
      if (t < p.t0 - 1e-9 || t >= p.t0 + p.duration - 1e-9) return false;
      mag = p.peakMag;
      return true;
    case ObjectKind::None:
      return false;
  }
  return false;
}

// Bundles the clip's references and sky time so that planners and view tests share one argument.
// The references must outlive it. lambda is filled in after construction.
struct Geometry {
  const ClipSpec& spec;
  const LensModel& lens;
  const std::vector<int>& groundTop;
  SkyTime sky;
  double lambda;
};

// y counts from the bottom row, so the margin applies only to the left, right and top edges. At
// the bottom the point must instead clear the ground at its column by more than 6 rows.
bool insideSky(const Geometry& g, double x, double y, double marginFraction) {
  double mx = g.spec.width * marginFraction, my = g.spec.height * marginFraction;
  if (x < mx || x > g.spec.width - mx || y > g.spec.height - my) return false;
  int xi = std::clamp(static_cast<int>(x), 0, g.spec.width - 1);
  return y > g.groundTop[xi] + 6;
}

bool endsInView(const Geometry& g, const ObjectPlan& p) {
  // Only the start, middle and end of the path are tested, each inside a 4 % margin.
  for (double f : {0.0, 0.5, 1.0}) {
    Vec3 v = directionAt(p, p.t0 + f * p.duration);
    double az, el, x, y;
    lonLatFromUnit(v, az, el);
    if (!g.lens.projectToPixel(az, el, x, y) || !insideSky(g, x, y, 0.04)) return false;
  }
  return true;
}

Vec3 randomStart(const Geometry& g, Pcg32& rng) {
  const int w = g.spec.width, h = g.spec.height;
  // Starts are drawn from the middle 70 % of the width, and in height from the highest ground plus
  // 12 % of the height (at least 30 %) up to 90 %. With h = 480 and ground max 40, y is in [144,
  // 432].
  int groundMax = *std::max_element(g.groundTop.begin(), g.groundTop.end());
  double x = rng.uniform(0.15 * w, 0.85 * w);
  double y = rng.uniform(std::max(groundMax + 0.12 * h, 0.3 * h), 0.9 * h);
  double az, el;
  g.lens.pixelToHorizontal(x, y, az, el);
  return horizontalUnit(az, el);
}

// Builds a unit tangent at s at a uniform random angle. e1 is horizontal (s x up), replaced by s x
// (1, 0, 0) when s points straight up; e2 completes a pair perpendicular to s.
Vec3 randomTangent(const Vec3& s, Pcg32& rng) {
  Vec3 up{0, 0, 1};
  Vec3 e1 = cross(s, up);
  if (dot(e1, e1) < 1e-8) e1 = cross(s, Vec3{1, 0, 0});
  e1 = normalized(e1);
  Vec3 e2 = cross(s, e1);
  double phi = rng.uniform(0, 2 * 3.141592653589793);
  return normalized(plus(scaled(e1, std::cos(phi)), scaled(e2, std::sin(phi))));
}

// The radiant of a stream as the classification corrects it: drifted to the
// solar longitude, then moved for zenith attraction.
void correctedRadiant(const Geometry& g, const Stream& s, double& az, double& el, double& ra,
                      double& dec, double& vInf) {
  double r0, d0;
  streamRadiant(s, g.lambda, r0, d0);
  const CameraProfile& p = g.spec.profile;
  equatorialToHorizontal(g.sky.mjdTt, g.sky.lstDeg, p.p_lat, r0, d0, az, el);
  el = zenithAttractedElevation(el, streamVelocity(s, g.lambda), vInf);
  horizontalToEquatorial(g.sky.mjdTt, g.sky.lstDeg, p.p_lat, az, el, ra, dec);
}

// The default for except is given at the definition, so calls before it must pass all arguments,
// as planShower does.
bool streamCouldClaim(const Geometry& g, const SynthContext& ctx, const Vec3& s, const Vec3& t,
                      double scatterFactor, double extra, const std::string& except);

bool planShower(const Geometry& g, const SynthContext& ctx, Pcg32& rng, ObjectPlan& p,
                std::string& error) {
  const Stream* stream = nullptr;
  // If stream codes repeat, the last match wins.
  for (const Stream& s : ctx.streams)
    if (s.code == g.spec.stream) stream = &s;
  if (!stream) {
    error = "stream " + g.spec.stream + " is not in the stream catalogue";
    return false;
  }
  p.stream = stream->code;
  correctedRadiant(g, *stream, p.radAz, p.radEl, p.radRa, p.radDec, p.vInfinity);
  p.hasRadiant = true;
  // The horizon test uses the elevation after correction.
  if (p.radEl < 0) {
    error = "the radiant of " + stream->code + " is below the horizon at the clip time";
    return false;
  }
  const Vec3 radiant = horizontalUnit(p.radAz, p.radEl);
  // Up to 4 rounds of 150 draws. Each failed round shortens the meteor by 30 %, so a shorter path
  // may fit: 0.6 s is tried, then 0.42, 0.294 and 0.206 s.
  for (int round = 0; round < 4; ++round) {
    for (int attempt = 0; attempt < 150; ++attempt) {
      Vec3 s = randomStart(g, rng);
      double d = angleDeg(s, radiant);
      // Starts closer than 15 degrees to the radiant, or farther than 150 degrees from it, are
      // skipped.
      if (d < 15 || d > 150) continue;
      double az, el;
      lonLatFromUnit(s, az, el);
      double omega = angularVelocityForEntrySpeed(p.vInfinity, d, el);
      if (omega < 1.0 || omega > 38.0) continue;
      p.start = s;
      // The tangent is the part of -radiant perpendicular to s, (s.r)s - r. The meteor therefore
      // moves directly away from its radiant along the great circle through both.
      p.tangent = normalized(plus(scaled(s, dot(s, radiant)), scaled(radiant, -1.0)));
      p.omega = omega;
      p.distanceFromRadiant = d;
      // No other stream may lie near enough to the path to win it.
      if (endsInView(g, p) && !streamCouldClaim(g, ctx, s, p.tangent, 0.0, 2.0, stream->code))
        return true;
    }
    p.duration *= 0.7;
  }
  error = "no path of " + stream->code + " fits the picture";
  return false;
}

// True when a stream the system would try could claim a path: its corrected
// radiant lies behind the start, within `extra` degrees plus (scatterFactor x
// its radiant scatter) of the path's great circle. `except` names a stream
// left out of the test.
bool streamCouldClaim(const Geometry& g, const SynthContext& ctx, const Vec3& s, const Vec3& t,
                      double scatterFactor, double extra, const std::string& except = {}) {
  // pole is the axis of the path's great circle. asin(r.pole) is how far r lies off that circle:
  // r.pole = 0.05 gives about 2.9 degrees.
  Vec3 pole = normalized(cross(s, t));
  for (const Stream& st : ctx.streams) {
    if (st.code == except || !streamActive(st, g.lambda)) continue;
    double az, el, ra, dec, v;
    correctedRadiant(g, st, az, el, ra, dec, v);
    // Radiants more than 10 degrees below the horizon are ignored.
    if (el < -10) continue;
    Vec3 r = horizontalUnit(az, el);
    double offCircle = std::fabs(std::asin(std::clamp(dot(r, pole), -1.0, 1.0))) * kRad;
    // dot(r, t) < 0.2 keeps only radiants behind or beside the start, since a meteor moves away
    // from its radiant.
    if (offCircle <= st.sdr * scatterFactor + extra && dot(r, t) < 0.2) return true;
  }
  return false;
}

bool planSporadic(const Geometry& g, const SynthContext& ctx, Pcg32& rng, ObjectPlan& p,
                  std::string& error) {
  // The entry speed is the spec's velocity when positive, else uniform in 25 to 68 km/s. It is
  // drawn once for all attempts.
  p.vInfinity = g.spec.velocity > 0 ? g.spec.velocity : rng.uniform(25, 68);
  for (int round = 0; round < 4; ++round) {
    for (int attempt = 0; attempt < 200; ++attempt) {
      Vec3 s = randomStart(g, rng);
      Vec3 t = randomTangent(s, rng);
      double d = rng.uniform(35, 110);
      // Places the radiant d degrees back along the path's own great circle, behind s and opposite
      // t, so the path leads straight away from it.
      Vec3 radiant = plus(scaled(s, std::cos(d * kDeg)), scaled(t, -std::sin(d * kDeg)));
      double radAz, radEl;
      lonLatFromUnit(radiant, radAz, radEl);
      // Radiants lower than 3 degrees are rejected.
      if (radEl < 3) continue;
      double az, el;
      lonLatFromUnit(s, az, el);
      double omega = angularVelocityForEntrySpeed(p.vInfinity, d, el);
      if (omega < 1.5 || omega > 35.0) continue;
      p.start = s;
      p.tangent = t;
      p.omega = omega;
      p.distanceFromRadiant = d;
      // A wider test than for showers: three times each stream's scatter plus 4 degrees, with no
      // stream left out. A path any active stream could claim is redrawn.
      if (!endsInView(g, p) || streamCouldClaim(g, ctx, s, t, 3.0, 4.0)) continue;
      p.hasRadiant = true;
      p.radAz = radAz;
      p.radEl = radEl;
      horizontalToEquatorial(g.sky.mjdTt, g.sky.lstDeg, g.spec.profile.p_lat, radAz, radEl, p.radRa,
                             p.radDec);
      return true;
    }
    p.duration *= 0.7;
  }
  error = "no sporadic path fits the picture";
  return false;
}

bool planObject(const Geometry& g, const SynthContext& ctx, Pcg32& rng, int frames, ObjectPlan& p,
                std::string& error) {
  const ClipSpec& spec = g.spec;
  p.kind = spec.kind;
  p.peakMag = spec.peakMag;
  // The event starts right after the head frames: head 30 at 29.97 fps gives t0 of about 1.001 s.
  p.t0 = spec.head / spec.fps;
  switch (spec.kind) {
    case ObjectKind::Shower:
      p.duration = spec.duration;
      return planShower(g, ctx, rng, p, error);
    case ObjectKind::Sporadic:
      p.duration = spec.duration;
      return planSporadic(g, ctx, rng, p, error);
    case ObjectKind::Plane: {
      // In view all along; only its strobe brightens from frame to frame,
      // and that is what a detector of changes sees.
      p.t0 = 0;
      p.duration = frames / spec.fps;
      p.sigma = 1.1;
      // If 200 draws all fail the view test, the last draw is kept.
      for (int attempt = 0; attempt < 200; ++attempt) {
        p.start = randomStart(g, rng);
        p.tangent = randomTangent(p.start, rng);
        p.omega = rng.uniform(0.2, 0.35);
        if (endsInView(g, p)) break;
      }
      // The capture program triggered on the first flash.
      p.blinkStart = spec.head / spec.fps;
      // The strobe is on for 0.07 s of every 0.6 s. It is 2.5 magnitudes brighter than the steady
      // light, which is ten times the flux.
      p.blinkPeriod = 0.6;
      p.blinkOn = 0.07;
      p.blinkMag = p.peakMag - 2.5;
      p.blinkDx = 0;
      p.blinkDy = 0;
      return true;
    }
    case ObjectKind::Flash:
      // One frame long. Sigma 3 makes it wider than a star.
      p.duration = 1.0 / spec.fps;
      p.sigma = 3.0;
      p.start = randomStart(g, rng);
      p.omega = 0;
      return true;
    case ObjectKind::None:
      return true;
  }
  return true;
}

// Ground height per column, in rows up from the bottom. It is a baseline of 9 % of the height,
// swayed by two sine waves of random phase and a bounded random walk, then clamped to 2 up to
// height/3. Rows below top[x] are ground.
std::vector<int> makeGround(const ClipSpec& spec, Pcg32& rng) {
  std::vector<int> top(spec.width);
  double base = 0.09 * spec.height;
  double p1 = rng.uniform(0, 6.283), p2 = rng.uniform(0, 6.283);
  double walk = 0;
  for (int x = 0; x < spec.width; ++x) {
    // Each column moves the walk by up to 0.6 rows, and the walk is held within 3 rows either way.
    walk = std::clamp(walk + rng.uniform(-0.6, 0.6), -3.0, 3.0);
    double u = static_cast<double>(x) / spec.width;
    double h = base * (1 + 0.35 * std::sin(6.283 * (1.3 * u) + p1) +
                       0.2 * std::sin(6.283 * (4.1 * u) + p2)) +
               walk;
    top[x] = std::clamp(static_cast<int>(h), 2, spec.height / 3);
  }
  return top;
}

// star points into the context's catalogue, so the context must outlive the list.
struct DrawnStar {
  const CatalogueStar* star;
  double az, el, x, y;
};

// %09.6f pads the seconds to two integer digits: 5.5 becomes 05.500000.
std::string formatClock(const ClockTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%09.6f", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

// The class the classifier should report; a shower reports its stream code.
std::string expectedClassOf(const ClipSpec& spec) {
  switch (spec.kind) {
    case ObjectKind::Shower:
      return spec.stream;
    case ObjectKind::Sporadic:
      return "spo";
    case ObjectKind::Plane:
      return "__slow";
    case ObjectKind::Flash:
      return "__flash";
    case ObjectKind::None:
      return "__none";
  }
  return "__none";
}

// p_tz, p_lid and p_sid go in unrounded; the other numbers pass through rounded.
TruthJson profileJson(const CameraProfile& p) {
  return {{"p_lng", rounded(p.p_lng)}, {"p_lat", rounded(p.p_lat)},
          {"p_alt", rounded(p.p_alt)}, {"p_tz", p.p_tz},
          {"p_az", rounded(p.p_az)},   {"p_ev", rounded(p.p_ev)},
          {"p_rot", rounded(p.p_rot)}, {"p_vx", rounded(p.p_vx)},
          {"p_yx", rounded(p.p_yx)},   {"p_dx", rounded(p.p_dx)},
          {"p_dy", rounded(p.p_dy)},   {"p_k4", rounded(p.p_k4)},
          {"p_k3", rounded(p.p_k3)},   {"p_k2", rounded(p.p_k2)},
          {"p_atc", rounded(p.p_atc)}, {"p_lid", p.p_lid},
          {"p_sid", p.p_sid}};
}

}  // namespace

const char* objectKindName(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Shower:
      return "shower";
    case ObjectKind::Sporadic:
      return "sporadic";
    case ObjectKind::Plane:
      return "plane";
    case ObjectKind::Flash:
      return "flash";
    case ObjectKind::None:
      return "noise";
  }
  return "noise";
}

// Matches exactly against objectKindName, so "noise" parses to None. out is untouched when nothing
// matches.
bool parseObjectKind(const std::string& name, ObjectKind& out) {
  for (ObjectKind k : {ObjectKind::Shower, ObjectKind::Sporadic, ObjectKind::Plane,
                       ObjectKind::Flash, ObjectKind::None}) {
    if (name == objectKindName(k)) {
      out = k;
      return true;
    }
  }
  return false;
}

// Seconds are cut to whole seconds, so two clips starting in the same second share a base name and
// file names.
std::string clipBaseName(const ClockTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "M%04d%02d%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, static_cast<int>(t.second));
  return buf;
}

int generateClip(const ClipSpec& spec, const SynthContext& ctx, const std::string& dir,
                 ClipResult& result) {
  const std::string base = clipBaseName(spec.start);
  if (spec.width < 16 || spec.height < 16 || spec.width > 1920 || spec.height > 1080 ||
      spec.width % 2 || spec.height % 2) {
    ShowMessage("synth: frame size %dx%d not supported (even, 16x16 to 1920x1080)", spec.width,
                spec.height);
    return 0;
  }
  if (spec.fps < 1 || spec.fps > 120 || spec.head < 0 || spec.tail < 0 ||
      spec.headFlash >= spec.head || spec.head + spec.tail > 10000) {
    ShowMessage("synth: bad timing for %s", base.c_str());
    return 0;
  }
  // rng is used in turn by the ground, the object plan, the ground shading and the lights, so a
  // change to any step shifts the draws after it. The noise has its own generator.
  Pcg32 rng(spec.seed, 17);
  Pcg32 noiseRng(deriveSeed(spec.seed, 99), 23);
  const int w = spec.width, h = spec.height;
  const size_t count = static_cast<size_t>(w) * h;
  const LensModel lens(spec.profile, w, h);
  const std::vector<int> groundTop = makeGround(spec, rng);
  // lambda is set afterwards because it needs the sky time held in geo.
  Geometry geo{spec, lens, groundTop, skyTimeOf(spec.start, spec.profile.p_lng), 0};
  geo.lambda = solarLongitudeDeg(geo.sky.mjdUt);

  int eventFrames = 10;
  // A meteor spans ceil(duration * fps) + 1 frames: 0.6 s at 29.97 fps gives 18 + 1 = 19. Any
  // other kind not set below keeps 10.
  if (spec.kind == ObjectKind::Shower || spec.kind == ObjectKind::Sporadic)
    eventFrames = static_cast<int>(std::ceil(spec.duration * spec.fps)) + 1;
  else if (spec.kind == ObjectKind::Plane)
    eventFrames = static_cast<int>(2.5 * spec.fps);  // four strobe flashes
  else if (spec.kind == ObjectKind::Flash)
    eventFrames = 1;
  // For example, 30 head + 19 event + 30 tail frames gives 79.
  const int frames = spec.head + eventFrames + spec.tail;

  ObjectPlan plan;
  std::string error;
  if (!planObject(geo, ctx, rng, frames, plan, error)) {
    ShowMessage("synth: %s: %s", base.c_str(), error.c_str());
    return 0;
  }

  // The still scene: sky gradient and vignetting, stars, ground band, lights.
  std::vector<float> still(count), sigma(count);
  Canvas stars(w, h);
  // A quarter of the squared diagonal. The vignette is 1 at the centre and falls to 0.75 in the
  // corners.
  const double halfDiagonal2 = 0.25 * (static_cast<double>(w) * w + static_cast<double>(h) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      size_t i = static_cast<size_t>(y) * w + x;
      // Ground rows get a dark level of 4 to 6. The sky is brightened toward the horizon, up to
      // 1.5 times at the bottom row.
      if (y < groundTop[x]) {
        still[i] = static_cast<float>(4.0 + 2.0 * rng.uniform());
      } else {
        double dx = x - 0.5 * w, dy = y - 0.5 * h;
        double vignette = 1.0 - 0.25 * (dx * dx + dy * dy) / halfDiagonal2;
        double horizonGlow = 1.0 + 0.5 * (1.0 - static_cast<double>(y) / h);
        still[i] = static_cast<float>(spec.skyLevel * horizonGlow * vignette);
      }
    }
  }
  std::vector<DrawnStar> drawn;
  for (const CatalogueStar& s : ctx.stars) {
    if (s.mag > ctx.starLimit) continue;
    DrawnStar d{&s, 0, 0, 0, 0};
    equatorialToHorizontal(geo.sky.mjdTt, geo.sky.lstDeg, spec.profile.p_lat, s.ra, s.dec, d.az,
                           d.el);
    // Stars below the horizon, outside the lens, or not clear of the ground line are left out.
    // Only drawn stars enter the truth list and the mask.
    if (d.el < 0) continue;
    if (!lens.projectToPixel(d.az, d.el, d.x, d.y)) continue;
    int xi = static_cast<int>(d.x);
    if (d.y < groundTop[xi] + 1) continue;
    stars.addGaussian(d.x, d.y, kStarSigma, fluxOfMagnitude(s.mag), -1, &groundTop);
    drawn.push_back(d);
  }
  struct Light {
    double x, y;
  };
  std::vector<Light> lights;
  // Four tries at a ground light. A column with ground under 6 rows gets none, so fewer than four
  // may appear.
  for (int k = 0; k < 4; ++k) {
    double x = rng.uniform(0.05 * w, 0.95 * w);
    int top = groundTop[static_cast<int>(x)];
    if (top < 6) continue;
    double y = rng.uniform(2, top - 3);
    lights.push_back({x, y});
    stars.addGaussian(x, y, 1.2, rng.uniform(1500, 4000));
  }
  for (size_t i = 0; i < count; ++i) {
    still[i] += stars.data()[i];
    // Per-pixel noise adds read noise and a shot part in quadrature. For a level of 100 with read
    // noise 1.6, sqrt(2.56 + 25) is about 5.25.
    sigma[i] = static_cast<float>(std::sqrt(spec.readNoise * spec.readNoise + 0.25 * still[i]));
  }

  // Frames.
  VideoFormat vf;
  vf.width = w;
  vf.height = h;
  vf.fps = spec.fps;
  vf.interlaced = spec.interlaced;
  // The field on buffer rows 1, 3, 5 ... is the top field in the encoder's
  // top-down picture when the height is even.
  vf.topFieldFirst = spec.bbf == 0;
  vf.codec = spec.codec;
  const std::string videoName = base + videoExtension(spec.codec);
  VideoWriter video;
  if (!video.open(dir + "/" + videoName, vf, error)) {
    ShowMessage("synth: %s: %s", videoName.c_str(), error.c_str());
    return 0;
  }
  Canvas canvas(w, h);
  std::vector<uint8_t> frame(count * 3), peak(count * 3, 0), touched(count, 0);
  // Interlaced clips sample each field at its own instant, 1/(2 fps) apart. The exposure lasts one
  // sample interval.
  const double rate = spec.interlaced ? 2 * spec.fps : spec.fps;
  const double exposure = 1.0 / rate;
  const int fieldsPerFrame = spec.interlaced ? 2 : 1;
  const double ppd = lens.pixelsPerDegree();

  struct Sample {
    int index, frame, field;
    double t;
    bool visible;
    double x, y, az, el, ra, dec, mag;
  };
  std::vector<Sample> samples;
  samples.reserve(static_cast<size_t>(frames) * fieldsPerFrame);

  // The head flash: a patch of cloud lit for one frame, too wide for a star.
  // Its place comes from a generator of its own so that the rest of the clip
  // is the same with or without it.
  Pcg32 flashRng(deriveSeed(spec.seed, 7), 29);
  // The flash centre lies in the middle half of the width and at 20 % to 50 % of the height. Its
  // radius is a tenth of the width.
  const double flashX = flashRng.uniform(0.25 * w, 0.75 * w);
  const double flashY = flashRng.uniform(0.2 * h, 0.5 * h);
  const double flashRadius = 0.1 * w, flashPeak = 170.0;
  // The capture program sees the flash too: it enters its detection map.
  auto lightFlash = [&](float* pixels) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double r = std::hypot(x - flashX, y - flashY) / flashRadius;
        if (r >= 1) continue;
        // Light falls as (1 - r^2)^2, from 170 at the centre to 0 at the rim. Pixels given more
        // than 6 levels are marked in the detection map.
        const double fall = 1 - r * r;
        const double light = flashPeak * fall * fall;
        const size_t i = static_cast<size_t>(y) * w + x;
        pixels[i] += static_cast<float>(light);
        if (light > 6) touched[i] = 1;
      }
  };

  for (int k = 0; k < frames; ++k) {
    addNoise(still.data(), sigma.data(), canvas.data(), count, noiseRng);
    if (k == spec.headFlash) lightFlash(canvas.data());
    for (int f = 0; f < fieldsPerFrame; ++f) {
      // Field f of frame k falls at k/fps + f/(2 fps).
      const double t = k / spec.fps + f * exposure;
      int parity = -1;
      // Follows the bbf rule in ClipSpec: with bbf 0 the first field gets parity 1, the odd buffer
      // rows. Progressive clips keep -1.
      if (spec.interlaced) parity = (f == 0) == (spec.bbf == 0) ? 1 : 0;
      // A sample is recorded for every field, visible or not, so the truth list has frames x
      // fields entries.
      Sample smp{k * fieldsPerFrame + f, k, f, t, false, 0, 0, 0, 0, 0, 0, 0};
      double mag;
      if (magnitudeAt(plan, t, mag)) {
        Vec3 v = directionAt(plan, t);
        lonLatFromUnit(v, smp.az, smp.el);
        if (lens.projectToPixel(smp.az, smp.el, smp.x, smp.y)) {
          smp.visible = true;
          smp.mag = mag;
          horizontalToEquatorial(geo.sky.mjdTt, geo.sky.lstDeg, spec.profile.p_lat, smp.az, smp.el,
                                 smp.ra, smp.dec);
        }
      }
      samples.push_back(smp);
      if (plan.kind == ObjectKind::None) continue;
      // Smear over the exposure, centred on the field's instant.
      int steps = static_cast<int>(std::ceil(plan.omega * exposure * ppd / 0.5));
      steps = std::clamp(steps, 1, 64);
      for (int i = 0; i < steps; ++i) {
        // Step instants are the midpoints of equal slices of the exposure, centred on t.
        double ts = t - 0.5 * exposure + (i + 0.5) * exposure / steps;
        double m;
        // A flash is tested at the field instant rather than per step, so its one-frame window
        // lights either all steps of a field or none.
        if (plan.kind == ObjectKind::Flash ? !magnitudeAt(plan, t, m) : !magnitudeAt(plan, ts, m))
          continue;
        double az, el, x, y;
        lonLatFromUnit(directionAt(plan, ts), az, el);
        lens.projectToPixel(az, el, x, y);
        // The flux is split over the steps, so a field's total matches the magnitude's flux.
        canvas.addGaussian(x, y, plan.sigma, fluxOfMagnitude(m) / steps, parity, &groundTop,
                           &touched, 6.0f / steps);
        // The plane's strobe is on during the first blinkOn seconds of each blinkPeriod from
        // blinkStart.
        if (plan.kind == ObjectKind::Plane && ts >= plan.blinkStart &&
            std::fmod(ts - plan.blinkStart, plan.blinkPeriod) < plan.blinkOn) {
          canvas.addGaussian(x + plan.blinkDx, y + plan.blinkDy, plan.sigma,
                             fluxOfMagnitude(plan.blinkMag) / steps, parity, &groundTop);
        }
      }
    }
    toBgr(canvas.data(), count, frame.data());
    // The stamp is drawn only when the text band is at least 6 rows high. Its scale is (sisize -
    // 2) / 5, at least 1, so sisize 16 gives 2.
    if (spec.sisize >= 6) {
      // The capture program's time stamp in its text band.
      ClockTime now = addSeconds(spec.start, k / spec.fps);
      char stamp[64];
      std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%05.2f", now.year, now.month,
                    now.day, now.hour, now.minute, std::floor(now.second * 100) / 100);
      const int scale = std::max(1, (spec.sisize - 2) / 5);
      drawStamp(frame.data(), w, h, 4, spec.sipos + 1, scale, stamp, 220);
    }
    // peak keeps the per-byte maximum over all frames; it is written as the P.BMP image.
    for (size_t i = 0; i < frame.size(); ++i) peak[i] = std::max(peak[i], frame[i]);
    if (!video.writeFrame(frame.data(), error)) {
      ShowMessage("synth: %s: %s", videoName.c_str(), error.c_str());
      return 0;
    }
  }
  // A failed close stops the clip before any image, truth or record file is written.
  if (!video.close(error)) {
    ShowMessage("synth: %s: %s", videoName.c_str(), error.c_str());
    return 0;
  }

  auto writeOrComplain = [&](const std::string& name, const std::string& bytes) {
    if (writeWholeFile(dir + "/" + name, bytes)) return true;
    ShowMessage("synth: cannot write %s/%s", dir.c_str(), name.c_str());
    return false;
  };
  if (!writeOrComplain(base + "P.BMP", encodeBmp24(peak.data(), w, h))) return 0;
  if (spec.writeMask) {
    // The capture program's mask: flag byte (255 on bright stars), grey byte
    // (the peak image; 0 on the ground) and its detection map (where the
    // object was drawn).
    std::vector<uint8_t> mask(count * 3, 0);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        size_t i = static_cast<size_t>(y) * w + x;
        bool ground = y < groundTop[x];
        // The grey byte is 0 on the ground and at least 1 in the sky, so 0 marks ground alone.
        mask[3 * i + 1] = ground ? 0 : std::max<uint8_t>(1, peak[3 * i + 1]);
        mask[3 * i + 2] = touched[i] ? 255 : 0;
      }
    }
    for (const DrawnStar& d : drawn) {
      // Stars brighter than magnitude 3.5 get a flag disk: the 21 offsets with dx^2 + dy^2 up to
      // 5, clipped at the picture edges.
      if (d.star->mag > 3.5) continue;
      int cx = static_cast<int>(d.x + 0.5), cy = static_cast<int>(d.y + 0.5);
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          int x = cx + dx, y = cy + dy;
          if (x < 0 || y < 0 || x >= w || y >= h || dx * dx + dy * dy > 5) continue;
          mask[3 * (static_cast<size_t>(y) * w + x)] = 255;
        }
    }
    if (!writeOrComplain(base + "M.BMP", encodeBmp24(mask.data(), w, h))) return 0;
  }

  // Truth.
  TruthJson truth;
  truth["generator"] = "kv2synth";
  truth["truth_version"] = 1;
  truth["clip"] = base;
  truth["video"] = videoName;
  truth["codec"] = videoCodecName(spec.codec);
  truth["kind"] = objectKindName(spec.kind);
  truth["expected_class"] = expectedClassOf(spec);
  // The seed is written as text so that values above 2^53 keep all their digits in readers that
  // parse numbers as doubles.
  truth["seed"] = std::to_string(spec.seed);
  truth["width"] = w;
  truth["height"] = h;
  truth["fps"] = rounded(spec.fps, 5);
  truth["interlaced"] = spec.interlaced;
  truth["bbf"] = spec.bbf;
  truth["frames"] = frames;
  truth["head"] = spec.head;
  if (spec.headFlash >= 0) truth["head_flash"] = spec.headFlash;
  truth["tail"] = spec.tail;
  truth["pixel_origin"] = "x from the left, y from the bottom row (buffer order)";
  truth["clock_first_frame"] = formatClock(spec.start);
  truth["tz"] = spec.start.tzSeconds;
  truth["mjd_utc"] = rounded(geo.sky.mjdUt, 8);
  truth["mjd_tt"] = rounded(geo.sky.mjdTt, 8);
  truth["lst_deg"] = rounded(geo.sky.lstDeg);
  truth["solar_longitude"] = rounded(geo.lambda);
  truth["trigger_time"] = rounded(spec.head / spec.fps);
  truth["profile"] = profileJson(spec.profile);
  truth["photometry"] = {
      {"response", "linear, summed grey level = 10^(0.4 (zero_point - mag)), clipped at 255"},
      {"zero_point", rounded(kZeroPointMag, 3)},
      {"star_sigma_px", rounded(kStarSigma, 3)},
      {"object_sigma_px", rounded(plan.sigma, 3)},
      {"sky_level", rounded(spec.skyLevel, 3)},
      {"read_noise", rounded(spec.readNoise, 3)}};
  TruthJson& object = truth["object"];
  object["kind"] = objectKindName(plan.kind);
  if (plan.kind != ObjectKind::None) {
    object["start_time"] = rounded(plan.t0);
    object["duration"] = rounded(plan.duration);
    object["peak_mag"] = rounded(plan.peakMag, 3);
    object["angular_velocity"] = rounded(plan.omega);
    // The pole of the path's great circle, so the track can be checked without the samples.
    Vec3 pole = normalized(cross(plan.start, plan.tangent));
    double paz, pel;
    lonLatFromUnit(pole, paz, pel);
    object["pole_az"] = rounded(paz);
    object["pole_el"] = rounded(pel);
    if (plan.hasRadiant) {
      object["stream"] = plan.stream.empty() ? "spo" : plan.stream;
      object["radiant_az"] = rounded(plan.radAz);
      object["radiant_el"] = rounded(plan.radEl);
      object["radiant_ra"] = rounded(plan.radRa);
      object["radiant_dec"] = rounded(plan.radDec);
      object["v_infinity"] = rounded(plan.vInfinity, 3);
      object["distance_from_radiant"] = rounded(plan.distanceFromRadiant);
    }
    if (plan.kind == ObjectKind::Plane) {
      object["blink_start"] = rounded(plan.blinkStart);
      object["blink_period"] = rounded(plan.blinkPeriod, 3);
      object["blink_on"] = rounded(plan.blinkOn, 3);
      object["blink_offset_x"] = rounded(plan.blinkDx, 1);
      object["blink_offset_y"] = rounded(plan.blinkDy, 1);
    }
  }
  TruthJson& sampleList = truth["samples"] = TruthJson::array();
  for (const Sample& s : samples) {
    TruthJson sample = {{"index", s.index},
                        {"frame", s.frame},
                        {"field", s.field},
                        {"t", rounded(s.t)},
                        {"visible", s.visible}};
    if (s.visible) {
      sample["x"] = rounded(s.x, 3);
      sample["y"] = rounded(s.y, 3);
      sample["az"] = rounded(s.az);
      sample["el"] = rounded(s.el);
      sample["ra"] = rounded(s.ra);
      sample["dec"] = rounded(s.dec);
      sample["mag"] = rounded(s.mag, 3);
    }
    sampleList.push_back(std::move(sample));
  }
  TruthJson lightList = TruthJson::array();
  for (const Light& l : lights)
    lightList.push_back({{"x", rounded(l.x, 3)}, {"y", rounded(l.y, 3)}});
  truth["ground"] = {{"max_row", *std::max_element(groundTop.begin(), groundTop.end())},
                     {"lights", std::move(lightList)}};
  truth["star_catalogue"] = ctx.starSource;
  truth["star_limit"] = rounded(ctx.starLimit, 2);
  TruthJson& starList = truth["stars"] = TruthJson::array();
  for (const DrawnStar& d : drawn)
    starList.push_back({{"ra", rounded(d.star->ra, 5)},
                        {"dec", rounded(d.star->dec, 5)},
                        {"mag", rounded(d.star->mag, 2)},
                        {"x", rounded(d.x, 3)},
                        {"y", rounded(d.y, 3)}});

  // error_handler_t::replace writes invalid UTF-8 in texts such as the catalogue path as
  // replacement characters instead of throwing.
  if (!writeOrComplain(base + ".truth.json",
                       truth.dump(2, ' ', false, TruthJson::error_handler_t::replace) + "\n"))
    return 0;
  // The capture record last: a clip directory scan sees a clip as captured
  // once its record is there.
  if (!writeOrComplain(base + ".xml", captureRecordText(spec, frames))) return 0;

  result.baseName = base;
  result.videoFile = videoName;
  result.expectedClass = expectedClassOf(spec);
  result.frames = frames;
  // The log line names the video file.
  result.csvLine = captureLogFields(spec, videoName, frames);
  return 1;
}

// Skips the first line as a header. A line needs at least right ascension, declination and
// magnitude; B-V stays 0 when it is absent. Reading stops at 300000 stars. Any file that opens
// returns true, even one that yields no stars.
bool readStarCatalogue(const std::string& path, std::vector<CatalogueStar>& out) {
  out.clear();
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  char line[256];
  bool first = true;
  while (std::fgets(line, sizeof line, f)) {
    if (first) {
      first = false;
      continue;
    }
    CatalogueStar s{0, 0, 99, 0};
    if (std::sscanf(line, "%f,%f,%f,%f", &s.ra, &s.dec, &s.mag, &s.bv) < 3) continue;
    if (!std::isfinite(s.ra) || !std::isfinite(s.dec) || !std::isfinite(s.mag)) continue;
    out.push_back(s);
    if (out.size() >= 300000) break;
  }
  std::fclose(f);
  return true;
}

}  // namespace kv2::synth
