#include "tools/synth/synth_sky.h"

#include <cmath>

namespace kv2::synth {

namespace {

constexpr double kDeg = 0.01745329251994329;
constexpr double kRad = 57.29577951308234;

// TAI minus UTC from the given MJD (0h UTC) on; latest first.
struct LeapStep {
  double mjd;
  double seconds;
};
constexpr LeapStep kLeapSteps[] = {{57754, 37}, {57204, 36}, {56109, 35}, {54832, 34},
                                   {53736, 33}, {51179, 32}, {50630, 31}, {50083, 30},
                                   {49534, 29}, {49169, 28}, {48804, 27}, {48257, 26},
                                   {47892, 25}, {47161, 24}, {46247, 23}, {0, 10}};

double wrap360(double a) {
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360.0 : a;
}

struct Matrix3 {
  double m[3][3];
};

// Precession from J2000.0 to the mean equator and equinox of the date
// (Newcomb's angles in tropical centuries).
Matrix3 precessionMatrix(double mjd) {
  double t0 = (51544.5 - 15019.5) / 36524.22;
  double t = (mjd - 51544.5) / 36524.22;
  double zeta = ((2304.25 + 1.369 * t0) * t + 0.302 * t * t + 0.0179 * t * t * t) / 3600 * kDeg;
  double z = zeta + (0.791 * t * t + 0.0013 * t * t * t) / 3600 * kDeg;
  double theta = ((2004.682 - 0.853 * t0) * t - 0.426 * t * t + 0.0416 * t * t * t) / 3600 * kDeg;
  double cz = std::cos(zeta), sz = std::sin(zeta), ct = std::cos(theta), st = std::sin(theta),
         cZ = std::cos(z), sZ = std::sin(z);
  Matrix3 r;
  r.m[0][0] = cz * ct * cZ - sz * sZ;
  r.m[0][1] = -sz * ct * cZ - cz * sZ;
  r.m[0][2] = -st * cZ;
  r.m[1][0] = cz * ct * sZ + sz * cZ;
  r.m[1][1] = -sz * ct * sZ + cz * cZ;
  r.m[1][2] = -st * sZ;
  r.m[2][0] = cz * st;
  r.m[2][1] = -sz * st;
  r.m[2][2] = ct;
  return r;
}

}  // namespace

double mjdFromCalendar(int year, int month, int day, int hour, int minute, double second) {
  if (month <= 2) {
    month += 12;
    year -= 1;
  }
  return static_cast<int>(365.25 * year) + year / 400 - year / 100 +
         static_cast<int>(30.59 * (month - 2)) + day +
         (hour + (minute + second / 60.0) / 60.0) / 24.0 - 678912;
}

ClockTime addSeconds(const ClockTime& t, double seconds) {
  double mjd = mjdFromCalendar(t.year, t.month, t.day, 0, 0, 0.0);
  double secOfDay = t.hour * 3600.0 + t.minute * 60.0 + t.second + seconds;
  double days = std::floor(secOfDay / 86400.0);
  secOfDay -= days * 86400.0;
  long dayNumber = static_cast<long>(std::llround(mjd + days)) + 2400001;  // Julian Day Number
  // Julian day number to Gregorian calendar (Fliegel and Van Flandern).
  long l = dayNumber + 68569;
  long n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  long i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  long j = 80 * l / 2447;
  ClockTime r = t;
  r.day = static_cast<int>(l - 2447 * j / 80);
  l = j / 11;
  r.month = static_cast<int>(j + 2 - 12 * l);
  r.year = static_cast<int>(100 * (n - 49) + i + l);
  r.hour = static_cast<int>(secOfDay / 3600.0);
  r.minute = static_cast<int>((secOfDay - r.hour * 3600.0) / 60.0);
  r.second = secOfDay - r.hour * 3600.0 - r.minute * 60.0;
  if (r.hour > 23) r.hour = 23;
  return r;
}

SkyTime skyTimeOf(const ClockTime& t, double eastLongitudeDeg) {
  SkyTime s;
  double mjdClock = mjdFromCalendar(t.year, t.month, t.day, t.hour, t.minute, t.second);
  s.mjdUt = mjdClock - t.tzSeconds / 86400.0;
  double taiMinusUtc = 10;
  for (const LeapStep& step : kLeapSteps) {
    if (step.mjd <= s.mjdUt) {
      taiMinusUtc = step.seconds;
      break;
    }
  }
  s.mjdTt = s.mjdUt + (taiMinusUtc + 32.184) / 86400.0;
  ClockTime utc = addSeconds(t, -t.tzSeconds);
  double mjd0 = mjdFromCalendar(utc.year, utc.month, utc.day, 0, 0, 0.0);
  double T = (mjd0 + 2400000.5 - 2451545.0) / 36525.0;
  double g = ((utc.hour + utc.minute / 60.0 + utc.second / 3600.0) * 1.0027379093 + 6.697374558 +
              2400.051336 * T + 0.000025862 * T * T) /
             24.0;
  double gmst = (g - std::trunc(g)) * 360.0;
  s.lstDeg = wrap360(gmst + eastLongitudeDeg);
  return s;
}

double solarLongitudeDeg(double mjdUt) {
  double T = (mjdUt + 2400000.5 - 2451545.0) / 36525.0;
  double l0 = 280.46646 + 36000.76983 * T + 0.0003032 * T * T;
  double m = (357.52911 + 35999.05029 * T - 0.0001537 * T * T) * kDeg;
  double c = (1.914602 - 0.004817 * T - 0.000014 * T * T) * std::sin(m) +
             (0.019993 - 0.000101 * T) * std::sin(2 * m) + 0.000289 * std::sin(3 * m);
  // True longitude of date, aberration, then back to the J2000.0 equinox.
  return wrap360(l0 + c - 0.00569 - 1.3972 * T);
}

// The matrix is kept for the last date asked, as star fields convert
// thousands of positions at one date.
static const Matrix3& cachedPrecession(double mjd) {
  thread_local double cachedMjd = -1e300;
  thread_local Matrix3 cached;
  if (mjd != cachedMjd) {
    cached = precessionMatrix(mjd);
    cachedMjd = mjd;
  }
  return cached;
}

void equatorialToHorizontal(double mjdTt, double lstDeg, double latDeg, double ra, double dec,
                            double& az, double& el) {
  const Matrix3& p = cachedPrecession(mjdTt);
  Vec3 v = unitFromLonLat(ra, dec);
  Vec3 w{};
  for (int i = 0; i < 3; ++i) w[i] = p.m[i][0] * v[0] + p.m[i][1] * v[1] + p.m[i][2] * v[2];
  double raDate = std::atan2(w[1], w[0]);
  double decDate = std::asin(std::fmax(-1.0, std::fmin(1.0, w[2])));
  double h = lstDeg * kDeg - raDate;
  double phi = latDeg * kDeg;
  double n = std::sin(decDate) * std::cos(phi) - std::cos(decDate) * std::sin(phi) * std::cos(h);
  double e = -std::cos(decDate) * std::sin(h);
  double u = std::sin(decDate) * std::sin(phi) + std::cos(decDate) * std::cos(phi) * std::cos(h);
  az = wrap360(std::atan2(e, n) * kRad);
  el = std::atan2(u, std::hypot(n, e)) * kRad;
}

void horizontalToEquatorial(double mjdTt, double lstDeg, double latDeg, double az, double el,
                            double& ra, double& dec) {
  double zd = (90.0 - el) * kDeg;
  double a = (az + 180.0) * kDeg;
  double phi = latDeg * kDeg;
  double decDate =
      std::asin(std::sin(phi) * std::cos(zd) - std::cos(phi) * std::sin(zd) * std::cos(a));
  double h = std::atan2(std::sin(a) * std::sin(zd),
                        std::sin(phi) * std::sin(zd) * std::cos(a) + std::cos(phi) * std::cos(zd));
  double raDate = lstDeg - h * kRad;
  Vec3 v = unitFromLonLat(raDate, decDate * kRad);
  const Matrix3& p = cachedPrecession(mjdTt);
  Vec3 w{};
  for (int i = 0; i < 3; ++i) w[i] = p.m[0][i] * v[0] + p.m[1][i] * v[1] + p.m[2][i] * v[2];
  lonLatFromUnit(w, ra, dec);
}

Vec3 unitFromLonLat(double lonDeg, double latDeg) {
  double lo = lonDeg * kDeg, la = latDeg * kDeg;
  return {std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la)};
}

