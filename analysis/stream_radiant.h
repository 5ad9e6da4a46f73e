// A stream's radiant and velocity on a given day: the activity window, the
// daily drift of the radiant from its position at maximum, and the shift of
// the apparent radiant by the Earth's gravity (zenith attraction).
#pragma once

namespace kv2 {

class CKTABLE;

// A difference of two angles brought into (-180, 180].
double wrapSigned180(double deg);

// Whether a stream active from solar longitude sol1 to sol2 counts as active
// at lambda with its window widened by windowDeg at both ends (degrees).
bool streamActiveAt(double sol1, double sol2, double lambda, double windowDeg);

// Radiant (J2000.0, degrees) of stream row s at solar longitude lambda: its
// radiant at maximum moved along the great circle of its one-day drift step
// by the days from maximum (backwards before the maximum).
void streamRadiant(CKTABLE& streams, int s, double lambda, double* ra, double* dec);

// The radiant elevation an observer sees for a geocentric radiant at
// elevation evDeg of a meteoroid of geocentric velocity v (km/s): gravity
// bends the path so that the apparent radiant lies nearer the zenith,
// sin(Z - Zg/2) = sin(Zg/2) v / vInf with Z, Zg the apparent and geocentric
// zenith distances. *vInf gets the speed on entry, sqrt(v^2 + 124.98); a v
// of 0.1 km/s or less leaves the elevation as it is (and *vInf = v).
double zenithAttractedElevation(double evDeg, double v, double* vInf);

}  // namespace kv2
