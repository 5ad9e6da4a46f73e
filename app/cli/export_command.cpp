/*
 * Gives the export commands their common set-up. runExport requires clip directories, loads the
 * program directory and its settings into the process's AppState, and scans the given directories.
 * It then sends -o either to the settings' output directory or to the headless front end as a
 * queued file choice, runs the command's body, and resets the state afterwards.
 */
#include "app/cli/export_command.h"

#include <cstdio>
#include <filesystem>

#include "app/cli/clip_directories.h"
#include "core/app_state.h"
#include "core/storage/program_dir.h"
#include "platform/headless/headless_ui.h"
#include "platform/ui_hooks.h"

namespace kv2::cli {

OptionSpec outputOption(const std::string& help) { return {"out", true, help, "FILE|DIR"}; }

int runExport(const Args& args, const std::string& command,
              const std::function<int(AppState&)>& body, bool outIsDirectory) {
  if (args.positional().empty()) {
    std::fprintf(stderr, "kv2cli %s: give at least one clip directory (see kv2cli %s --help)\n",
                 command.c_str(), command.c_str());
    return 2;
  }
  AppState& state = appState();
  std::string programDir;
  if (!resolveProgramDir(programDirSources(args.value("home")), programDir)) return 2;
  state.programDir = programDir;
  state.documentsDir = documentsDirectory();
  setSettingsDefaults(state.settings, programDir, state.documentsDir);
  // The station ids and the output directory come from the settings file;
  // nothing is written back.
  readSettings(state.settings, state.settingsFile, programDir, state.documentsDir);
  state.settings.dirrange = 0;
  readClipDirectories(state, args.positional());

  if (args.has("out")) {
    const std::string out = args.value("out");
    if (out.empty()) {
      std::fprintf(stderr, "kv2cli %s: -o wants a file or directory\n", command.c_str());
      return 2;
    }
    std::error_code error;
    // A path counts as a directory when outIsDirectory is set, when it already is one, or when it
    // ends in "/". For example, "res/" is created even if missing, while "res.csv" is queued as a
    // file choice.
    if (outIsDirectory || std::filesystem::is_directory(out, error) || out.back() == '/') {
      std::filesystem::create_directories(out, error);
      // snprintf cuts an over-long path to fit outdir and keeps it terminated.
      std::snprintf(state.settings.outdir, sizeof state.settings.outdir, "%s", out.c_str());
    } else if (auto* headless = dynamic_cast<HeadlessUi*>(&uiHooks())) {
      headless->queueChoice(out);
    }
  }
  // A non-zero result from body means something was written, which gives status 0; otherwise the
  // status is 1.
  const int status = body(state) ? 0 : 1;
  resetAppState();  // frees the tables and the string pool
  return status;
}

}  // namespace kv2::cli
