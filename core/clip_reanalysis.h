// "A": the current clip analysed afresh, its pointing and photometric
// calibration made again first.
#pragma once

namespace kv2 {

struct AppState;

// Whether the current clip is a present line of the clip table.
bool currentClipPresent(AppState& state);

// Sets the current clip's errm to -1, adjusts the clip in hand (the driver's
// adjustAndCalibrate: links, pointing, photometric fit) whatever the batch
// calibration settings say, then analyses it as the one clip of its run.
// Without a current clip does nothing and returns 0; otherwise returns what
// analyzeClip does (1 when the clip's analysis record was written).
int analyzeClipAfresh(AppState& state);

}  // namespace kv2
