// The coordinate conversions trail measurement needs, behind one interface so
// that the measurement can run on the camera profile and clip time in force
// or, in tests, on a simple projection. All angles in degrees.
#pragma once

namespace kv2 {

class SkyMapping {
 public:
  virtual ~SkyMapping() = default;
  // Pixel (buffer units) to azimuth (from north through east) and elevation.
  virtual void pixelToHorizontal(double x, double y, double* az, double* ev) const = 0;
  // Horizontal to J2000.0 right ascension and declination, and back.
  virtual void horizontalToEquatorial(double az, double ev, double* ra, double* dec) const = 0;
  virtual void equatorialToHorizontal(double ra, double dec, double* az, double* ev) const = 0;
  // Horizontal to pixel; false when the point falls outside the image.
  virtual bool projectToPixel(double az, double ev, double* x, double* y) const = 0;
};

}  // namespace kv2
