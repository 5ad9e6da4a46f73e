// The commands of the profile page that the engine carries out whole: "read
// P" (a profile file chosen by the user becomes the profile in force),
// "save A" (the current clip's record becomes its profile) and "add a obj".
// The pointing sweep of "analyze" with the Ctrl key is pointing_series.*.
#pragma once

namespace kv2 {

struct AppState;

// "read P": asks for a profile file (title "Profile", "*.XML", starting in
// PROF), reads it into the profile in force, makes its name the current
// profile name and brings the clip's sidereal time to the new longitude.
// Returns 1 when a file held a profile; 0 when cancelled or it held none.
int readChosenProfile(AppState& state);

// "save A": writes the current clip's analysis record; its file name
// ("<clip>A.XML") becomes the clip's profile and the current profile name.
// Returns 1 when written, 0 without a current clip or when it failed.
int saveClipRecordAsProfile(AppState& state);

// "add a obj": an empty object row chained to the current clip, for points
// clicked by hand ("click1", "click2"); it becomes the current object.
// Returns its line, or -1 without a current clip.
int addObjectToClip(AppState& state);

}  // namespace kv2
