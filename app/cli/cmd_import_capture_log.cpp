// kv2cli import-capture-log: the Uty page's "Ccsv->A.XML" (the capture
// program's C*.csv logs into the analysis records of the clips of
// directories) and "Ccsv->Prof" (a log's first line into a profile file).
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/clip_directories.h"
#include "app/cli/command.h"
#include "app/cli/progress_status.h"
#include "astro/calibration/profile_file.h"
#include "core/app_state.h"
#include "core/capture_log_import.h"
#include "core/startup.h"
#include "core/storage/capture_log.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "platform/headless/headless_ui.h"
#include "platform/ui_hooks.h"

namespace kv2::cli {
namespace {

// What "Ccsv->A.XML" would do, clip by clip; reads the logs, writes nothing.
int dryRunRecords(AppState& state) {
  // Counts the records that would be written, how many of them the log names, and the clips passed
  // over for refused values.
  CKTABLE& clips = *state.clips;
  int records = 0, named = 0, refused = 0;
  for (int line = 0; line < clips.lineCount(); ++line) {
    if (!clips.IsLinePresent(line)) continue;
    const std::string directory = clips.GetTextOrEmpty(line, ClipCol::directory);
    const std::string name = clips.GetTextOrEmpty(line, ClipCol::clip_name);
    // An empty result means the clip's directory has no capture log; such a clip is left out of
    // every count.
    const std::string log = captureLogOfDirectory(directory);
    if (log.empty()) {
      std::printf("%s/%s: no C*csv log, left alone\n", directory.c_str(), name.c_str());
      continue;
    }
    // A negative result marks a refused value, zero a log that does not name the clip, and a
    // positive one a log line found for the clip.
    const int checked = CheckCaptureLog(state, log, line);
    if (checked < 0) {
      ++refused;
      std::printf("would pass over %s/%s: its line in %s holds a refused value\n",
                  directory.c_str(), name.c_str(), log.c_str());
      continue;
    }
    const bool found = checked > 0;
    ++records;
    named += found ? 1 : 0;
    std::printf("would write %s/%sA.XML from %s%s\n", directory.c_str(), name.c_str(), log.c_str(),
                found ? "" : " (the log does not name the clip: from its line as it is)");
  }
  std::printf("dry run: %d records, %d named by their logs", records, named);
  if (refused) std::printf(", %d passed over for refused values", refused);
  std::printf(", nothing changed\n");
  // Any refused value gives status 1, as the real run does.
  return refused ? 1 : 0;
}

int importRecords(const Args& args, AppState& state) {
  readClipDirectories(state, args.positional());
  // The dry run reads the clip directories first, like the real run, but writes nothing.
  if (args.has("dry-run")) return dryRunRecords(state);
  const bool quiet = args.has("quiet");
  CaptureImportCount count;
  const bool done = CaptureLogToRecords(
      state,
      [quiet](const std::string& text) {
        if (!quiet) showProgressStatus(text);
      },
      &count);
  // The progress line is ended whether or not the import went through.
  endProgressStatus();
  // A false result from the import leaves everything as it was and gives status 1.
  if (!done) {
    std::printf("nothing changed\n");
    return 1;
  }
  std::printf("%d clips: %d records written (%d named by their logs), %d without a log",
              count.clips, count.written, count.matched, count.withoutLog);
  if (count.failed) std::printf(", %d not written", count.failed);
  if (count.refused) std::printf(", %d passed over for refused values", count.refused);
  std::printf("\n");
  // Status 1 when at least one record was not written or at least one clip was passed over for a
  // refused value.
  return count.failed || count.refused ? 1 : 0;
}

// Prints the profile on one line; the head count comes from the settings, the other values from
// the profile.
void printProfile(const AppState& state) {
  const CameraProfile& p = state.settings.profile;
  std::printf(
      "head %d lid %s sid %s lng %.4f lat %.4f alt %.1f tz %d az %.3f ev %.3f rot %.3f "
      "fovh %.3f yx %.5f dx %.1f dy %.1f k4 %.5f k3 %.5f k2 %.5f atc %.1f\n",
      state.settings.p_head, p.p_lid, p.p_sid, p.p_lng, p.p_lat, p.p_alt, p.p_tz, p.p_az, p.p_ev,
      p.p_rot, p.p_vx, p.p_yx, p.p_dx, p.p_dy, p.p_k4, p.p_k3, p.p_k2, p.p_atc);
}

int importProfile(const Args& args, AppState& state) {
  const std::string log = args.value("profile");
  const std::string saveName = args.value("save");
  auto* headless = dynamic_cast<HeadlessUi*>(&uiHooks());
  if (args.has("dry-run")) {
    // A dry run applies the log to the state held in memory, passing -1 as the line argument, and
    // prints the result; a false result from ApplyCaptureLog gives status 1.
    if (!ApplyCaptureLog(state, log, -1)) return 1;
    printProfile(state);
    std::printf("dry run: nothing saved\n");
    return 0;
  }
  // The log is read first so that a log without clip lines is refused before any choice is queued
  // or any file is written.
  ReadCaptureLog(state.captureLog, log);
  if (state.captureLog.records.empty()) {
    std::fprintf(stderr, "kv2cli import-capture-log: %s holds no clip lines; nothing saved\n",
                 log.c_str());
    return 1;
  }
  // The open chooser takes the log; the save chooser the name given, else
  // the name it proposes (p_<lid>_<sid>_.XML in PROF).
  if (headless) {
    // The choices are queued in the order the choosers open: the log first, then the save name
    // when one was given; without the headless front end nothing is queued.
    headless->queueChoice(log);
    if (!saveName.empty())
      headless->queueChoice(state.programDir + "/" + kProfileDirName + "/" + saveName);
  }
  if (!CaptureLogToProfile(state)) {
    std::fprintf(stderr, "kv2cli import-capture-log: the profile was not saved\n");
    return 1;
  }
  printProfile(state);
  // The name printed is the profile name the state holds after the save.
  std::printf("profile saved: %s/%s\n", kProfileDirName, state.currentProfileName.c_str());
  return 0;
}

int runImport(const Args& args) {
  const bool profile = args.has("profile");
  // Exactly one mode must be given: --profile together with directories, or neither of them, is a
  // usage error.
  if (profile == !args.positional().empty()) {
    std::fprintf(stderr,
                 "kv2cli import-capture-log: give clip directories, or --profile LOG (see "
                 "--help)\n");
    return 2;
  }
  if (args.has("save") && !profile) {
    std::fprintf(stderr, "kv2cli import-capture-log: --save goes with --profile\n");
    return 2;
  }
  const std::string saveName = args.value("save");
  // Refuses a --save name that holds a slash or is . or ..; for example cam1.XML passes and
  // sub/cam1.XML does not. An empty name, as when --save is missing, passes.
  if (saveName.find('/') != std::string::npos || saveName == "." || saveName == "..") {
    std::fprintf(stderr, "kv2cli import-capture-log: --save takes a file name in PROF\n");
    return 2;
  }
  // Settings are not written back at shutdown, so profile values applied during the run do not
  // reach the settings file.
  startupHooks().saveAtShutDown = false;
  int status = 1;
  const int started = startUpWithHome(args.value("home"), nullptr, [&] {
    AppState& state = appState();
    status = profile ? importProfile(args, state) : importRecords(args, state);
  });
  // Same exit mapping as the other commands: a negative start-up result gives 2, zero gives 1, and
  // otherwise the status of the run.
  return started < 0 ? 2 : started ? status : 1;
}

CommandRegistration registration({
    "import-capture-log",
    "capture values from the C*.csv logs into analysis records or a profile",
    "usage: kv2cli import-capture-log [--home DIR] [--dry-run] [--yes|--no] DIR...\n"
    "       kv2cli import-capture-log [--home DIR] --profile LOG [--save NAME] [--dry-run]\n\n"
    "With directories (\"Ccsv->A.XML\"): every clip of each DIR (and its\n"
    "subdirectories) whose directory holds a capture log (the first file by name\n"
    "that starts with C and ends in csv) gets its analysis record written anew\n"
    "(<base>A.XML, objects kept) with its log line applied: the capture time,\n"
    "frame size, rate and counts and the detection values when the clip has no\n"
    "capture record, the station and camera values when the line carries a\n"
    "profile. A clip the log does not name is written from its line as it is;\n"
    "a clip whose log line holds a value that is no number or lies outside its\n"
    "range (month 1 to 12, longitude -180 to 180, clock offset within a day,\n"
    "a rate and frame count above 0, ...) is passed over, said with the log's\n"
    "line, the key and the value, and the command ends with status 1;\n"
    "clips in directories without a log are left alone. It asks first; --no\n"
    "declines. Progress goes to stderr, one line per clip.\n\n"
    "With --profile LOG (\"Ccsv->Prof\"): the first line of LOG becomes the\n"
    "current profile (head frames; with a profile the station, pointing and lens\n"
    "values, lid and sid from the clip name) and is saved in PROF as NAME, or as\n"
    "p_<lid>_<sid>_.XML without --save. An existing file is replaced only after\n"
    "the question is answered yes.\n\n"
    "--dry-run says what would be written and writes nothing. Files are written\n"
    "whole or not at all.\n\n"
    "Exit status: 0 done, 1 declined, a record or the profile not written, a log\n"
    "without lines, a refused log value, or start-up failed, 2 bad arguments or\n"
    "no program directory, 247 fatal error.\n\n"
    "examples: kv2cli import-capture-log --home ~/kv2 /data/clips/2026-08-12\n"
    "          kv2cli import-capture-log --profile /data/clips/C20260812.csv --save cam1.XML\n",
    {{"profile", true, "take the first line of this capture log into a profile file", "LOG"},
     {"save", true, "with --profile: the profile file's name in PROF", "NAME"},
     {"dry-run", false, "say what would be written and write nothing", ""}},
    runImport,
});

}  // namespace
}  // namespace kv2::cli
