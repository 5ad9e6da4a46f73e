// kv2cli analyze DIR...: reads the clip directories as "read dir" does,
// analyses every clip with a video as "analyze all" does, writes the analysis
// records and ends with a summary. --jobs N shares the clips among this
// process and N - 1 workers; each clip is analysed exactly as one process
// would.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/cli/clip_directories.h"
#include "app/cli/command.h"
#include "app/cli/progress_status.h"
#include "astro/calibration/calibration_sequence.h"
#include "astro/calibration/profile_file.h"
#include "core/analysis_driver.h"
#include "core/app_state.h"
#include "core/clip_hooks.h"
#include "core/clip_list.h"
#include "core/engine_slots.h"
#include "core/night_profile.h"
#include "core/profile_store.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/clip_files.h"
#include "core/storage/table_schemas.h"
#include "platform/headless/headless_ui.h"
#include "platform/message_queue.h"
#include "platform/ui_hooks.h"
#include "video/replay_thread.h"

namespace kv2::cli {
namespace {

constexpr uint32_t kVideoFlags = kFlagVideos;
constexpr int kMaxJobs = 64;

using Clock = std::chrono::steady_clock;

int fail(const std::string& text) {
  std::fprintf(stderr, "kv2cli analyze: %s\n", text.c_str());
  return 2;
}

bool hasVideo(CKTABLE& clips, int line) {
  return clips.IsLinePresent(line) && (clips.GetUnsigned(line, ClipCol::MT) & kVideoFlags) != 0;
}

// The profile each listed directory is read with, in the order "read dir"
// reads them, and how many clips keep the profile of their earlier record.
struct ProfileUse {
  std::vector<std::pair<std::string, std::string>> byDirectory;  // profile, directory
  int ownRecord = 0;
};

bool sameDirectory(const std::string& a, const std::string& b) {
  std::error_code ec1, ec2;
  const auto ca = std::filesystem::weakly_canonical(a, ec1);
  const auto cb = std::filesystem::weakly_canonical(b, ec2);
  if (ec1 || ec2) return a == b;
  return ca == cb;
}

// The line of the directory table that lists dir, or -1.
int directoryLine(CKTABLE& table, const std::string& dir) {
  for (int line = 0; line < table.lineCount(); ++line)
    if (table.IsLinePresent(line) && sameDirectory(table.GetTextOrEmpty(line, DirCol::dir), dir))
      return line;
  return -1;
}

// Lists the given directories as the used ones and scans them as "read
// dir" does: a directory the table lists is read with the profile the table
// names for it; the others are added for this run (nothing of the table is
// saved). With a profile chosen on the command line every directory is
// added without one, and every listed clip, one with an earlier record too,
// takes the chosen profile.
int listClips(AppState& state, const std::vector<std::string>& dirs, const Settings* chosen,
              ProfileUse* use) {
  const bool chosenProfile = chosen != nullptr;
  const std::string chosenName = state.currentProfileName;
  state.settings.dirrange = 0;
  CKTABLE& table = *state.clipDirs;
  setAllDirectoriesUse(table, 0);
  for (const std::string& dir : dirs) {
    const int line = chosenProfile ? -1 : directoryLine(table, dir);
    if (line >= 0)
      table.SetUnsigned(line, DirCol::use, 1);
    else
      appendClipDirectory(table, dir);
  }
  if (use) {
    *use = ProfileUse{};
    std::string name = state.currentProfileName;
    for (int line = 0; line < table.lineCount(); ++line) {
      if (!table.IsLinePresent(line) || table.GetInt(line, DirCol::use) != 1) continue;
      const std::string own = table.GetTextOrEmpty(line, DirCol::profile);
      if (!own.empty()) name = own;
      use->byDirectory.emplace_back(name.empty() ? "(settings)" : name,
                                    table.GetTextOrEmpty(line, DirCol::dir));
    }
  }
  const int count = ReadDirectories(state);
  CKTABLE& clips = *state.clips;
  for (int line = 0; line < clips.lineCount(); ++line) {
    if (!hasVideo(clips, line)) continue;
    if (!(clips.GetUnsigned(line, ClipCol::MT) & kFlagAnalysisRecord)) continue;
    if (!chosenProfile) {
      if (use) ++use->ownRecord;
      continue;
    }
    // The frame size stays the clip's own.
    const int cx = clips.GetInt(line, ClipCol::cx), cy = clips.GetInt(line, ClipCol::cy);
    // The chosen profile as loaded: the scan has made the first clip current
    // since, with the profile of its record.
    profileToRecord(*chosen, clips, line);
    clips.SetInt(line, ClipCol::cx, cx);
    clips.SetInt(line, ClipCol::cy, cy);
    clips.SetText(line, ClipCol::profile, chosenName.c_str());
  }
  return count;
}

// clips, objects, objects per class, the clips whose record could not be
// written or whose analysis a limit cut short, and the time taken.
void printSummary(AppState& state, const ProfileUse& profiles, int unwritten, int cut,
                  double seconds) {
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
  for (const auto& [profile, dir] : profiles.byDirectory)
    std::printf("%-16s %s  %s\n", "profile", profile.c_str(), dir.c_str());
  if (profiles.ownRecord > 0) std::printf("%-16s %8d\n", "record profile", profiles.ownRecord);
  std::printf("%-16s %8d\n", "clips", clipCount);
  std::printf("%-16s %8d\n", "analysed", analysed);
  std::printf("%-16s %8d\n", "objects", objectCount);
  for (const auto& [name, count] : classes) std::printf("  %-14s %8d\n", name.c_str(), count);
  if (unwritten > 0) std::printf("%-16s %8d\n", "not written", unwritten);
  if (cut > 0) std::printf("%-16s %8d\n", "cut by a limit", cut);
  std::printf("%-16s %8.1f s\n", "time", seconds);
  std::fflush(stdout);
}

// The clips of one list shared among the processes of a batch. Every
// process lists the same directories, so the clips with a video come in the
// same order everywhere; a process claims the next position from a counter
// in memory shared with the others whenever it is ready for another clip, so
// one that got short clips takes more instead of waiting for the others at
// the end. Made before the workers, who inherit it.
// The same memory counts the clips of all processes whose record could not
// be written or whose analysis was cut, for the summary.
class ClipClaims {
 public:
  enum Counter {
    kNext,
    kUnwritten,
    kCut,
    kCalibrated,
    kTooFewStars,  // the reasons a clip was not calibrated
    kNoMatch,
    kPoorFit,
    kNightProfile,  // refused alone, analysed with the night's profile
    kCounters
  };
  ClipClaims() {
    void* at = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (at != MAP_FAILED) counters_ = static_cast<int*>(at);
  }
  ClipClaims(const ClipClaims&) = delete;
  ClipClaims& operator=(const ClipClaims&) = delete;
  ~ClipClaims() {
    if (counters_) munmap(counters_, kBytes);
  }
  bool ready() const { return counters_ != nullptr; }
  // The next position nobody has claimed yet: 0, 1, 2 ... over all processes.
  int next() { return add(kNext); }
  int add(Counter c) { return std::atomic_ref<int>(counters_[c]).fetch_add(1); }
  int count(Counter c) const { return std::atomic_ref<int>(counters_[c]).load(); }

