// kv2cli analyze DIR...: reads the clip directories as "read dir" does,
// analyses every clip with a video as "analyze all" does, writes the analysis
// records and ends with a summary. --jobs N shares the clips among N worker
// processes; each clip is analysed exactly as one process would.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/cli/command.h"
#include "core/analysis_driver.h"
#include "core/app_state.h"
#include "core/clip_hooks.h"
#include "core/clip_list.h"
#include "core/engine_slots.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "platform/message_queue.h"
#include "platform/ui_hooks.h"
#include "video/replay_thread.h"

namespace kv2::cli {
namespace {

constexpr int kVideoFlags = 0x1 | 0x2;
constexpr int kMaxJobs = 64;

using Clock = std::chrono::steady_clock;

int fail(const std::string& text) {
  std::fprintf(stderr, "kv2cli analyze: %s\n", text.c_str());
  return 2;
}

bool hasVideo(CKTABLE& clips, int line) {
  return clips.IsLinePresent(line) && (clips.GetUnsigned(line, ClipCol::MT) & kVideoFlags) != 0;
}

// Lists the given directories as the used ones (the table's own lines are
// left unused; nothing of it is saved) and scans them.
int listClips(AppState& state, const std::vector<std::string>& dirs) {
  state.settings.dirrange = 0;
  setAllDirectoriesUse(*state.clipDirs, 0);
  for (const std::string& dir : dirs) appendClipDirectory(*state.clipDirs, dir);
  return ReadDirectories(state);
}

// clips, objects, objects per class and the time taken.
void printSummary(AppState& state, double seconds) {
  CKTABLE& clips = *state.clips;
  CKTABLE& objects = *state.objects;
  int clipCount = 0, analysed = 0, objectCount = 0;
  std::map<std::string, int> classes;
  for (int line = 0; line < clips.lineCount(); ++line) {
    if (!hasVideo(clips, line)) continue;
    ++clipCount;
    if ((clips.GetUnsigned(line, ClipCol::MT) & 0x20000) == 0) continue;
    ++analysed;
    int row = clips.GetInt(line, ClipCol::oline);
    for (int guard = 0; row >= 0 && row < objects.lineCount() && guard < 10000; ++guard) {
      if (!objects.IsLinePresent(row)) break;
      ++objectCount;
      const std::string cls = objects.GetTextOrEmpty(row, ObjCol::class_);
      ++classes[cls.empty() ? "(none)" : cls];
      row = objects.GetInt(row, ObjCol::olinenext);
    }
  }
  std::printf("%-16s %8d\n", "clips", clipCount);
  std::printf("%-16s %8d\n", "analysed", analysed);
  std::printf("%-16s %8d\n", "objects", objectCount);
  for (const auto& [name, count] : classes) std::printf("  %-14s %8d\n", name.c_str(), count);
  std::printf("%-16s %8.1f s\n", "time", seconds);
  std::fflush(stdout);
}

struct WorkerSlice {
  int index = 0;  // this process takes the clips with ordinal % count == index
  int count = 1;
};

bool parseSlice(const std::string& text, WorkerSlice& slice) {
  char extra = 0;
  return std::sscanf(text.c_str(), "%d/%d%c", &slice.index, &slice.count, &extra) == 2 &&
         slice.count >= 1 && slice.count <= kMaxJobs && slice.index >= 0 &&
         slice.index < slice.count;
}

// Analyses the listed clips of this process's slice. Returns 1 when every
// clip of the slice was analysed, 0 when the batch was ended early (a
// cancel at a calibration question).
int analyseListed(AppState& state, const WorkerSlice& slice, bool quiet, int* listed) {
  CReplayThread& replay = *state.replayThread;
  replay.installMessageHandlers();
  clipHooks().setClipVideo = [&replay](AppState&, const ClipVideo& video) {
    replay.useClipVideo(video);
  };
  CKTABLE& clips = *state.clips;
  std::vector<int> ordinal(clips.lineCount(), -1);
  int videos = 0, mine = 0;
  for (int line = 0; line < clips.lineCount(); ++line)
    if (hasVideo(clips, line)) {
      ordinal[line] = videos++;
      if (ordinal[line] % slice.count == slice.index) ++mine;
    }
  *listed = videos;

  AnalysisDriver& driver = analysisDriver();
  driver.include = [&ordinal, slice](AppState&, int line) {
    return line < static_cast<int>(ordinal.size()) && ordinal[line] >= 0 &&
           ordinal[line] % slice.count == slice.index;
  };
  int done = 0;
  const auto start = Clock::now();
  auto clipStart = start;
  driver.clipFinished = [&](AppState& s, int line) {
    ++done;
    const auto now = Clock::now();
    const double clipSeconds = std::chrono::duration<double>(now - clipStart).count();
    const double allSeconds = std::chrono::duration<double>(now - start).count();
    clipStart = now;
    if (quiet) return;
    const double fps = clipSeconds > 0 ? s.analysis.fieldNo / clipSeconds : 0;
    const double left = done > 0 ? allSeconds / done * (mine - done) : 0;
    std::fprintf(stderr, "%sclip %d of %d %s  %.0f frames/s  %.0f s left\n",
                 slice.count > 1 ? ("[" + std::to_string(slice.index + 1) + "] ").c_str() : "",
                 done, mine, s.clips->GetTextOrEmpty(line, ClipCol::clip_name), fps, left);
  };
  installEngineSlots(driver);
  state.currentClip = -1;
  analyzeAll(state);
  replay.removeMessageHandlers();
  driver = AnalysisDriver{};
  if (done < mine) {
    std::fprintf(stderr, "kv2cli analyze: the batch was ended after %d of %d clips\n", done, mine);
    return 0;
  }
  return 1;
}

// Runs count copies of this program as workers over disjoint clips and
// waits for them. Returns 0 when all ended well.
int runWorkers(const Args& args, int count) {
  std::vector<std::string> argv = {"/proc/self/exe", "analyze", "--quiet"};
  if (args.has("home")) argv.insert(argv.end(), {"--home", args.value("home")});
  if (args.has("log")) argv.push_back("--log");
  if (args.has("no")) argv.push_back("--no");  // the answer to the poor-link-fit question
  const size_t sliceAt = argv.size() + 1;
  argv.insert(argv.end(), {"--worker", ""});
  argv.push_back("--");
  for (const std::string& dir : args.positional()) argv.push_back(dir);
  std::fflush(nullptr);
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    argv[sliceAt] = std::to_string(i) + "/" + std::to_string(count);
    std::vector<char*> cargs;
    for (std::string& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      execv("/proc/self/exe", cargs.data());
      _exit(127);
    }
    if (pid < 0) {
      std::fprintf(stderr, "kv2cli analyze: cannot start worker %d\n", i + 1);
      break;
    }
    children.push_back(pid);
  }
  int failed = children.size() == static_cast<size_t>(count) ? 0 : 1;
  for (pid_t pid : children) {
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = 1;
  }
  return failed;
}

int runAnalyze(const Args& args) {
  if (args.positional().empty()) return fail("give at least one clip directory (see --help)");
  int jobs = 1;
  std::string error;
  if (!args.intValue("jobs", 1, jobs, error) || jobs < 1 || jobs > kMaxJobs)
    return fail("--jobs wants a number from 1 to 64");
  WorkerSlice slice;
  if (args.has("worker") && !parseSlice(args.value("worker"), slice))
    return fail("--worker wants I/N");
  const bool quiet = args.has("quiet") || args.has("worker");
  const auto start = Clock::now();
  int workersFailed = 0;
  if (jobs > 1 && !args.has("worker")) workersFailed = runWorkers(args, jobs);

  startupHooks().saveAtShutDown = false;
  int status = 0;
  const int started = startUpWithHome(args.value("home"), nullptr, [&] {
    AppState& state = appState();
    state.settings.a_log = args.has("log") ? 1 : 0;
    const int listed = listClips(state, args.positional());
    if (listed <= 0) {
      std::fprintf(stderr, "kv2cli analyze: no clips in the given directories\n");
      status = 1;
      return;
    }
    int videos = 0;
    if ((jobs == 1 || args.has("worker")) && !analyseListed(state, slice, quiet, &videos))
      status = 1;
    if (args.has("worker")) return;
    if (jobs > 1) listClips(state, args.positional());  // the workers' records
    printSummary(state, std::chrono::duration<double>(Clock::now() - start).count());
  });
  if (started < 0) return 2;
  if (!started) return 1;
  return workersFailed ? 1 : status;
}

const CommandRegistration kRegistration{
    Command{"analyze",
            "analyse every clip of clip directories and write their analysis records",
            "usage: kv2cli analyze [--home DIR] [--log] [--jobs N] DIR...\n\n"
            "Lists the clips of each DIR and its subdirectories (except Trash) as \"read dir\"\n"
            "does, analyses every clip with a video as \"analyze all\" does and writes each\n"
            "clip's analysis record (<base name>A.XML) beside it. A progress line shows the\n"
            "clip, its frames per second and the time left; a summary of clips, objects,\n"
            "classes and time ends the run. The settings and tables of the program\n"
            "directory are read but never written.\n\n"
            "With the settings' \"adjust pos\" (AP.a_pos) or \"adjust mag\" (AP.a_M) on, each\n"
            "clip is calibrated first (star links, pointing, photometric line) and its record\n"
            "carries the adjusted profile; --no answers the question about a poor link fit\n"
            "(AP.a_maskc) with cancel, which ends the batch.\n\n"
            "--log writes the analysis log <base name>.txt beside each clip.\n"
            "--jobs N shares the clips among N worker processes; the records are the same\n"
            "as those of one process. To spread a large archive over many machines, run one\n"
            "kv2cli analyze per clip directory under a scheduler (docs/batch_analysis.md).\n\n"
            "Exit status: 0 done, 1 start-up failed, no clips, a worker failed or a cancel\n"
            "ended the batch early, 2 bad arguments or no program directory, 247 fatal\n"
            "error.\n\n"
            "example: kv2cli analyze --home ~/kv2 --jobs 2 /data/clips/2024-08-12",
            {{"log", false, "write the analysis log of each clip", ""},
             {"jobs", true, "number of worker processes (default 1)", "N"},
             {"worker", true, "internal: analyse slice I of N of the clips", "I/N"}},
            runAnalyze}};

}  // namespace
}  // namespace kv2::cli
