// The night's profile for a clip that its own stars cannot calibrate (too
// few, hidden by cloud, a bright moon): after a batch, each such clip takes
// the calibrated profile of the clip of the same camera (same directory and
// frame size) nearest to it in time, and is analysed again with it. Its
// record then says which clip's profile it carries and why.
#pragma once

#include <string>
#include <vector>

namespace kv2 {

struct AppState;

// What the choice of a donor needs to know of one clip.
struct NightClip {
  bool calibrated = false;  // its own fit was accepted
  bool refused = false;     // its own fit was tried and refused
  double seconds = 0;       // clock time of the clip
  std::string camera;       // directory and frame size
};

// The calibrated clip of clips[i]'s camera nearest to it in time (the earlier
// one of two as near); -1 when there is none.
int nearestCalibratedClip(const std::vector<NightClip>& clips, size_t i);

// Reads the calibration status of every listed clip with a video from its
// record and gives every refused clip its donor: sets
// state.calibration.nightDonors and nightReasons by clip line. Returns the
// lines that got a donor, in list order.
std::vector<int> planNightProfiles(AppState& state);

// The night pass of "analyze all": plans the donors and analyses every
// clip that got one again (within driver.include, as the batch). Returns the
// clips analysed.
int analyzeWithNightProfiles(AppState& state);

// Forgets the donors of the last plan.
void endNightProfiles(AppState& state);

}  // namespace kv2