 private:
  static_assert(std::atomic_ref<int>::is_always_lock_free, "the counter is shared by processes");
  static constexpr size_t kBytes = kCounters * sizeof(int);
  int* counters_ = nullptr;
};

// Counts the clip's calibration; a clip that could not be calibrated is
// named on standard error.
void countCalibration(AppState& s, ClipClaims& claims, const char* name) {
  const CalibrationVerdict& v = s.calibration.verdict;
  if (!v.asked) return;
  if (!v.nightProfile.empty()) {
    // Counted under its reason too, which the night pass takes off the
    // first pass's count.
    claims.add(ClipClaims::kNightProfile);
    claims.add(v.reason == "too few stars" ? ClipClaims::kTooFewStars
               : v.reason == "no match"    ? ClipClaims::kNoMatch
                                           : ClipClaims::kPoorFit);
    endProgressStatus();
    std::fprintf(stderr, "kv2cli analyze: %s %s\n", name, verdictText(v).c_str());
    return;
  }
  if (v.accepted) {
    claims.add(ClipClaims::kCalibrated);
    return;
  }
  claims.add(v.reason == "too few stars" ? ClipClaims::kTooFewStars
             : v.reason == "no match"    ? ClipClaims::kNoMatch
                                         : ClipClaims::kPoorFit);
  endProgressStatus();
  std::fprintf(stderr, "kv2cli analyze: %s %s\n", name, verdictText(v).c_str());
}

// "calibrated 41, not calibrated 3: too few stars" (the reasons counted
// when there are several), with "night profile N" after the calibrated ones
// when the night pass gave clips the profile of another; empty when no clip
// was calibrated. night holds the night pass's counts.
int stillUncalibrated(const ClipClaims& claims, const ClipClaims& night, ClipClaims::Counter c) {
  return claims.count(c) - night.count(c);
}

std::string calibrationLine(const ClipClaims& claims, const ClipClaims& night) {
  const std::pair<ClipClaims::Counter, const char*> reasons[] = {
      {ClipClaims::kTooFewStars, "too few stars"},
      {ClipClaims::kNoMatch, "no match"},
      {ClipClaims::kPoorFit, "poor fit"}};
  int failed = 0, kinds = 0;
  for (const auto& [counter, text] : reasons) {
    failed += stillUncalibrated(claims, night, counter);
    kinds += stillUncalibrated(claims, night, counter) > 0;
  }
  const int calibrated = claims.count(ClipClaims::kCalibrated);
  const int nightProfiles = night.count(ClipClaims::kNightProfile);
  if (calibrated + failed + nightProfiles == 0) return {};
  std::string line = "calibrated " + std::to_string(calibrated);
  if (nightProfiles > 0) line += ", night profile " + std::to_string(nightProfiles);
  line += ", not calibrated " + std::to_string(failed);
  const char* separator = ": ";
  for (const auto& [counter, text] : reasons) {
    const int count = stillUncalibrated(claims, night, counter);
    if (count == 0) continue;
    line += separator;
    line += text;
    if (kinds > 1) line += " " + std::to_string(count);
    separator = ", ";
  }
  return line;
}

// Analyses the listed clips this process claims. Returns 1 when the batch
// ran to its end, 0 when it was ended early (a cancel at a calibration
// question).
// only, when given, limits the batch to those clip lines.
int analyseListed(AppState& state, ClipClaims& claims, bool quiet, int* listed,
                  const std::vector<int>* only = nullptr) {
  CReplayThread& replay = *state.replayThread;
  replay.installMessageHandlers();
  clipHooks().setClipVideo = [&replay](AppState&, const ClipVideo& video) {
    replay.useClipVideo(video);
  };
  CKTABLE& clips = *state.clips;
  std::vector<int> ordinal(clips.lineCount(), -1);
  int videos = 0;
  for (int line = 0; line < clips.lineCount(); ++line)
    if (hasVideo(clips, line) &&
        (!only || std::find(only->begin(), only->end(), line) != only->end()))
      ordinal[line] = videos++;
  *listed = videos;

  AnalysisDriver& driver = analysisDriver();
  // "analyze all" offers the clips in list order; this process takes the
  // one at the position it claimed and claims the next once that is done.
  // Claims only grow, so the claimed position is never behind the offer.
  int claimed = -1;
  int taken = 0;
  driver.include = [&](AppState&, int line) {
    if (line >= static_cast<int>(ordinal.size()) || ordinal[line] < 0) return false;
    if (claimed < 0) claimed = claims.next();
    if (ordinal[line] != claimed) return false;
    claimed = -1;
    ++taken;
    return true;
  };
  int done = 0;
  const auto start = Clock::now();
  auto clipStart = start;
  driver.clipFinished = [&](AppState& s, int line) {
    ++done;
    // Named whatever --quiet says: these clips lack a whole record.
    const char* name = s.clips->GetTextOrEmpty(line, ClipCol::clip_name);
    if (s.driver.recordFailed) {
      claims.add(ClipClaims::kUnwritten);
      endProgressStatus();
      std::fprintf(stderr, "kv2cli analyze: the analysis record of %s could not be written\n",
                   name);
    }
    // The run said why; the clip still lacks a record of its video.
    if (s.driver.recordKept) claims.add(ClipClaims::kUnwritten);
    if (runCut(s).limit) claims.add(ClipClaims::kCut);
    countCalibration(s, claims, name);
    const auto now = Clock::now();
    const double clipSeconds = std::chrono::duration<double>(now - clipStart).count();
    const double allSeconds = std::chrono::duration<double>(now - start).count();
    clipStart = now;
    if (quiet) return;
    const double fps = clipSeconds > 0 ? s.analysis.fieldNo / clipSeconds : 0;
    const double left = allSeconds / done * (videos - done);
    char text[256];
    std::snprintf(text, sizeof text, "clip %d of %d %s  %.0f frames/s  %.0f s left", done, videos,
                  name, fps, left);
    showProgressStatus(text);
  };
  installEngineSlots(driver);
  if (!quiet) {
    char text[64];
    std::snprintf(text, sizeof text, "analysing %d clips", videos);
    showProgressStatus(text);
  }
  state.currentClip = -1;
  analyzeAll(state);
  replay.removeMessageHandlers();
  driver = AnalysisDriver{};
  if (done < taken || runControl().stopAll) {
    std::fprintf(stderr, "kv2cli analyze: the batch was ended after %d clips\n", done);
    return 0;
  }
  return 1;
}

// The worker processes of a batch: copies of this process made at the end
// of its start-up, when the settings, catalogues, maps and tables are loaded
// and no thread runs yet. Each goes on from there as a worker, without
// loading the same files again.
class Workers {
 public:
  // Makes count workers. Returns in the parent and in every worker, where
  // isWorker() then holds. Clips are claimed, so fewer workers than asked
  // for (the system refused a process) only take longer.
  void fork(int count) {
    std::fflush(nullptr);  // nothing buffered is written twice
    for (int i = 0; i < count; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        children_.clear();
        worker_ = true;
        return;
      }
      if (pid < 0) {
        std::fprintf(stderr, "kv2cli analyze: cannot start worker %d\n", i + 1);
        return;
      }
      children_.push_back(pid);
    }
  }
  bool isWorker() const { return worker_; }
  // Waits for every worker; true when all ended well.
  bool wait() {
    bool ok = true;
    for (pid_t pid : children_) {
      int status = 0;
      if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ok = false;
    }
    children_.clear();
    return ok;
  }
  ~Workers() { wait(); }

