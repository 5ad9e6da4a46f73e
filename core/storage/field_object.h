// One object found in one step (a field of an interlaced clip or a frame of a
// progressive one), and the limits of the stores that hold them.
#pragma once

namespace kv2 {

constexpr int kMaxSteps = 1995;         // analysed steps per run; later frames are ignored
constexpr int kObjectsPerStep = 50;     // objects kept per step
constexpr int kTrailSlots = 50;         // trail store size
constexpr int kMaxTrails = 49;          // trails kept by linking
constexpr int kMaxTrailObjects = 2000;  // objects one trail can hold
// The object store: kObjectsPerStep slots per step, plus one spare slot that
// holds the object of the fallback trail.
constexpr int kObjectSlots = kMaxSteps * kObjectsPerStep + 1;
constexpr int kFallbackSlot = kObjectSlots - 1;

struct FieldObject {
  int fno = 0;      // field/frame number of the step
  int pix = 0;      // lit pixels
  int b = 0;        // highest lit value
  int bm = 0;       // lit pixels at or above the saturation level
  double Lsum = 0;  // background-corrected light sum (a field's sum doubled)
  double xc = 0;    // brightness-weighted centre, buffer pixel units
  double yc = 0;
  double az = 0, ev = 0;         // horizontal position, degrees
  double ra = 0, dec = 0;        // equatorial position J2000.0, degrees
  double raFit = 0, decFit = 0;  // on the fitted great circle, or smoothed
  double err = 0;                // angle between raw and fitted position, degrees
  int pass = 0;                  // 1 when the point enters the great-circle fit
};

}  // namespace kv2
