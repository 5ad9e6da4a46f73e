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

// Makes the tables and reads the directories with the date window of
// state.settings. resetAppState() frees what this made.
void readClipDirectories(AppState& state, const std::vector<std::string>& dirs);

}  // namespace kv2::cli
