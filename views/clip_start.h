// Opening one clip by its path at start-up (kv2 --clip DIR/BASE): its
// directory is read as "read dir" reads one, whatever the date window, and
// the clip is loaded as a click on its row loads it.
#pragma once

#include <string>

namespace kv2 {

struct AppState;

// The directory and base name of "DIR/BASE"; a path naming a video file
// ("DIR/BASE.avi", ".wmv") gives the same. False when either part is empty.
bool splitClipPath(const std::string& path, std::string* directory, std::string* base);

// Lists the clips of the directory and loads the named one. Returns its clip
// line, or -1 with a message shown ("No clip %s in %s") when the directory
// holds no such clip or cannot be read.
int openClipByPath(AppState& state, const std::string& path);

}  // namespace kv2
