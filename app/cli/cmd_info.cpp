// kv2cli info: starts the program as the desktop program does, prints what
// it loaded and shuts down again (which writes the tables and the settings).
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/command.h"
#include "app/cli/credit_lines.h"
#include "astro/calibration/profile_file.h"
#include "core/app_state.h"
#include "core/profile_store.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/settings_file.h"
#include "core/storage/table_schemas.h"

namespace kv2::cli {
namespace {

int presentLines(CKTABLE* table, int firstLine = 0) {
  int count = 0;
  for (int line = firstLine; line < table->lineCount(); ++line)
    if (table->IsLinePresent(line)) ++count;
  return count;
}

// Reads only what start-up left in the shared AppState and its settings, and prints one fact per
// line. The counts come from presentLines rather than lineCount(), so absent lines are never
// counted.
void printInfo(bool settingsFound) {
  AppState& state = appState();
  const Settings& settings = state.settings;
  std::printf("program directory: %s\n", state.programDir.c_str());
  // settingsFound is decided by the caller, because this function cannot tell a missing file from
  // a file that held only defaults.
  std::printf("settings file: %s %s\n", kSettingsFileName,
              settingsFound ? "found" : "not found (defaults)");
  std::printf("leap-second rows: %d\n", presentLines(state.leapSeconds));
  std::printf("stars: %d\n", state.starCount);
  std::printf("stream catalogue: %s, %d streams\n", settings.catalog,
              presentLines(state.streams, 1));
  std::printf("ground map: %s, %d x %d\n", settings.g_map, state.groundMapWidth,
              state.groundMapHeight);
  // A negative count leaves this line out entirely; zero still prints it.
  if (state.addedMarkCount >= 0)
    std::printf("added map marks: %s, %d marks\n", settings.g_addmfile, state.addedMarkCount);
  std::printf("E-classes: %d\n", presentLines(state.eClasses));
  // The names loop repeats the presence test so that the names listed match the count printed
  // above.
  for (int line = 0; line < state.eClasses->lineCount(); ++line)
    if (state.eClasses->IsLinePresent(line))
      std::printf("  %s\n", state.eClasses->GetTextOrEmpty(line, EClassCol::e_class));
  std::printf("clip directories: %d\n", presentLines(state.clipDirs));
  for (int line = 0; line < state.clipDirs->lineCount(); ++line)
    if (state.clipDirs->IsLinePresent(line)) {
      const char* profile = state.clipDirs->GetTextOrEmpty(line, DirCol::profile);
      // Each directory prints as "[x]" or "[ ]" from its use column, then the directory. The "
      // profile NAME" suffix is printed only when the profile text is non-empty; an empty text
      // yields two empty %s fields.
      std::printf("  %s %s%s%s\n", state.clipDirs->GetUnsigned(line, DirCol::use) ? "[x]" : "[ ]",
                  state.clipDirs->GetTextOrEmpty(line, DirCol::dir), *profile ? "  profile " : "",
                  profile);
    }
  // The profile list is read from the program directory now, not taken from the loaded tables.
  const std::vector<std::string> profiles = listProfiles(state.programDir);
  std::printf("profiles (%s): %zu\n", kProfileDirName, profiles.size());
  for (const std::string& name : profiles) std::printf("  %s\n", name.c_str());
  std::printf("output directory: %s\n", settings.outdir);
  std::printf("frame size: %d x %d\n", settings.cx, settings.cy);
  // Flushing before returning keeps the report ahead of any output that the shutdown that follows
  // may write.
  std::fflush(stdout);
}

int runInfo(const Args& args) {
  // Credit lines are shown unless --quiet is given.
  CreditLines credit(!args.has("quiet"));
  // The report runs inside the start-up callback, while the loaded tables and settings are still
  // in place. It reads endOfData() of the settings file that start-up has just read.
  const int started = startUpWithHome(args.value("home"), &credit, [] {
    // Whether the settings file was there: reading it left its bytes.
    printInfo(appState().settingsFile.endOfData() > 0);
  });
  // A negative start result (no program directory) gives 2, a non-zero result gives 0 and zero
  // gives 1, matching the exit statuses in the help text.
  return started < 0 ? 2 : started ? 0 : 1;
}

// Registered at static initialisation under "info", with no options of its own and runInfo as the
// handler.
CommandRegistration registration({
    "info",
    "start up, show what was loaded, shut down",
    "usage: kv2cli info [--home DIR]\n\n"
    "Runs the start-up of the program: reads the settings file KV2_PARAM.KVS, the\n"
    "leap-second table, the ground map, the star catalogue, the stream catalogue\n"
    "and the E-class and clip-directory tables of the program directory, prints\n"
    "what it loaded (each clip directory with the profile chosen for it, and the\n"
    "profiles of PROF) and shuts down again, which writes KV2_EClass.csv, KV2_DIR.csv\n"
    "and the settings file as the desktop program does.\n\n"
    "Exit status: 0 started, 1 the start-up failed (ground map or star catalogue\n"
    "missing; nothing is written), 2 no program directory, 247 fatal error.",
    {},
    runInfo,
});

}  // namespace
}  // namespace kv2::cli
