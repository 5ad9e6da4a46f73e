// kv2cli trim: cuts clips' videos to their events as "Trim a clip" and "Trim
// All" of the Uty page do.
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/clip_directories.h"
#include "app/cli/command.h"
#include "core/app_state.h"
#include "core/clip_hooks.h"
#include "core/clip_scan.h"
#include "core/clip_select.h"
#include "core/clip_trim.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "video/replay_thread.h"

namespace kv2::cli {
namespace {

// The trimming settings given on the command line, over the program's.
bool applyOptions(const Args& args, Settings& s, std::string& error) {
  // Starts from the program's trim settings, and each option uses the current value as its
  // default. The 10 to 100 range is checked only for options that are given, so a stored value
  // outside it passes through. A given value turns its limit on, and the --no- flags are applied
  // afterwards, so "--head 20 --no-head" leaves the head limit off. The magnitude is narrowed to
  // float.
  int head = s.u_trimhead, tail = s.u_trimtail;
  double mag = s.u_trimmag;
  if (!args.intValue("head", head, head, error) || !args.intValue("tail", tail, tail, error) ||
      !args.doubleValue("mag", mag, mag, error))
    return false;
  if ((args.has("head") && (head < 10 || head > 100)) ||
      (args.has("tail") && (tail < 10 || tail > 100))) {
    error = "--head and --tail take 10 ... 100 frames";
    return false;
  }
  s.u_trimhead = head;
  s.u_trimtail = tail;
  s.u_trimmag = static_cast<float>(mag);
  if (args.has("head")) s.u_trimheadON = 1;
  if (args.has("tail")) s.u_trimtailON = 1;
  if (args.has("mag")) s.u_trimmagON = 1;
  if (args.has("no-head")) s.u_trimheadON = 0;
  if (args.has("no-tail")) s.u_trimtailON = 0;
  if (args.has("no-mag")) s.u_trimmagON = 0;
  // With both frame limits off, TrimCurrentClip and TrimListedClips would have no head or tail to
  // cut, so this is refused as a bad argument.
  if (!s.u_trimheadON && !s.u_trimtailON) {
    error = "with --no-head and --no-tail there is nothing to trim";
    return false;
  }
  return true;
}

// The empty string is returned only for a value outside the enumerators listed.
const char* outcomeText(TrimOutcome outcome) {
  switch (outcome) {
    case TrimOutcome::Trimmed:
      return "trimmed";
    case TrimOutcome::NothingToTrim:
      return "nothing to trim";
    case TrimOutcome::NotAvi:
      return "not an AVI clip";
    case TrimOutcome::Stopped:
      return "stopped, not changed";
    case TrimOutcome::Rejected:
      return "not changed";
  }
  return "";
}

// Each argument is split into a directory and a base name, then looked up among the listed clips.
// A missing clip is reported, counted as failed, and skipped. The clip is selected with its
// per-frame data, and its frame, head and tail counts are read before trimming so the printed line
// can show before->after. Stopped, Rejected and NotAvi count as failures; NothingToTrim does not.
// Each line is flushed as soon as its clip is done.
int trimClips(AppState& state, CReplayThread& replay, const std::vector<std::string>& names) {
  int failed = 0;
  for (const std::string& name : names) {
    const ClipArgument clip = splitClipArgument(name);
    const int line = findListedClip(state, clip);
    if (line < 0) {
      std::fprintf(stderr, "kv2cli trim: no clip %s/%s\n", clip.directory.c_str(),
                   clip.base.c_str());
      ++failed;
      continue;
    }
    SelectClip(state, line, true);
    CKTABLE& clips = *state.clips;
    const int total = clips.GetInt(line, ClipCol::frames);
    const int head = clips.GetInt(line, ClipCol::head);
    const int tail = clips.GetInt(line, ClipCol::tail);
    const TrimOutcome outcome = TrimCurrentClip(state, replay);
    if (outcome == TrimOutcome::Stopped || outcome == TrimOutcome::Rejected ||
        outcome == TrimOutcome::NotAvi)
      ++failed;
    std::printf("%s/%s: %s", clip.directory.c_str(), clip.base.c_str(), outcomeText(outcome));
    if (outcome == TrimOutcome::Trimmed)
      std::printf(": total %d->%d head %d->%d tail %d->%d", total,
                  clips.GetInt(line, ClipCol::frames), head, clips.GetInt(line, ClipCol::head),
                  tail, clips.GetInt(line, ClipCol::tail));
    std::printf("\n");
    std::fflush(stdout);
  }
  return failed ? 1 : 0;
}

// Every present line is listed, including clips that TrimListedClips may skip, so "listed" can
// exceed "trimmed". A negative result prints "nothing trimmed" and gives status 1.
int trimDirectories(AppState& state, CReplayThread& replay, const std::vector<std::string>& dirs) {
  readClipDirectories(state, dirs);
  std::vector<int> listed;
  for (int line = 0; line < state.clips->lineCount(); ++line)
    if (state.clips->IsLinePresent(line)) listed.push_back(line);
  const int trimmed = TrimListedClips(state, replay, listed);
  if (trimmed < 0) {
    std::printf("nothing trimmed\n");
    return 1;
  }
  std::printf("%zu clips listed, %d trimmed\n", listed.size(), trimmed);
  return 0;
}

int runTrim(const Args& args) {
  if (args.positional().empty()) {
    std::fprintf(stderr, "kv2cli trim: give a clip CLIPDIR/BASE, or directories with --all\n");
    return 2;
  }
  startupHooks().saveAtShutDown = false;
  int status = 1;
  std::string error;
  // Options are applied inside start-up because they go over the settings that start-up has just
  // loaded into the state. A bad option sets status 2 and returns before any handler or hook is
  // installed.
  const int started = startUpWithHome(args.value("home"), nullptr, [&] {
    AppState& st = appState();
    if (!applyOptions(args, st.settings, error)) {
      status = 2;
      return;
    }
    CReplayThread& replay = *st.replayThread;
    replay.installMessageHandlers();
    // Routes each selected clip's video to the replay thread. The hook captures replay by
    // reference, so resetClipHooks clears it before the lambda ends.
    clipHooks().setClipVideo = [&replay](AppState&, const ClipVideo& video) {
      replay.useClipVideo(video);
    };
    status = args.has("all") ? trimDirectories(st, replay, args.positional())
                             : trimClips(st, replay, args.positional());
    replay.removeMessageHandlers();
    resetClipHooks();
  });
  // The option error is printed only after start-up has returned. The status mapping is the same
  // as in the other batch commands.
  if (!error.empty()) std::fprintf(stderr, "kv2cli trim: %s\n", error.c_str());
  return started < 0 ? 2 : started ? status : 1;
}

// --head and --tail are declared without a value kind, so applyOptions reads them as whole numbers
// itself through intValue.
CommandRegistration registration({
    "trim",
    "cut clips' videos to their events (head and tail frames), in place",
    "usage: kv2cli trim [--home DIR] [--head N|--no-head] [--tail N|--no-tail] CLIPDIR/BASE...\n"
    "       kv2cli trim --all [--mag M|--no-mag] [--yes|--no] DIR...\n\n"
    "CLIPDIR/BASE may also name the clip's video (CLIPDIR/BASE.avi). Keeps at most\n"
    "N frames before the trigger (AP.u_trimhead, default 15) and N after the event\n"
    "(AP.u_trimtail, default 10) of each AVI clip. The frames are\n"
    "copied into tmep.avi in the clip's directory, packet by packet for codecs\n"
    "whose frames are all key frames (huffyuv, MJPEG, raw) and for codecs such as\n"
    "Xvid when the kept frames start on a key frame and no frame waits for a\n"
    "later one, otherwise encoded again with the clip's codec. Only when the copy is complete and reads back\n"
    "with the expected number of frames does it replace the clip's video (in one\n"
    "rename); the original then goes by the removal settings (Trash folder,\n"
    "desktop trash, or erased). The clip's capture record, the capture CSV lists\n"
    "C*.csv and its analysis record get the new frame counts; object frames move\n"
    "with the cut. A trim that is stopped or fails leaves the clip as it was.\n\n"
    "With --all every clip of the directories is trimmed as \"Trim All\" does:\n"
    "WMV clips and, with the magnitude limit on, clips brighter than M\n"
    "(AP.u_trimmag) are skipped. It asks first; --no declines.\n\n"
    "Exit status: 0 done, 1 start-up failed, no such clip, or a clip could not\n"
    "be trimmed, 2 bad arguments or no program directory, 247 fatal error.\n\n"
    "example: kv2cli trim --home ~/kv2 --head 20 /data/clips/2026-08-12/M20260812_231500_TK1\n",
    {{"all", false, "trim every clip of the directories DIR...", ""},
     {"head", true, "frames to keep before the trigger (10 ... 100)", "N"},
     {"tail", true, "frames to keep after the event (10 ... 100)", "N"},
     {"no-head", false, "keep the whole head", ""},
     {"no-tail", false, "keep the whole tail", ""},
     {"mag", true, "with --all: skip clips brighter than M", "M"},
     {"no-mag", false, "with --all: no magnitude limit", ""}},
    runTrim,
});

}  // namespace
}  // namespace kv2::cli
