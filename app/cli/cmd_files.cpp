// kv2cli move | copy | delete: the "Move files" dialog of the Uty page over
// the clips of directories: the clips that match the chosen criteria go to
// a destination directory (move, copy) or by the removal settings (delete).
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/clip_directories.h"
#include "app/cli/command.h"
#include "core/app_state.h"
#include "core/clip_file_ops.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"

namespace kv2::cli {
namespace {

enum class Operation { Move, Copy, Delete };

// The criteria of the options; the E-classes named by --eclass become the
// targets of the E-class criterion (for this run only).
bool criteriaOf(const Args& args, AppState& state, DispatchCriteria& c, std::string& error) {
  // The four flag options map one to one onto the criteria.
  c.timeInterval = args.has("time-interval");
  c.nonClassified = args.has("non-classified");
  c.analysisRecords = args.has("records");
  c.thumbnails = args.has("thumbnails");
  const std::vector<std::string> names = args.values("eclass");
  // The E-class criterion is on only when --eclass was given at least once.
  c.eClass = !names.empty();
  CKTABLE& classes = *state.eClasses;
  // Every present E-class loses its target mark first, so only the names given in this run are
  // targets, whatever the table held before.
  for (int line = 0; line < classes.lineCount(); ++line)
    if (classes.IsLinePresent(line)) classes.SetUnsigned(line, EClassCol::target, 0);
  for (const std::string& name : names) {
    bool found = false;
    // A name is compared with every present line, so a name that appears on several lines marks
    // each of them.
    for (int line = 0; line < classes.lineCount(); ++line)
      if (classes.IsLinePresent(line) && name == classes.GetTextOrEmpty(line, EClassCol::e_class)) {
        classes.SetUnsigned(line, EClassCol::target, 1);
        found = true;
      }
    // The first unknown name stops the parse with an error; names before it stay marked, and
    // runFiles then ends with status 2 and prints the error after start-up has returned.
    if (!found) {
      error = "no E-class " + name + " in KV2_EClass.csv";
      return false;
    }
  }
  return true;
}

// What the operation would do, file by file.
int dryRun(AppState& state, const std::vector<int>& listed, const DispatchCriteria& c,
           Operation op) {
  CKTABLE& clips = *state.clips;
  // Counted over all listed clips only for the closing summary line.
  const TargetCount count = CountTargets(state, listed, c);
  const char* verb = op == Operation::Move ? "move" : op == Operation::Copy ? "copy" : "delete";
  for (int clip : listed) {
    std::string directory, base;
    // A clip whose directory and base cannot be found is passed over without a line.
    if (!clipLocation(clips, clip, &directory, &base)) continue;
    const bool target = isDispatchTarget(state, clip, c);
    for (const std::string& name : clipFileNames(directory, base)) {
      bool goes = target;
      // For delete, a clip that is no target still lists its T.jpg with --thumbnails and its A.XML
      // with --records; for base B the names compared are BT.jpg and BA.XML. Move and copy list
      // only the files of target clips.
      if (!target && op == Operation::Delete) {
        goes = (c.thumbnails && name == base + "T.jpg") ||
               (c.analysisRecords && name == base + "A.XML");
      }
      if (goes) std::printf("would %s %s/%s\n", verb, directory.c_str(), name.c_str());
    }
  }
  std::printf("dry run:%s, nothing changed\n", targetCountText(count).c_str());
  // A dry run always ends with status 0.
  return 0;
}

// Checks the arguments before start-up, so bad arguments give 2 without reading any settings or
// directories.
int runFiles(const Args& args, Operation op) {
  const char* name = op == Operation::Move ? "move" : op == Operation::Copy ? "copy" : "delete";
  if (args.positional().empty()) {
    std::fprintf(stderr, "kv2cli %s: give at least one clip directory (see --help)\n", name);
    return 2;
  }
  // Move and copy need --to unless it is only a dry run; delete never needs it.
  if (op != Operation::Delete && !args.has("dry-run") && args.value("to").empty()) {
    std::fprintf(stderr, "kv2cli %s: --to DIR names the destination\n", name);
    return 2;
  }
  // At least one clip criterion is needed; for delete --records or --thumbnails alone will do,
  // since they act on the clips that match no criterion.
  if (!args.has("time-interval") && !args.has("non-classified") && !args.has("eclass") &&
      !(op == Operation::Delete && (args.has("records") || args.has("thumbnails")))) {
    std::fprintf(stderr,
                 "kv2cli %s: choose the clips (--time-interval, --non-classified, --eclass)\n",
                 name);
    return 2;
  }
  // Settings are not written back at shutdown, so the removal settings and deldir changed below
  // hold for this run only.
  startupHooks().saveAtShutDown = false;
  int status = 1;
  std::string error;
  const int started = startUpWithHome(args.value("home"), nullptr, [&] {
    AppState& state = appState();
    DispatchCriteria criteria;
    // An unknown E-class ends the run with status 2 before any directory is read.
    if (!criteriaOf(args, state, criteria, error)) {
      status = 2;
      return;
    }
    // The options override the settings in this order: --trash-dir before --trash before --erase;
    // with none of them the settings' values stand.
    if (args.has("trash-dir")) {
      state.settings.trashdir = 1;
      state.settings.usetrash = 0;
    } else if (args.has("trash")) {
      state.settings.trashdir = 0;
      state.settings.usetrash = 1;
    } else if (args.has("erase")) {
      state.settings.trashdir = 0;
      state.settings.usetrash = 0;
    }
    // snprintf cuts DEST to the size of deldir; for delete without --to it becomes an empty
    // string.
    std::snprintf(state.settings.deldir, sizeof state.settings.deldir, "%s",
                  args.value("to").c_str());
    // After the directories are read, listed holds every present line of the clip table, target or
    // not; the operations pick the targets through the criteria.
    readClipDirectories(state, args.positional());
    std::vector<int> listed;
    for (int line = 0; line < state.clips->lineCount(); ++line)
      if (state.clips->IsLinePresent(line)) listed.push_back(line);
    if (args.has("dry-run")) {
      status = dryRun(state, listed, criteria, op);
      return;
    }
    const bool quiet = args.has("quiet");
    // Engine messages may span several lines; each becomes one stderr line with its newlines
    // turned into spaces, and empty ones and all of them under --quiet are dropped.
    const StatusLine progress = [quiet](const std::string& text) {
      if (quiet || text.empty()) return;
      std::string line = text;
      for (char& c : line)
        if (c == '\n') c = ' ';
      std::fprintf(stderr, "%s\n", line.c_str());
    };
    // Counted before the operation runs, so the summary and the exit status compare the result
    // with the targets as they were found.
    const TargetCount count = CountTargets(state, listed, criteria);
    int done = 0;
    ClipTransferReport report;
    if (op == Operation::Move) done = MoveClips(state, listed, criteria, progress, &report);
    if (op == Operation::Copy) done = CopyClips(state, listed, criteria, progress, &report);
    if (op == Operation::Delete) done = DeleteListedClipFiles(state, listed, criteria, progress);
    // A negative result ends the run with status 1 and prints no summary.
    if (done < 0) {
      status = 1;
      return;
    }
    if (op == Operation::Delete)
      std::printf(done ? "%d target clips deleted\n" : "nothing deleted\n", count.clips);
    else {
      std::printf("%d of%s %s\n", done, targetCountText(count).c_str(),
                  op == Operation::Move ? "moved" : "copied");
      // The clips left, each with why, went to standard error as the engine's message.
      if (!report.failed.empty()) {
        std::string names;
        // The failed clip names are joined with commas, e.g. a, b, c.
        for (const ClipTransferFailure& failure : report.failed)
          names += (names.empty() ? "" : ", ") + failure.clip;
        std::printf("not %s: %s\n", op == Operation::Move ? "moved" : "copied", names.c_str());
      }
    }
    // Move and copy give 1 when fewer clips were done than targets counted, e.g. 4 of 5; delete
    // gives 1 only when nothing was deleted.
    status = (op != Operation::Delete && done < count.clips) || (op == Operation::Delete && !done)
                 ? 1
                 : 0;
  });
  // The error is printed only once start-up has returned.
  if (!error.empty()) std::fprintf(stderr, "kv2cli %s: %s\n", name, error.c_str());
  // A negative start-up result gives 2, zero gives 1, and otherwise the status set inside the run.
  return started < 0 ? 2 : started ? status : 1;
}

// Options shared by move, copy and delete; withCriteria puts each command's own options after
// them.
const std::vector<OptionSpec> kCriteria = {
    {"time-interval", false, "clips whose names hold \"=\"", ""},
    {"non-classified", false, "clips without a class or with a type class __*", ""},
    {"eclass", true, "clips of this E-class (may be given more than once)", "NAME"},
    {"dry-run", false, "list what would be done and change nothing", ""},
};

// Takes the extra options by value and returns a new list; kCriteria itself is never changed.
std::vector<OptionSpec> withCriteria(std::vector<OptionSpec> extra) {
  std::vector<OptionSpec> specs = kCriteria;
  specs.insert(specs.end(), extra.begin(), extra.end());
  return specs;
}

const char* const kCriteriaHelp =
    "The clips are those of each DIR and its subdirectories that match at least\n"
    "one criterion: --time-interval (names holding \"=\"), --non-classified (no\n"
    "class, or a type class such as __noise), --eclass NAME (an E-class of\n"
    "KV2_EClass.csv). A file of the same name at the destination is replaced\n"
    "only after the question is answered yes (--yes); --no stops there.\n"
    "--dry-run lists the files that would go and changes nothing.\n\n";

// Each of the three registrations binds its Operation in a lambda over the same runFiles.
CommandRegistration moveRegistration({
    "move",
    "move the files of the clips that match criteria into a directory",
    std::string("usage: kv2cli move [--home DIR] --to DEST [criteria] [--dry-run] DIR...\n\n") +
        kCriteriaHelp +
        "Each clip goes whole or stays whole where it was: its files are checked\n"
        "against the free space, written and compared with their sources before\n"
        "the sources are removed; a clip that fails leaves nothing at DEST and is\n"
        "named with why.\n\n"
        "Exit status: 0 done, 1 a clip was left (no space, a failed file, declined\n"
        "overwrite, missing DEST), 2 bad arguments or no program directory,\n"
        "247 fatal error.\n\n"
        "example: kv2cli move --to /archive/noise --non-classified /data/clips/2026-08-12\n",
    withCriteria({{"to", true, "the destination directory (must exist)", "DEST"}}),
    [](const Args& args) { return runFiles(args, Operation::Move); },
});

CommandRegistration copyRegistration({
    "copy",
    "copy the files of the clips that match criteria into a directory",
    std::string("usage: kv2cli copy [--home DIR] --to DEST [criteria] [--dry-run] DIR...\n\n") +
        kCriteriaHelp +
        "Each clip is copied whole or not at all: its files are checked against\n"
        "the free space, written and compared with their sources; a clip that\n"
        "fails leaves nothing at DEST and is named with why.\n\n"
        "Exit status: 0 done, 1 a clip was left (no space, a failed file, declined\n"
        "overwrite, missing DEST), 2 bad arguments or no program directory,\n"
        "247 fatal error.\n\n"
        "example: kv2cli copy --to /media/usb --eclass _plane /data/clips/2026-08-12\n",
    withCriteria({{"to", true, "the destination directory (must exist)", "DEST"}}),
    [](const Args& args) { return runFiles(args, Operation::Copy); },
});

CommandRegistration deleteRegistration({
    "delete",
    "delete the files of the clips that match criteria (by the removal settings)",
    std::string(
        "usage: kv2cli delete [--home DIR] [criteria] [--records] [--thumbnails]\n"
        "                     [--trash-dir|--trash|--erase] [--dry-run] [--yes|--no] DIR...\n\n") +
        kCriteriaHelp +
        "Of the clips that match no criterion, --records deletes the analysis record\n"
        "(A.XML) and --thumbnails the T.jpg image. Files go to the folder Trash of\n"
        "their directory, to the desktop's trash, or are erased, as the settings\n"
        "AP.trashdir and AP.usetrash say, or as --trash-dir, --trash or --erase say.\n"
        "It asks first; --no declines.\n\n"
        "Exit status: 0 done, 1 declined, 2 bad arguments or no program directory,\n"
        "247 fatal error.\n\n"
        "example: kv2cli delete --trash-dir --non-classified --dry-run /data/clips/2026-08-12\n",
    withCriteria({{"records", false, "also the A.XML of the other clips", ""},
                  {"thumbnails", false, "also the T.jpg of the other clips", ""},
                  {"trash-dir", false, "into the folder Trash of each directory", ""},
                  {"trash", false, "into the desktop's trash", ""},
                  {"erase", false, "erase the files", ""}}),
    [](const Args& args) { return runFiles(args, Operation::Delete); },
});

}  // namespace
}  // namespace kv2::cli
