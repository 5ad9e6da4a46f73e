// A still image for a clip that came without one (clips of other capture
// programs): the peak hold of its video, made and written as the Uty page's
// "Make P.BMP" makes the clip's own P image, so that calibration has stars
// to link and the mask layer a picture to start from.
#pragma once

namespace kv2 {

struct AppState;

// Whether clip line has a picture of the sky (kFlagStills).
bool clipHasStill(const AppState& state, int line);

// When the current clip has no still image but a video, replays the video
// with the program's replay thread into "<directory>/<clip name>P.BMP" and
// loads the clip again, which then shows that image and derives its mask
// layer from it. Returns 1 when the clip has a still image (it had one, or
// it was made), 0 when none could be made (no clip, no video, no replay
// thread, no frame read, or the file could not be written; said as those
// paths say it).
int makeMissingStill(AppState& state);

}  // namespace kv2
