// kv2cli reclass DIR...: starts up as the program does, reads the clips of
// the directories with their analysis records, classes every object again
// with the settings and stream catalogue in force ("re-class all") and
// rewrites each clip's analysis record.
#include <cstdio>
#include <string>

#include "analysis/classification_ops.h"
#include "analysis/photometry.h"
#include "app/cli/command.h"
#include "app/cli/credit_lines.h"
#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/clip_scan.h"
#include "core/clip_select.h"
#include "core/engine_slots.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"

namespace kv2::cli {
namespace {

// Scans the directories, re-classes every clip that has objects and writes
// their records. Returns the exit status.
int reclassDirectories(const std::vector<std::string>& dirs, bool quiet) {
  AppState& state = appState();
  state.clips->Clear();
  state.objects->Clear();
  state.currentClip = -1;
  state.currentObject = -1;
  for (const std::string& dir : dirs)
    if (ScanClipDirectory(state, dir) < 0) return 1;

  int written = 0, failed = 0;
  ReclassHooks& hooks = state.reclass;
  // Each clip is selected with its per-frame data, so that the rewritten
  // record keeps them.
  hooks.loadClip = [&state](AnalysisLayerState&, int clip) { SelectClip(state, clip, true); };
  hooks.clipSummary = [&state](AnalysisLayerState&, int clip) {
    clipPhotometry(*state.clips, *state.objects, clip);
  };
  hooks.saveRecord = [&](AnalysisLayerState&) {
    AppState& s = state;
    CKTABLE& clips = *s.clips;
    const int clip = s.currentClip;
    // Clips without an analysis record have nothing to re-class.
    if (clip < 0 || clips.GetInt(clip, ClipCol::oline) < 0) return 0;
    const int ok = WriteAnalysisRecord(s);
    ok ? ++written : ++failed;
    if (!quiet)
      std::printf("%s %s/%s: %d objects, class %s\n", ok ? "rewrote" : "FAILED",
                  clips.GetTextOrEmpty(clip, ClipCol::directory),
                  clips.GetTextOrEmpty(clip, ClipCol::clip_name), clips.GetInt(clip, ClipCol::o),
                  clips.GetTextOrEmpty(clip, ClipCol::class_));
    return ok;
  };
  const int clips = reclassAll(state);
  wireLayerSlots(state);  // the engine's re-class slots again
  std::printf("%d clips, %d analysis records rewritten%s\n", clips, written,
              failed ? ", some could not be written" : "");
  std::fflush(stdout);
  return failed ? 1 : 0;
}

int runReclass(const Args& args) {
  if (args.positional().empty()) {
    std::fprintf(stderr, "kv2cli reclass: give at least one clip directory (see --help)\n");
    return 2;
  }
  CreditLines credit(false);
  // A batch command leaves the program directory's own files as they were.
  startupHooks().saveAtShutDown = false;
  int status = 1;
  const int started = startUpWithHome(args.value("home"), &credit, [&] {
    status = reclassDirectories(args.positional(), args.has("quiet"));
  });
  return started < 0 ? 2 : started ? status : 1;
}

CommandRegistration registration({
    "reclass",
    "class every analysed clip again and rewrite its analysis record",
    "usage: kv2cli reclass [--home DIR] [--quiet] DIR...\n\n"
    "Starts up as the program does (settings, stream catalogue and E-classes of\n"
    "the program directory), reads the clips of each DIR and its subdirectories\n"
    "with their analysis records, and for every clip that has objects runs the\n"
    "type classification and the stream matching again (\"re-class all\"):\n"
    "objects classified by hand keep their type class, the trajectory of a\n"
    "meteor given to a stream is placed again, and the clip's analysis record\n"
    "<name>A.XML is rewritten whole. One line per rewritten record, then a\n"
    "total. The program directory's settings and tables are left as they were.\n\n"
    "Exit status: 0 done, 1 a directory could not be read or a record not\n"
    "written, 2 usage error or no program directory, 247 fatal error.\n\n"
    "example: kv2cli reclass --home ~/kv2 /data/clips/2026-08-12",
    {{"quiet", false, "print only the total", ""}},
    runReclass,
});

}  // namespace
}  // namespace kv2::cli
