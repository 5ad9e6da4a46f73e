// The sky mapping of a loaded clip: the camera profile's lens model between
// pixels and horizontal coordinates, and the clip's time and the station
// latitude between horizontal and J2000.0 equatorial coordinates.
#pragma once

#include "analysis/sky_mapping.h"
#include "astro/lens_model.h"
#include "astro/precession.h"
#include "core/storage/camera_profile.h"

namespace kv2 {

class ProfileSkyMapping : public SkyMapping {
 public:
  // cx, cy: the frame size; mjdTt and lstDeg: the clip's time (ClipTime).
  ProfileSkyMapping(const CameraProfile& profile, int cx, int cy, double mjdTt, double lstDeg);

  void pixelToHorizontal(double x, double y, double* az, double* ev) const override;
  void horizontalToEquatorial(double az, double ev, double* ra, double* dec) const override;
  void equatorialToHorizontal(double ra, double dec, double* az, double* ev) const override;
  bool projectToPixel(double az, double ev, double* x, double* y) const override;

 private:
  CameraProfile profile_;
  int cx_, cy_;
  double mjdTt_, lstDeg_;
  mutable LensTables tables_;
  mutable PrecessionMatrix precession_;
};

}  // namespace kv2
