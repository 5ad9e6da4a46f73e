// The type classes of detected objects: what is too short, too fast, too slow
// or too curved to be a meteor, told from duration, size, angular velocity and
// the residual of the great-circle fit.
#pragma once

namespace kv2 {

class CKTABLE;
struct Settings;

// Type class codes, in table order; the code indexes kTypeClassNames.
enum TypeClass { kTypeNone, kTypeNoise, kTypeFlash, kTypeFast, kTypeSlow, kTypeCurve, kTypeSpo };
inline constexpr const char* kTypeClassNames[] = {"__none", "__noise", "__flash", "__fast",
                                                  "__slow", "__curve", "spo"};

// The thresholds, kept as the settings store them (floats), so that a value
// typed as the threshold compares equal to it.
struct TypeThresholds {
  float tmin = 0.06f;  // shorter than this (seconds): noise or flash
  int smax = 50;       // a short object of more pixels than this is a flash
  float vmax = 40.0f;  // faster than this (degrees per second)
  float vmin = 0.5f;   // slower than this
  float cmax = 0.15f;  // mean distance from the great circle above this (degrees)
};
TypeThresholds typeThresholds(const Settings& settings);

// The type class of an object of pix lit pixels lasting sec seconds at
// angular velocity av whose points lie cdeg from their great circle.
TypeClass typeClassOf(int pix, float sec, float av, float cdeg, const TypeThresholds& t);

// Sets the class of object row `row` from its pix, sec, av and cdeg. Rows
// classified by hand are classified like any other.
void classifyType(CKTABLE& objects, int row, const TypeThresholds& t);

}  // namespace kv2
