// The clip tables of a command that scans directories as "read dir" does:
// fresh clip, object and directory tables, the given directories marked as
// used, every clip of them listed.
#pragma once

#include <string>
#include <vector>

namespace kv2 {
struct AppState;
}

namespace kv2::cli {

// Makes the tables (in place of any the state has) and reads the
// directories with the date window of state.settings. resetAppState() or
// the program's shut-down frees what this made.
void readClipDirectories(AppState& state, const std::vector<std::string>& dirs);

// Says on stderr, one line per directory, which video files the last scan
// left out because their names are no clip names.
void reportSkippedVideos(const AppState& state);

// A clip named on the command line as CLIPDIR/BASE, or by its video
// (CLIPDIR/BASE.avi, .wmv, .mp4, .mkv, .flv ... in any letter case).
struct ClipArgument {
  std::string directory;  // "." when only BASE was given
  std::string base;
};
ClipArgument splitClipArgument(const std::string& text);

// Lists every clip of the directory (whatever its date) into the tables of
// the started program and returns the line of the named clip, or -1.
int findListedClip(AppState& state, const ClipArgument& clip);

}  // namespace kv2::cli
