// Selecting a clip: the clip becomes current, its record's profile and
// capture time take effect, its per-frame data, still image, mask layer and
// click log are loaded and its video becomes the replay path.
#pragma once

namespace kv2 {

struct AppState;

// Selects clip line (>= 0), no clip (-1: the clip time becomes 2007-01-01
// 00:00:00 with offset 32,400 s) or unloads the current clip keeping the
// clip time (-2; the current clip becomes -1 as well). With reload the analysis record's per-frame
// data are read again. Pages are refreshed at the end.
void SelectClip(AppState& state, int line, bool reload);

// Loads clip line as a page does when the user picks it: through the
// driver's selectClip slot when the application filled it (a front end may
// do more there), else, and for -1 and -2, with SelectClip and reload.
void LoadClip(AppState& state, int line);

}  // namespace kv2
