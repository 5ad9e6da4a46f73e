// kv2cli peakhold CLIPDIR/BASE: makes the clip's peak-hold image from its
// video, as the Uty page's "Make P.BMP" button does.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/cli/clip_directories.h"
#include "app/cli/clip_replay.h"
#include "app/cli/command.h"
#include "core/app_state.h"
#include "core/clip_select.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/clip_files.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "platform/headless/headless_ui.h"
#include "platform/ui_hooks.h"
#include "video/peak_hold.h"
#include "video/replay_thread.h"

namespace kv2::cli {
namespace {

// Lists the clip's directory and selects the clip. Returns its line, or -1
// with a message.
int loadClip(AppState& st, const std::string& dir, const std::string& base) {
  // The reference is taken before the lookup and used after it, so it relies on st.clips naming
  // the same table that findListedClip fills.
  CKTABLE& clips = *st.clips;
  const int line = findListedClip(st, {dir, base});
  // A clip that is not listed and a listed clip without the video bit get the same message and
  // return -1.
  if (line < 0 || !(clips.GetUnsigned(line, ClipCol::MT) & kFlagVideos)) {
    ShowMessage("%s/%s has no video", dir.c_str(), base.c_str());
    return -1;
  }
  // Selection happens only after the video check, so a clip without a video is never selected.
  SelectClip(st, line, true);
  return line;
}

// Returns 2 for argument errors before start-up; otherwise the start result and the work inside
// the callback decide the status.
int runPeakhold(const Args& args) {
  if (args.positional().size() != 1) {
    std::fprintf(stderr, "usage: kv2cli peakhold [-o FILE] CLIPDIR/BASE\n");
    return 2;
  }
  const ClipArgument clip = splitClipArgument(args.positional()[0]);
  const std::string& dir = clip.directory;
  const std::string& base = clip.base;
  const std::string output = args.value("out");
  // "-o" with an empty value is refused, while leaving out -o makes output empty and keeps the
  // clip's own P image.
  if (args.has("out") && output.empty()) {
    std::fprintf(stderr, "kv2cli peakhold: -o wants a file name\n");
    return 2;
  }
  // Start-up will not write the settings file at shutdown; unlike mask, the flag is not put back
  // afterwards.
  startupHooks().saveAtShutDown = false;
  int status = 1;
  const int started = startUpWithHome(args.value("home"), nullptr, [&] {
    AppState& st = appState();
    CReplayThread& replay = *st.replayThread;
    // player is scoped to the callback, so it lives for the whole load and replay.
    const ClipReplay player(st);
    if (loadClip(st, dir, base) >= 0) {
      // The save chooser of the headless front end takes the given name, or
      // proposes the clip's own P image.
      auto* headless = dynamic_cast<HeadlessUi*>(&uiHooks());
      if (headless && !output.empty()) headless->queueChoice(output);
      std::string target;
      // A refused or empty choice leaves status 1 and writes nothing.
      if (!choosePeakHoldTarget(st, &target)) {
        std::fprintf(stderr, "kv2cli peakhold: nothing written\n");
      } else if (runPeakHold(st, replay, st.peakHold, target)) {
        std::printf("%s: %d frames\n", target.c_str(), st.peakHold.frameCount);
        status = 0;
      }
    }
  });
  // Same mapping as the other commands: no program directory gives 2, a failed start-up gives 1,
  // otherwise the status set inside the callback.
  return started < 0 ? 2 : started ? status : 1;
}

CommandRegistration registration({
    "peakhold",
    "make the peak-hold image (P.BMP) of one clip from its video",
    "usage: kv2cli peakhold [--home DIR] [-o|--out FILE] CLIPDIR/BASE\n\n"
    "CLIPDIR/BASE may also name the clip's video (CLIPDIR/BASE.avi, .mp4, .flv ...);\n"
    "a clip without a capture record is taken at its video's size. Replays the\n"
    "video frame by frame as \"Make P.BMP\" does and keeps, for every pixel and\n"
    "colour byte, the brightest value of the frames (only every AP.peakf-th frame\n"
    "is taken). The image is written as a 24-bit BMP file: by\n"
    "default the clip's own P image CLIPDIR/BASEP.BMP, or FILE with -o. An existing\n"
    "file is replaced, or kept with --no. The file is written whole or not at all.\n"
    "Prints the file name and the number of frames seen.\n\n"
    "Exit status: 0 written, 1 start-up failed, no such clip or video, or nothing\n"
    "written, 2 bad arguments or no program directory, 247 fatal error.\n\n"
    "example: kv2cli peakhold --home ~/kv2 /data/clips/2024-08-12/M20240812_231500_TK1\n",
    {{"out", true, "write the image to FILE instead of the clip's P image", "FILE"}},
    runPeakhold,
});

}  // namespace
}  // namespace kv2::cli
