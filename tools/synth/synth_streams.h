// Meteor streams for the generator: the catalogue rows it needs (activity,
// radiant with its daily drift, velocity and scatter), read from the stream
// catalogue file or taken from a small built-in table, and the radiant of a
// stream at a solar longitude as the classification sees it.
#pragma once

#include <string>
#include <vector>

namespace kv2::synth {

struct Stream {
  std::string code;
  double solp = 0, sol1 = 0, sol2 = 0;  // solar longitudes: maximum, start, end
  double rap = 0, decp = 0;             // radiant at solp, J2000
  double vg = 0;                        // geocentric velocity at solp, km/s
  double dra = 0, ddec = 0;             // radiant drift, degrees per day
  double dvg = 0;                       // km/s per day
  double sdr = 0, sdv = 0;              // radiant and velocity scatter
};

// A handful of major showers (radiants J2000, drifts per day).
std::vector<Stream> builtInStreams();

// Reads a stream catalogue file: one header line, then comma-separated rows
// mk, code, index, solp, sol1, sol2, rap, decp, vg, dra, ddec, dvg, a, q, e,
// peri, node, incl, sdr, sdv, ... Rows without a code are skipped. Returns
// false (and leaves out empty) when the file cannot be read.
bool readStreamCatalogue(const std::string& path, std::vector<Stream>& out);

// Difference of two solar longitudes brought into (-180, 180].
double wrapDegrees(double a);

// Whether the classification counts the stream as active at the solar
// longitude, with its activity window widened by `extraDays` days.
bool streamActive(const Stream& s, double solarLongitude, double extraDays = 10);

// Radiant (J2000) of the stream at a solar longitude: moved from its
// position at maximum along the great circle of its daily drift.
void streamRadiant(const Stream& s, double solarLongitude, double& ra, double& dec);

// Velocity of the stream at a solar longitude (km/s).
double streamVelocity(const Stream& s, double solarLongitude);

// Elevation of a radiant moved for the Earth's gravity (zenith attraction)
// for a meteoroid of geocentric velocity v (km/s), by the same formula the
// classification applies to catalogue radiants; also gives the speed on
// entry, sqrt(v^2 + 124.98).
double zenithAttractedElevation(double elevationDeg, double v, double& vInfinity);

// Angular velocity (degrees per second) at which the system's velocity model
// (beginning height linear in entry velocity between h0 at 0 km/s and h100 at
// 100 km/s) gives the entry velocity vInfinity for a meteor seen at elevation
// ev1 and at angular distance d from its radiant. 0 when no rate fits.
double angularVelocityForEntrySpeed(double vInfinity, double distanceFromRadiantDeg,
                                    double elevationDeg, double h0 = 80, double h100 = 130);

// The entry speed that model gives for an angular velocity (km/s).
double entrySpeedForAngularVelocity(double avDegPerSec, double distanceFromRadiantDeg,
                                    double elevationDeg, double h0 = 80, double h100 = 130);

}  // namespace kv2::synth