void lonLatFromUnit(const Vec3& v, double& lonDeg, double& latDeg) {
  lonDeg = wrap360(std::atan2(v[1], v[0]) * kRad);
  latDeg = std::atan2(v[2], std::hypot(v[0], v[1])) * kRad;
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3 normalized(const Vec3& v) {
  double n = std::sqrt(dot(v, v));
  if (n <= 0) return {1, 0, 0};
  return {v[0] / n, v[1] / n, v[2] / n};
}

double angularDistanceDeg(double lon1, double lat1, double lon2, double lat2) {
  Vec3 a = unitFromLonLat(lon1, lat1), b = unitFromLonLat(lon2, lat2);
  return std::atan2(std::sqrt(dot(cross(a, b), cross(a, b))), dot(a, b)) * kRad;
}

void destinationPoint(double lon, double lat, double bearingDeg, double arcDeg, double& lon2,
                      double& lat2) {
  double p1 = lat * kDeg, b = bearingDeg * kDeg, d = arcDeg * kDeg;
  double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(b));
  double l2 = lon * kDeg + std::atan2(std::sin(b) * std::sin(d) * std::cos(p1),
                                      std::cos(d) - std::sin(p1) * std::sin(p2));
  lon2 = wrap360(l2 * kRad);
  lat2 = p2 * kRad;
}

