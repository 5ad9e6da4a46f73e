// The station position of the export rows in scrambled form: the position is
// not written in the clear, but a program that knows this scrambler and the
// row's scaling angle reads it back.
//
// Five unsigned fields: the key, then longitude, latitude and altitude, each
// offset to be positive, scaled by a factor of the scaling angle, truncated
// and combined by exclusive-or with the next value of a generator started
// from the key, then a check value over the three codes.
#pragma once

#include <cstdint>

namespace kv2 {

struct ScrambledPosition {
  std::uint32_t field[5] = {};
};

// lng, lat in degrees, alt in metres; angle scales longitude and latitude,
// altAngle the altitude (the same angle unless the caller says otherwise).
ScrambledPosition scramblePosition(std::uint32_t key, double lng, double lat, double alt,
                                   double angle, double altAngle);

// The inverse, to about 1/1000 of a degree and a metre. False (nothing
// stored) when the check value does not match.
bool unscramblePosition(const ScrambledPosition& scrambled, double angle, double altAngle,
                        double* lng, double* lat, double* alt);

}  // namespace kv2
