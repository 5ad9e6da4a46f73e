// The sky chart: right ascension and declination (J2000.0) in the gnomonic
// (central) projection, where every great circle is a straight line.
//
// A chart of W x H pixels is centred on (ra0, dec0), turned by rot and scaled
// so that its full height spans `scale` degrees: K = (H / 2) / tan(scale / 2)
// pixels per unit of tangent. Chart y counts upwards from the bottom edge.
#pragma once

namespace kv2 {

struct SkyChart {
  int width = 0, height = 0;
  double ra0 = 0, dec0 = 0, rot = 0;  // degrees
  double K = 1;                       // pixels per unit of tan(distance from the centre)
};

SkyChart makeSkyChart(double raDeg, double decDeg, double rotDeg, double scaleDeg, int width,
                      int height);

// Chart pixel (x right, y up) of a sky point. Returns 1 when it lies on the
// chart (after rounding to the nearest pixel), 0 when it projects off the
// chart, -1 when it is 90 degrees or more from the centre (no image; x and y
// are then meaningless).
int projectSky(const SkyChart& chart, double raDeg, double decDeg, double* x, double* y);

// Sky point of a chart pixel given from the top left (mouse position):
// right ascension 0..360, declination.
void unprojectSky(const SkyChart& chart, double x, double yFromTop, double* raDeg, double* decDeg);

}  // namespace kv2
