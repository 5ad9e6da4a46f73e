// The clip list: the table of clip directories ("KV2_DIR.csv"), "read dir"
// over the used ones, the date controls' "latest" start, and the same-time
// check of the listed clips.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace kv2 {

class CKTABLE;
struct AppState;
struct Settings;

// "read dir": empties the clip and object tables, then for every directory
// line with use = 1, in order, loads its profile file (PROF/<profile>, when
// named; it becomes the current profile name) and scans the directory.
// Selects the first clip with reload (none when the list is empty). Returns
// the number of clips listed.
int ReadDirectories(AppState& state);

// The commands of the directory list. Those that take a line do nothing and
// return 0 unless it is a present line of the table.

// Appends a directory line with use = 1 (a path beyond the longest text is
// cut). Returns the new line.
int appendClipDirectory(CKTABLE& dirs, const std::string& dir);

// "add": asks for a folder ("Clip Input Directory") and appends it in use;
// creates PROF in the program directory when missing. Returns the new line,
// or -1 when cancelled or there is no directory table.
int AddClipDirectory(AppState& state);

// "allon" / "alloff": sets use of every directory line.
void setAllDirectoriesUse(CKTABLE& dirs, uint32_t use);
// A click on the use cell: toggles use of the line.
int toggleDirectoryUse(CKTABLE& dirs, int line);
// "only this": the line is in use, every other line is not.
int useOnlyDirectory(CKTABLE& dirs, int line);
// Deletes the line from the table.
int deleteClipDirectory(CKTABLE& dirs, int line);
// The directory cell: asks for a folder ("Clip Input Directory", starting at
// the line's directory) and stores it. Returns 1 when one was chosen.
int chooseClipDirectory(AppState& state, int line);
// The profile cell: asks for a profile file ("Default Profile file", *.XML
// in PROF) and stores its name only, since profiles are always looked up in
// PROF. Returns 1 when one was chosen.
int chooseDirectoryProfile(AppState& state, int line);

// "latest": the start date becomes the date of (local time now + AP.H hours
// - AP.days days); the hour stays AP.H.
void setLatestStartDate(Settings& settings, std::time_t now);

// Days in the month of a date after a spin: a day beyond the month's length
// becomes 1 of the next month when it was stepped up, else the month's last
// day.
void normaliseSpunDate(int* year, int* month, int* day, bool steppedUp);

// The same-time check ("=time"): groups of clips, in clip_name order, whose
// capture times differ by less than a second from the previous one. One
// text per group of two or more, a line per clip ("%dlines =time @ %s\r\n";
// a group still open at the end of the list ends its lines with "\n").
std::vector<std::string> sameTimeGroups(CKTABLE& clips);
// Shows each group in a message box; returns the number of groups.
int SameTimeCheck(AppState& state);

}  // namespace kv2
