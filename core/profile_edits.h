// The edits of the profile page, done by the engine: a value typed into one
// of the 32 editors is checked against the editor's limits, stored, and what
// depends on it is rebuilt (the clip's sidereal time for the longitude, the
// lens table for the distortion terms, the photometric line for its two
// points); the step and ddpix arrows and the three check boxes.
#pragma once

#include <string>

namespace kv2 {

struct AppState;

// The value of editor i as the page shows it (texts as they are, numbers in
// the shortest form that reads back).
std::string profileEditorText(AppState& state, int editor);

// Stores text as the value of editor i. False with the reason (naming the
// caption) and nothing changed when it is no value of the editor's kind or
// lies outside its limits. A rotation above 180 degrees is stored less 360.
bool editProfileValue(AppState& state, int editor, const std::string& text, std::string* error);

// The common step AP.pstep: divided by 10 (direction -1) while above 0.001,
// multiplied by 10 (+1) while below 100.
void stepCommonStep(AppState& state, int direction);
// The adjustment's convergence limit p_ddpix: divided by 10 while above
// 0.0000001, multiplied by 10 while below 0.1.
void stepConvergenceLimit(AppState& state, int direction);

// The three check boxes of the page.
enum class ProfileSwitch { Interlaced, BottomFieldFirst, Retry };
int profileSwitch(const AppState& state, ProfileSwitch which);
void setProfileSwitch(AppState& state, ProfileSwitch which, bool on);

// The adjust flag of a fitted editor (fovh, yx, k4, k3, k2, dx, dy); -1 for
// the others.
int adjustFlag(AppState& state, int editor);
void setAdjustFlag(AppState& state, int editor, bool on);

}  // namespace kv2
