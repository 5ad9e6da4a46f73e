// What the export commands share: the clip directories are scanned as
// "read dir" does, with the settings file of the program directory (station
// ids, output directory), and "-o FILE|DIR" answers the save dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/cli/args.h"
#include "core/app_state.h"

namespace kv2 {
struct AppState;
}

namespace kv2::cli {

// The --out/-o option of the export commands.
OptionSpec outputOption(const std::string& help);

// Scans the clip directories given as arguments, points the output at -o
// and runs body. With outIsDirectory, -o always names a directory (made
// when missing). Returns the exit status: 0 when body returned non-zero, 1
// when it wrote nothing, 2 on bad arguments or no program directory.
int runExport(const Args& args, const std::string& command,
              const std::function<int(AppState&)>& body, bool outIsDirectory = false);

}  // namespace kv2::cli
