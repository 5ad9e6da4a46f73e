// The directory scan behind "read dir": every clip file of a directory tree
// becomes part of a line of the clip table, one line per base name and
// directory, with its media text, file-kind flags, size, capture record and
// analysis record.
#pragma once

#include <string>

namespace kv2 {

// Video files of one directory that the scan left out because their names
// are no clip names ("M<yyyymmdd>_<hhmmss>..."), for a front end to report.
struct SkippedVideos {
  std::string directory;
  int count = 0;
  std::string example;  // the first such name
};

struct AppState;
struct Settings;

// The date window of the scan as MJD: from AP.Y-AP.M-AP.D AP.H:00:00 for
// AP.days days, both ends included.
struct DateWindow {
  double start = 0;
  double end = 0;
};
DateWindow dateWindow(const Settings& settings);

// The capture time in a dated clip file name ("M%04d%02d%02d_%02d%02d%02d",
// "_" tenth, fixed-width digits). False for names without a date.
bool clipNameTime(const std::string& name, int* y, int* mo, int* d, int* h, int* m, int* s);

// Adds the clips of a directory and its subdirectories (except those named
// "Trash") to the clip table. With AP.dirrange not 0 only dated files inside
// the date window count. A base name met again in the same directory adds to
// the clip found there; the analysis record's values win over the capture
// record's in whatever order the two are met. A clip with a video but with
// neither record takes its frame size, rate and length from the video, and is
// interlaced (with the video's field order) only when its stream says so (its
// time comes from its name; the rest from the profile in force). Videos left
// out for their names (no "M..." clip name, or no date while the window is in
// use) are counted in state.skippedVideos, one entry per directory. A record
// value the scan refuses (a number that is not finite, a clock time out of
// range) is said with the file, the key and the value; the clip keeps the time
// it had before that record and is marked kFlagRefusedValue, which the batches
// pass over. Returns the number of clip lines in the table afterwards; -1 when
// the directory text is empty ("Input Directory is null\nPlease assign
// directory") or the directory cannot be read ("Cannot read directory %s").
int ScanClipDirectory(AppState& state, const std::string& directory);

}  // namespace kv2