void bearingAndDistance(double lon1, double lat1, double lon2, double lat2, double& bearingDeg,
                        double& arcDeg) {
  double p1 = lat1 * kDeg, p2 = lat2 * kDeg, dl = (lon2 - lon1) * kDeg;
  double y = std::sin(dl) * std::cos(p2);
  double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
  bearingDeg = wrap360(std::atan2(y, x) * kRad);
  arcDeg = angularDistanceDeg(lon1, lat1, lon2, lat2);
}

LensModel::LensModel(const CameraProfile& profile, int width, int height)
    : profile_(profile), width_(width), height_(height) {
  radius_ = static_cast<double>(width / 2);
  k1_ = 1.0 - profile.p_k2 - profile.p_k3 - profile.p_k4;
  rxy_.resize(17000);
  for (int i = 0; i < 17000; ++i) rxy_[i] = distortRadius(i);
  static const double base[11] = {0.5894, 0.4122, 0.3075, 0.2408, 0.1964, 0.1647,
                                  0.1414, 0.1233, 0.1094, 0.0981, 0.0886};
  for (int k = 0; k <= 90; ++k) {
    refraction_[k] = k <= 10 ? base[k] * profile.p_atc / 58.3
                             : profile.p_atc / 3600.0 * std::tan((90.0 - k) * kDeg);
    trueElevation_[k] = k - refraction_[k];
  }
  refraction_[90] = 0;
  refraction_[91] = 0;
  trueElevation_[91] = 91;
}

double LensModel::distortRadius(double r) const {
  double e = r / radius_;
  return radius_ * (((profile_.p_k4 * e + profile_.p_k3) * e + profile_.p_k2) * e + k1_) * e;
}

double LensModel::undistortRadius(double q) const {
  for (int i = 1; i < 17000; ++i)
    if (q < rxy_[i]) return i - (rxy_[i] - q) / (rxy_[i] - rxy_[i - 1]);
  return q;
}

