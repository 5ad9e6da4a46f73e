// kv2cli timeadjust: shifts the capture time of every clip of directories
// as the Uty page's "TimeAdjust" does.
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/clip_directories.h"
#include "app/cli/command.h"
#include "core/app_state.h"
#include "core/clip_time_adjust.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/clip_files.h"
#include "core/storage/table_schemas.h"

namespace kv2::cli {
namespace {

// Both --seconds and at least one directory are required. The shift must lie in -1000 to 1000; the
// negated test also rejects NaN. For example, -2.5 passes and 1000.5 fails with status 2.
int runTimeAdjust(const Args& args) {
  if (args.positional().empty() || !args.has("seconds")) {
    std::fprintf(stderr, "kv2cli timeadjust: give --seconds S and clip directories (see --help)\n");
    return 2;
  }
  double seconds = 0;
  std::string error;
  if (!args.doubleValue("seconds", 0, seconds, error)) {
    std::fprintf(stderr, "kv2cli timeadjust: %s\n", error.c_str());
    return 2;
  }
  if (!(seconds >= -1000 && seconds <= 1000)) {
    std::fprintf(stderr, "kv2cli timeadjust: --seconds takes -1000 ... 1000, not %s\n",
                 args.value("seconds").c_str());
    return 2;
  }
  // Keeps start-up's shutdown save from writing the program directory's files.
  startupHooks().saveAtShutDown = false;
  int status = 1;
  // The lambda runs inside start-up and sets status; if it never runs, status stays 1. A negative
  // start-up result maps to 2, a non-zero one to the lambda's status, and zero to 1.
  const int started = startUpWithHome(args.value("home"), nullptr, [&] {
    AppState& state = appState();
    // The shift reaches AdjustListedClipTimes only through the state, so it is stored before the
    // clips are read and adjusted.
    state.timeShiftSeconds = static_cast<float>(seconds);
    readClipDirectories(state, args.positional());
    std::vector<int> listed;
    int passedOver = 0;
    // Every present line is listed. Lines whose MT flags carry kFlagRefusedValue are also counted
    // as passed over; they stay in the list given to AdjustListedClipTimes.
    for (int line = 0; line < state.clips->lineCount(); ++line) {
      if (!state.clips->IsLinePresent(line)) continue;
      listed.push_back(line);
      if (state.clips->GetUnsigned(line, ClipCol::MT) & kFlagRefusedValue) ++passedOver;
    }
    // A negative result prints "nothing changed" and leaves status at 1.
    const int done = AdjustListedClipTimes(state, listed);
    if (done < 0) {
      std::printf("nothing changed\n");
      return;
    }
    // %+.1f always prints a sign: a shift of 3 shows as "+3.0" and -2.5 as "-2.5".
    std::printf("%d clips shifted by %+.1f s\n", done, seconds);
    if (passedOver > 0) std::printf("%d clips passed over\n", passedOver);
    // Any passed-over clip turns a completed run into status 3.
    status = passedOver > 0 ? 3 : 0;
  });
  return started < 0 ? 2 : started ? status : 1;
}

CommandRegistration registration({
    "timeadjust",
    "shift the capture time of the clips of directories by seconds (\"TimeAdjust\")",
    "usage: kv2cli timeadjust [--home DIR] --seconds S [--yes|--no] DIR...\n\n"
    "Moves the capture time of every clip of each DIR (and its subdirectories)\n"
    "by S seconds (-1000 ... 1000), across day, month and year ends: in the\n"
    "clip's analysis record, its capture record (y, mo, d, h, m, s) and its line\n"
    "in the capture program's C*.csv lists (fields 4 to 9, seconds truncated).\n"
    "The file names stay. No time zone is converted. It asks first; --no\n"
    "declines. Files are rewritten whole or not at all.\n\n"
    "A clip whose record holds a value the scan refuses (a number that is not\n"
    "finite, a clock time out of range) is named and left as it is.\n\n"
    "Exit status: 0 done, 1 declined or start-up failed, 2 bad arguments or no\n"
    "program directory, 3 a clip was passed over for its record, 247 fatal error.\n\n"
    "example: kv2cli timeadjust --home ~/kv2 --seconds -2.5 /data/clips/2026-08-12\n",
    {{"seconds", true, "the shift in seconds (-1000 ... 1000)", "S", ValueKind::Number}},
    runTimeAdjust,
});

}  // namespace
}  // namespace kv2::cli
