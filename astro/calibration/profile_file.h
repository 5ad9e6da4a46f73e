// Profile files: the camera profile stored as a clip record (root element
// "korvane_record", version 200) in the subdirectory PROF of the program
// directory, and the copies of the profile between the settings and a line
// of the clip table, so that every analysis record carries the profile it
// was analysed with.
#pragma once

#include <string>

namespace kv2 {

class CKTABLE;
struct CalibrationLayerState;
struct CameraProfile;
struct Settings;

// Subdirectory of the program directory that holds the profile files.
inline constexpr const char* kProfileDirName = "PROF";

// Writes every profile column of the clip line (tz, tme, lid, sid, lng, lat,
// alt, cx, cy, interlaced, bbf, head, the five texts, az .. atc, BVF, the
// four photometric levels, the four margins) from the profile and settings.
void profileToRecord(const Settings& settings, CKTABLE& clips, int line);

// Writes the pointing and lens columns (az, ev, rot, vx, yx, dx, dy, k4, k3,
// k2, atc) of the clip line from the profile.
void lensToRecord(const CameraProfile& profile, CKTABLE& clips, int line);

// Copies the pointing and lens columns and the photometric calibration
// points (BVF and the four levels) of the clip line into the profile and
// settings: what a calibration fits, without the clip's own time, size or
// field order. Returns 0 without any change when the line holds no profile.
int calibrationFromRecord(Settings& settings, CKTABLE& clips, int line);

// Copies the profile columns of the clip line back into the profile and
// settings. Returns 0 without any change when the line's yx is below 0.001
// (a line that holds no profile), else 1. A frame size outside the frame
// buffers' limits keeps the current size.
int profileFromRecord(Settings& settings, CKTABLE& clips, int line);

// Reads the "korvane_record" of a file (a profile file or an analysis
// record) into the current profile; columns the file lacks keep their
// values. fps, sipos and sisize, when the file holds usable ones, become the
// clip defaults. Rebuilds the lens tables. Returns 1 when the file held a
// profile, 0 otherwise (missing, too big, broken or without a profile: the
// profile is unchanged). The caller sets the current profile name.
int loadProfileFile(CalibrationLayerState& state, const std::string& path);

// The full path the save chooser offers: PROF/p_<lid>_<sid>_.XML for an
// empty name, PROF/p_<date-time>.XML for the name of a clip's analysis
// record ("M<date-time>A.XML"), else PROF/<name>.
std::string proposeProfileName(const std::string& programDir, const std::string& currentName,
                               const char* lid, const char* sid);

// "save P": creates PROF when missing, asks for the file (title "Profile",
// filter "*.XML"), asks before overwriting, writes the current profile and
// makes the chosen file's name the current profile name. True when written.
bool saveProfileFile(CalibrationLayerState& state);

}  // namespace kv2
