/*
 * Adapts the system's astronomy to the clip generator. Clock times become MJD and sidereal time
 * through a once-loaded leap-second table, coordinate conversions share a per-thread precession
 * cache, and LensModel keeps a camera profile with its lens tables for mapping horizontal
 * coordinates to pixels and back. Small vector helpers work on unit vectors built from longitude
 * and latitude in degrees.
 */
#include "tools/synth/synth_sky.h"

#include <cmath>

#include "astro/clip_time.h"
#include "astro/coordinates.h"
#include "astro/leap_second_rows.h"
#include "astro/lens_model.h"
#include "astro/sun_newcomb.h"

namespace kv2::synth {

namespace {

constexpr double kDeg = 0.01745329251994329;
constexpr double kRad = 57.29577951308234;

double wrap360(double a) {
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360.0 : a;
}

const LeapSecondTable& leapSeconds() {
  // Loaded from the built-in rows on first use and shared afterwards.
  static const LeapSecondTable table = [] {
    LeapSecondTable t;
    loadLeapSeconds(builtInLeapSecondRows(), &t);
    return t;
  }();
  return table;
}

// The system's precession cache, one per thread: star fields convert
// thousands of positions at one date.
PrecessionMatrix* precessionCache() {
  // thread_local, so threads converting positions never overwrite each other's cache.
  thread_local PrecessionMatrix cache;
  return &cache;
}

}  // namespace

double mjdFromCalendar(int year, int month, int day, int hour, int minute, double second) {
  // January and February count as months 13 and 14 of the year before, putting the leap day at the
  // end of the counted year. 2000-01-01 00:00 becomes month 13 of 1999: 730134 + 4 - 19 + 336 + 1
  // - 678912 = 51544.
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
  // floor carries whole days either way: 23:59:30 plus 45 s is 86415 s, one day and 15 s, so
  // 00:00:15 the next day; a negative total borrows a day.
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
  // Starting from t carries the time zone offset over unchanged.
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
  ClipTime clip;
  clip.year = t.year;
  clip.month = t.month;
  clip.day = t.day;
  clip.hour = t.hour;
  clip.minute = t.minute;
  // The seconds are narrowed to float; updateClipTime then fills jdUt, mjdTt and lstDeg from the
  // calendar fields, the offset and the longitude.
  clip.second = static_cast<float>(t.second);
  clip.offset = t.tzSeconds;
  updateClipTime(leapSeconds(), eastLongitudeDeg, &clip);
  SkyTime s;
  s.mjdUt = clip.jdUt - 2400000.5;
  s.mjdTt = clip.mjdTt;
  s.lstDeg = clip.lstDeg;
  return s;
}

double solarLongitudeDeg(double mjdUt) { return solarLongitude(mjdUt + 2400000.5); }

void equatorialToHorizontal(double mjdTt, double lstDeg, double latDeg, double ra, double dec,
                            double& az, double& el) {
  ::kv2::equatorialToHorizontal(precessionCache(), mjdTt, lstDeg, latDeg, ra, dec, &az, &el);
}

void horizontalToEquatorial(double mjdTt, double lstDeg, double latDeg, double az, double el,
                            double& ra, double& dec) {
  ::kv2::horizontalToEquatorial(precessionCache(), mjdTt, lstDeg, latDeg, az, el, &ra, &dec);
}

Vec3 unitFromLonLat(double lonDeg, double latDeg) {
  double lo = lonDeg * kDeg, la = latDeg * kDeg;
  return {std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la)};
}

void lonLatFromUnit(const Vec3& v, double& lonDeg, double& latDeg) {
  // atan2 against hypot keeps latitude accurate near the poles; longitude is wrapped into 0..360.
  lonDeg = wrap360(std::atan2(v[1], v[0]) * kRad);
  latDeg = std::atan2(v[2], std::hypot(v[0], v[1])) * kRad;
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3 normalized(const Vec3& v) {
  double n = std::sqrt(dot(v, v));
  // A zero vector has no direction, so the x axis is returned rather than dividing by zero.
  if (n <= 0) return {1, 0, 0};
  return {v[0] / n, v[1] / n, v[2] / n};
}

double angularDistanceDeg(double lon1, double lat1, double lon2, double lat2) {
  Vec3 a = unitFromLonLat(lon1, lat1), b = unitFromLonLat(lon2, lat2);
  // atan2 of the cross and dot products stays accurate for tiny and for nearly opposite
  // separations, where acos of the dot loses precision.
  return std::atan2(std::sqrt(dot(cross(a, b), cross(a, b))), dot(a, b)) * kRad;
}

LensModel::LensModel(const CameraProfile& profile, int width, int height)
    : profile_(profile), width_(width), height_(height) {
  // Only the radial table is built here.
  buildRadialTable(profile_, width_, &tables_.radial);
}

int LensModel::projectToPixel(double az, double el, double& x, double& y) const {
  return ::kv2::projectToPixel(profile_, width_, height_, &tables_, az, el, &x, &y);
}

void LensModel::pixelToHorizontal(double x, double y, double& az, double& el) const {
  ::kv2::pixelToHorizontal(profile_, width_, height_, &tables_, x, y, &az, &el);
}

}  // namespace kv2::synth
