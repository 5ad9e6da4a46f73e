// Sky geometry for the clip generator, on the system's own astronomy: clock
// time to sidereal time, J2000 equatorial to horizontal coordinates and back,
// the solar longitude, and the camera lens model (horizontal coordinates to
// pixels and back), so the clips agree with what the analysis computes. Angles in degrees at every
// interface, azimuth from north through east, pixel y counted from the bottom row.
#pragma once

#include <array>
#include <vector>

#include "astro/lens_model.h"
#include "core/storage/camera_profile.h"

namespace kv2::synth {

struct ClockTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0;
  double second = 0.0;
  int tzSeconds = 0;  // clock = UTC + offset
};

// Calendar date and time to Modified Julian Date (days).
double mjdFromCalendar(int year, int month, int day, int hour, int minute, double second);
// Clock time moved by a number of seconds, with full calendar carry.
ClockTime addSeconds(const ClockTime& t, double seconds);

struct SkyTime {
  double mjdUt = 0;   // MJD of the clock time, in UTC
  double mjdTt = 0;   // MJD in Terrestrial Time
  double lstDeg = 0;  // local sidereal time at the station longitude
};
SkyTime skyTimeOf(const ClockTime& t, double eastLongitudeDeg);

// Solar longitude, J2000.0 ecliptic, degrees 0..360, at a UTC MJD.
double solarLongitudeDeg(double mjdUt);

void equatorialToHorizontal(double mjdTt, double lstDeg, double latDeg, double ra, double dec,
                            double& az, double& el);
void horizontalToEquatorial(double mjdTt, double lstDeg, double latDeg, double az, double el,
                            double& ra, double& dec);

// Unit vectors: horizontal (north, east, up) and equatorial.
using Vec3 = std::array<double, 3>;
Vec3 unitFromLonLat(double lonDeg, double latDeg);
void lonLatFromUnit(const Vec3& v, double& lonDeg, double& latDeg);  // lon in 0..360
Vec3 cross(const Vec3& a, const Vec3& b);
double dot(const Vec3& a, const Vec3& b);
Vec3 normalized(const Vec3& v);
double angularDistanceDeg(double lon1, double lat1, double lon2, double lat2);

// The camera's lens model: equidistant projection with a radial polynomial
// (k1 = 1 - k2 - k3 - k4 keeps half the width fixed), rotation, stretch,
// axis offset and atmospheric refraction.
class LensModel {
 public:
  LensModel(const CameraProfile& profile, int width, int height);

  // True elevation in; 1 when the point lands inside the image, else 0.
  int projectToPixel(double az, double el, double& x, double& y) const;
  void pixelToHorizontal(double x, double y, double& az, double& el) const;
  // Pixels per degree near the axis.
  double pixelsPerDegree() const { return width_ / profile_.p_vx; }

  const CameraProfile& profile() const { return profile_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  CameraProfile profile_;
  int width_, height_;
  mutable LensTables tables_;  // the refraction table is built on first use
};

}  // namespace kv2::synth