double LensModel::apparentFromTrue(double a) const {
  if (a < trueElevation_[0] || a >= 90.0) return a;
  int i = static_cast<int>(a);
  if (a > trueElevation_[i + 1]) i += 1;
  double r0 = refraction_[i], dr = refraction_[i + 1] - refraction_[i];
  return (a + r0 - i * dr) / (1 - dr);
}

double LensModel::trueFromApparent(double p) const {
  int i = static_cast<int>(p);
  if (i < 0) i = 0;
  if (i > 89) i = 89;
  return p - (refraction_[i] + (refraction_[i + 1] - refraction_[i]) * (p - i));
}

int LensModel::projectToPixel(double az, double el, double& x, double& y) const {
  x = y = 0;
  if (profile_.p_vx < 0.00001) return 0;
  double h = apparentFromTrue(el);
  double z = (90.0 - h) * kDeg, z0 = (90.0 - profile_.p_ev) * kDeg;
  double da = (az - profile_.p_az) * kDeg;
  double cf = std::cos(da) * std::sin(z0) * std::sin(z) + std::cos(z0) * std::cos(z);
  double f = std::acos(std::fmax(-1.0, std::fmin(1.0, cf)));
  if (f * kRad > 0.8 * profile_.p_vx || f < 0.000001) return 0;
  double v = std::sin(da) * std::sin(z) / std::sin(f);
  double ii = v >= 1 ? 90.0 * kDeg : (v <= -1 ? -90.0 * kDeg : std::asin(v));
  double j;
  if (std::cos(z) > std::cos(z0) * std::cos(f)) {
    j = ii < 0 ? ii + 360.0 * kDeg : ii;
  } else {
    j = 180.0 * kDeg - ii;
  }
  double k = distortRadius(f * width_ / (profile_.p_vx * kDeg));
  double l = k * std::sin(j), m = k * std::cos(j);
  double rot = profile_.p_rot * kDeg;
  x = (l * std::cos(rot) - m * std::sin(rot)) * profile_.p_yx + width_ * 0.5 + profile_.p_dx;
  y = l * std::sin(rot) + m * std::cos(rot) + height_ * 0.5 + profile_.p_dy;
  int xi = static_cast<int>(x), yi = static_cast<int>(y);
  return (x >= 0 && y >= 0 && xi < width_ && yi < height_) ? 1 : 0;
}

void LensModel::pixelToHorizontal(double x, double y, double& az, double& el) const {
  double rot = profile_.p_rot * kDeg;
  double o = (x - width_ * 0.5 - profile_.p_dx) / profile_.p_yx;
  double r = y - height_ * 0.5 - profile_.p_dy;
  double l = o * std::cos(rot) + r * std::sin(rot);
  double m = r * std::cos(rot) - o * std::sin(rot);
  double u = undistortRadius(std::sqrt(l * l + m * m));
  double f = u / radius_ * (profile_.p_vx * kDeg / 2.0);
  double j = std::atan2(l, m);
  if (j < 0) j += 360.0 * kDeg;
  double z0 = (90.0 - profile_.p_ev) * kDeg;
  double cz = std::cos(f) * std::cos(z0) + std::sin(f) * std::sin(z0) * std::cos(j);
  double z = std::acos(std::fmax(-1.0, std::fmin(1.0, cz)));
  double p = 90.0 - z * kRad;
  el = trueFromApparent(p);
  double sz = std::sin(z);
  double uu =
      sz > 1e-12 ? std::asin(std::fmax(-1.0, std::fmin(1.0, std::sin(f) / sz * std::sin(j)))) : 0.0;
  double g = std::cos(f);
  double q = std::fabs(std::sin(profile_.p_ev * kDeg) * std::cos(z));
  double diff = ((0 < g && g < q) || (-q < g && g < 0)) ? 180.0 * kDeg - uu : uu;
  az = wrap360(diff * kRad + profile_.p_az);
}

}  // namespace kv2::synth
