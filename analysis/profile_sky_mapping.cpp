/*
 * Adapts the lens-model and coordinate functions to the SkyMapping interface by binding them to a
 * copy of the profile, the frame size, the clip time and the station latitude. The lens tables and
 * precession matrix are mutable, so the const methods can hand them by pointer to those functions.
 */
#include "analysis/profile_sky_mapping.h"

#include "astro/coordinates.h"
#include "core/storage/messages.h"

namespace kv2 {

ProfileSkyMapping::ProfileSkyMapping(const CameraProfile& profile, int cx, int cy, double mjdTt,
                                     double lstDeg)
    : profile_(profile), cx_(cx), cy_(cy), mjdTt_(mjdTt), lstDeg_(lstDeg) {
  // The radial table is built once, for this profile and frame width; if it cannot be built,
  // FatalError is raised.
  if (!buildRadialTable(profile_, cx_, &tables_.radial)) FatalError("%s", kRadialTableTooSmall);
}

// Buffer rows run bottom-up, as the lens model counts them.
void ProfileSkyMapping::pixelToHorizontal(double x, double y, double* az, double* ev) const {
  ::kv2::pixelToHorizontal(profile_, cx_, cy_, &tables_, x, y, az, ev);
}

void ProfileSkyMapping::horizontalToEquatorial(double az, double ev, double* ra,
                                               double* dec) const {
  ::kv2::horizontalToEquatorial(&precession_, mjdTt_, lstDeg_, profile_.p_lat, az, ev, ra, dec);
}

void ProfileSkyMapping::equatorialToHorizontal(double ra, double dec, double* az,
                                               double* ev) const {
  ::kv2::equatorialToHorizontal(&precession_, mjdTt_, lstDeg_, profile_.p_lat, ra, dec, az, ev);
}

bool ProfileSkyMapping::projectToPixel(double az, double ev, double* x, double* y) const {
  return ::kv2::projectToPixel(profile_, cx_, cy_, &tables_, az, ev, x, y) != 0;
}

}  // namespace kv2
