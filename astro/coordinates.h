// Horizontal (azimuth from north through east, elevation) <-> equatorial
// coordinates referred to the mean equator and equinox of J2000.0.
//
// Precession only: nutation, aberration, refraction and UT1 - UTC are left out,
// which keeps the results within about an arcminute of a full reduction.
#pragma once

#include "astro/precession.h"

namespace kv2 {

// Inputs: MJD (TT), local sidereal time (deg), station latitude (deg), right
// ascension and declination J2000.0 (deg). Outputs: azimuth 0..360 and
// elevation (deg). The cache is rebuilt when the date differs.
void equatorialToHorizontal(PrecessionMatrix* cache, double mjdTt, double lstDeg, double latDeg,
                            double raDeg, double decDeg, double* azDeg, double* elDeg);

// Inputs: MJD (TT), local sidereal time (deg), station latitude (deg), azimuth
// and elevation (deg). Outputs: right ascension 0..360 and declination
// J2000.0 (deg).
void horizontalToEquatorial(PrecessionMatrix* cache, double mjdTt, double lstDeg, double latDeg,
                            double azDeg, double elDeg, double* raDeg, double* decDeg);

}  // namespace kv2
