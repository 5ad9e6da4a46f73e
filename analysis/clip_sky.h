// The sky of the clip in force for classification and trajectory work: its
// time (for the horizontal/equatorial conversions), the observing station and
// the solar longitude. All angles in degrees, station height in metres.
#pragma once

#include "astro/coordinates.h"
#include "astro/precession.h"

namespace kv2 {

struct ClipSky {
  PrecessionMatrix* cache = nullptr;  // the shared precession cache
  double mjdTt = 51544.5;
  double lstDeg = 0;  // local sidereal time at the station longitude
  double lng = 0, lat = 0, alt = 0;
  double solarLongitude = 0;

  void toHorizontal(double ra, double dec, double* az, double* ev) const {
    equatorialToHorizontal(cache, mjdTt, lstDeg, lat, ra, dec, az, ev);
  }
  void toEquatorial(double az, double ev, double* ra, double* dec) const {
    horizontalToEquatorial(cache, mjdTt, lstDeg, lat, az, ev, ra, dec);
  }
};

}  // namespace kv2