 private:
  std::vector<pid_t> children_;
  bool worker_ = false;
};

int runAnalyze(const Args& args) {
  if (args.positional().empty()) return fail("give at least one clip directory (see --help)");
  int jobs = 1;
  std::string error;
  if (!args.intValue("jobs", 1, jobs, error) || jobs < 1 || jobs > kMaxJobs)
    return fail("--jobs wants a number from 1 to 64");
  ClipClaims claims;
  if (!claims.ready()) return fail("cannot share the clips among the jobs");
  // Several processes would write their progress lines over each other.
  if (jobs > 1)
    if (auto* headless = dynamic_cast<HeadlessUi*>(&uiHooks())) headless->setShowProgress(false);
  const auto start = Clock::now();
  Workers workers;
  bool workersOk = true;
  StartupHooks& hooks = startupHooks();
  const auto startReplayThread = hooks.startReplayThread;
  hooks.saveAtShutDown = false;
  // The workers split off just before the replay thread starts: the last
  // step of the start-up, and the first thread of the process.
  hooks.startReplayThread = [&](AppState& state) {
    if (jobs > 1) workers.fork(jobs - 1);
    if (startReplayThread) startReplayThread(state);
  };
  int status = 0;
  const int started = startUpWithHome(args.value("home"), nullptr, [&] {
    AppState& state = appState();
    const bool quiet = args.has("quiet") || jobs > 1;
    state.settings.a_log = args.has("log") ? 1 : 0;
    const std::string chosen = args.value("profile");
    std::unique_ptr<Settings> chosenSettings;  // large: not on the stack
    if (args.has("profile")) {
      const std::string path = profilePath(state.programDir, chosen);
      if (path.empty() || !loadProfileFile(state, path)) {
        if (!workers.isWorker())
          std::fprintf(stderr, "kv2cli analyze: %s holds no profile\n",
                       path.empty() ? chosen.c_str() : path.c_str());
        status = 2;
        return;
      }
      state.currentProfileName = std::filesystem::path(path).filename().string();
      chosenSettings = std::make_unique<Settings>(state.settings);
    }
    ProfileUse profiles;
    const int listed = listClips(state, args.positional(), chosenSettings.get(), &profiles);
    if (!workers.isWorker()) reportSkippedVideos(state);
    if (listed <= 0) {
      if (!workers.isWorker())
        std::fprintf(stderr, "kv2cli analyze: no clips in the given directories\n");
      status = 1;
      return;
    }
    int videos = 0;
    if (!analyseListed(state, claims, quiet, &videos)) status = 1;
    if (workers.isWorker()) return;
    if (jobs > 1) {
      workersOk = workers.wait() && workersOk;
      listClips(state, args.positional(), nullptr, nullptr);  // the workers' records
    }
    // The night pass, in this process alone so that the donors are those of
    // every clip's record whatever the number of jobs.
    // Records are read back for it only when some clip was refused.
    ClipClaims night;
    const bool refused = claims.count(ClipClaims::kTooFewStars) +
                             claims.count(ClipClaims::kNoMatch) +
                             claims.count(ClipClaims::kPoorFit) >
                         0;
    std::vector<int> planned = refused ? planNightProfiles(state) : std::vector<int>{};
    if (!planned.empty() && jobs == 1) {
      // The donors' profiles as their records hold them, as with workers.
      listClips(state, args.positional(), nullptr, nullptr);
      planned = planNightProfiles(state);
    }
    if (!planned.empty() && status == 0 && night.ready()) {
      int nightVideos = 0;
      if (!analyseListed(state, night, quiet, &nightVideos, &planned)) status = 1;
      listClips(state, args.positional(), nullptr, nullptr);
    }
    endNightProfiles(state);
    endProgressStatus();
    const int unwritten =
        claims.count(ClipClaims::kUnwritten) + night.count(ClipClaims::kUnwritten);
    const int cut = claims.count(ClipClaims::kCut) + night.count(ClipClaims::kCut);
    printSummary(state, profiles, unwritten, cut,
                 std::chrono::duration<double>(Clock::now() - start).count());
    const std::string calibration = calibrationLine(claims, night);
    if (!calibration.empty()) std::printf("%s\n", calibration.c_str());
    if (status == 0 && (unwritten > 0 || cut > 0)) status = 3;
    const bool uncalibrated = stillUncalibrated(claims, night, ClipClaims::kTooFewStars) +
                                  stillUncalibrated(claims, night, ClipClaims::kNoMatch) +
                                  stillUncalibrated(claims, night, ClipClaims::kPoorFit) >
                              0;
    if (status == 0 && uncalibrated) status = 4;
  });
  startupHooks().startReplayThread = startReplayThread;
  if (workers.isWorker()) return status;
  workersOk = workers.wait() && workersOk;
  if (started < 0) return 2;
  if (!started) return 1;
  return workersOk ? status : 1;
}

const CommandRegistration kRegistration{
    Command{"analyze",
            "analyse every clip of clip directories and write their analysis records",
            "usage: kv2cli analyze [--home DIR] [--profile NAME|FILE] [--log] [--jobs N] DIR...\n\n"
            "Lists the clips of each DIR and its subdirectories (except Trash) as \"read dir\"\n"
            "does, analyses every clip with a video as \"analyze all\" does and writes each\n"
            "clip's analysis record (<base name>A.XML) beside it. A progress line shows the\n"
            "clip, its frames per second and the time left (rewritten in place on a\n"
            "terminal, one line per clip in a pipe or file); a summary of clips, objects,\n"
            "classes and time ends the run. The settings and tables of the program\n"
            "directory are read but never written.\n\n"
            "The profile: --profile NAME (a file of PROF, see kv2cli profile) or FILE\n"
            "analyses every clip with that profile, a clip with an earlier record too.\n"
            "Without it, a DIR that the clip directory table (KV2_DIR.csv) lists with a\n"
            "profile is read with that profile, as \"read dir\" does; the profile then stays\n"
            "in force for the directories read after it; a clip with an earlier record\n"
            "keeps that record's profile; otherwise the settings' profile is used. The\n"
            "summary names the profile of each directory and counts the clips that kept\n"
            "their record's.\n\n"
            "With the settings' \"adjust pos\" (AP.a_pos) or \"adjust mag\" (AP.a_M) on, each\n"
            "clip is calibrated first (star links, pointing, photometric line) and its record\n"
            "carries the adjusted profile; --no answers the question about a poor link fit\n"
            "(AP.a_maskc) with cancel, which ends the batch. A clip whose fit is not\n"
            "accepted keeps its record's profile and is named on standard error; its record\n"
            "(kv2_calib), its log and the summary (\"calibrated 41, not calibrated 3: too\n"
            "few stars\") say so.\n\n"
            "--log writes the analysis log <base name>.txt beside each clip; --verbose\n"
            "prints the analysis's text of every frame on standard error.\n"
            "--jobs N shares the clips among this process and N - 1 workers, each taking the\n"
            "next clip when it is done with one; the records are the same as those of one\n"
            "process. To spread a large archive over many machines, run one\n"
            "kv2cli analyze per clip directory under a scheduler (docs/batch_analysis.md).\n\n"
            "A clip whose analysis made no progress for 60 s, or that has more steps than a\n"
            "run can store (1995), is cut: the message, its record (a kv2_cut element), its\n"
            "log and the summary say so.\n\n"
            "Exit status: 0 done, 1 start-up failed, no clips, a worker failed or a cancel\n"
            "ended the batch early, 2 bad arguments or no program directory, 3 a record\n"
            "could not be written, a limit cut a clip's analysis, or a clip kept its\n"
            "earlier record as its video ends before or inside the event (each clip is\n"
            "named),\n"
            "4 a clip could not be calibrated though the settings asked for it (each clip\n"
            "is named), 247 fatal error.\n\n"
            "example: kv2cli analyze --home ~/kv2 --jobs 2 /data/clips/2024-08-12",
            {{"log", false, "write the analysis log of each clip", ""},
             {"profile", true, "analyse with this profile (PROF/NAME or a file)", "NAME|FILE"},
             {"jobs", true, "number of processes sharing the clips (default 1)", "N",
              ValueKind::WholeNumber}},
            runAnalyze}};

}  // namespace
}  // namespace kv2::cli
