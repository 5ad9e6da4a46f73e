// kv2cli calibrate: star links, profile adjustment and photometric fit of
// one clip, with the resulting profile printed and optionally saved in PROF.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/cli/clip_directories.h"
#include "app/cli/clip_replay.h"
#include "app/cli/command.h"
#include "astro/calibration/calibration_sequence.h"
#include "astro/calibration/mask_auto.h"
#include "astro/calibration/mask_layer.h"
#include "astro/calibration/profile_file.h"
#include "core/app_state.h"
#include "core/clip_select.h"
#include "core/missing_still.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/clip_files.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "platform/headless/headless_ui.h"
#include "platform/ui_hooks.h"

namespace kv2::cli {
namespace {

// Lists the clip's directory and selects the clip as a click on its row
// does (its record when it has one, else the video's size and the profile
// in force; its analysis record, time, still image and mask layer); a clip
// without a still gets the peak hold of its video as its P image, and a
// layer without star masks gets them from the still image. Returns the
// clip's line, or -1 with a message.
int loadClip(AppState& st, const ClipArgument& clip, bool remask) {
  const int line = findListedClip(st, clip);
  if (line < 0) {
    ShowMessage("%s/%s: no such clip", clip.directory.c_str(), clip.base.c_str());
    return -1;
  }
  SelectClip(st, line, true);
  if (!makeMissingStill(st)) {
    ShowMessage("%s/%s has no still image%s", clip.directory.c_str(), clip.base.c_str(),
                (st.clips->GetUnsigned(line, ClipCol::MT) & kFlagVideos)
                    ? " and none could be made from its video"
                    : "");
    return -1;
  }
  if (remask || !hasStarMask(st.maskLayer))
    starMask(&st.maskLayer, st.settings.m_slev, st.settings.m_ssize, st.settings.m_smax);
  return line;
}

// A profile name is a plain file name ending in .XML: no directories.
bool plainProfileName(const std::string& name) {
  if (name.empty() || name.find_first_of("/\\") != std::string::npos) return false;
  if (name == "." || name == "..") return false;
  return name.size() > 4 &&
         (name.substr(name.size() - 4) == ".XML" || name.substr(name.size() - 4) == ".xml");
}

int runCalibrate(const Args& args) {
  if (args.positional().size() != 1) {
    std::fprintf(stderr, "usage: kv2cli calibrate CLIPDIR/BASE [--full] [--save-profile NAME]\n");
    return 2;
  }
  const std::string saveName = args.value("save-profile");
  if (args.has("save-profile") && !plainProfileName(saveName)) {
    std::fprintf(stderr,
                 "kv2cli calibrate: --save-profile takes a plain file name ending in .XML\n");
    return 2;
  }
  const ClipArgument clip = splitClipArgument(args.positional()[0]);
  const std::string& dir = clip.directory;
  const std::string& base = clip.base;
  int status = 1;
  // The settings file is left as it was: not even written back unchanged
  // (a damaged one would lose what it still holds).
  StartupHooks& hooks = startupHooks();
  const bool saveAtShutDown = hooks.saveAtShutDown;
  hooks.saveAtShutDown = false;
  const int started = startUpWithHome(args.value("home"), nullptr, [&] {
    AppState& st = appState();
    // The settings file keeps its profile: the result is printed and saved
    // only as a profile file.
    const Settings kept = st.settings;
    const std::string keptName = st.currentProfileName;
    const ClipReplay replay(st);
    if (loadClip(st, clip, args.has("smask")) >= 0) {
      const CalibrationOutcome out = calibrateLoadedClip(st, args.has("full"));
      const CameraProfile& p = st.settings.profile;
      std::printf("%s\n", st.calibration.summaryLabel.c_str());
      std::printf(
          "az %.4f ev %.4f rot %.4f fovh %.4f yx %.5f dx %.3f dy %.3f k4 %.5f k3 %.5f "
          "k2 %.5f\n",
          p.p_az, p.p_ev, p.p_rot, p.p_vx, p.p_yx, p.p_dx, p.p_dy, p.p_k4, p.p_k3, p.p_k2);
      std::printf("%s\n", st.calibration.lineLabel.c_str());
      std::printf("%s %s\n", verdictText(out.verdict).c_str(),
                  verdictEvidence(out.verdict).c_str());
      status = out.verdict.accepted ? 0 : 1;
      if (!out.verdict.accepted)
        std::fprintf(stderr, "kv2cli calibrate: %s/%s %s; the profile is left as it was\n",
                     dir.c_str(), base.c_str(), verdictText(out.verdict).c_str());
      if (status == 0 && !saveName.empty()) {
        // The file chooser of the headless front end takes the name given.
        if (auto* headless = dynamic_cast<HeadlessUi*>(&uiHooks()))
          headless->queueChoice(st.programDir + "/" + kProfileDirName + "/" + saveName);
        if (saveProfileFile(st)) {
          std::printf("profile saved: %s/%s\n", kProfileDirName, saveName.c_str());
        } else {
          std::fprintf(stderr, "kv2cli calibrate: the profile was not saved\n");
          status = 1;
        }
      }
    }
    st.settings = kept;
    st.currentProfileName = keptName;
  });
  hooks.saveAtShutDown = saveAtShutDown;
  return started < 0 ? 2 : started ? status : 1;
}

CommandRegistration registration({
    "calibrate",
    "star links, profile adjustment and photometric fit of one clip",
    "usage: kv2cli calibrate CLIPDIR/BASE [--full] [--save-profile NAME] [--smask] [--home DIR]\n\n"
    "CLIPDIR/BASE may also name the clip's video (CLIPDIR/BASE.avi, .mp4, .flv ...).\n"
    "Loads the clip as a click on its row does (its capture record, or for a clip\n"
    "without one the video's size, scan, rate and length with the profile in force;\n"
    "its analysis record when there is one, the still image, the mask layer from\n"
    "N.BMP or M.BMP; a layer without star masks gets them from the still). A clip\n"
    "without a still image first gets the peak hold of its video, written as\n"
    "CLIPDIR/BASEP.BMP as kv2cli peakhold writes it. The star images are matched to\n"
    "the catalogue from the loaded profile even when it is some degrees off in\n"
    "pointing and roll and some per cent in field of view; then the pointing (and,\n"
    "with 12 links or more, the field of view) is fitted on one-to-one links made\n"
    "again with smaller radii. With --full \"adj pos all\" then fits every parameter\n"
    "whose ON flag is set. The fit is accepted only with at least 8 links, a mean\n"
    "residual of at most 1.5 pixels and half of the 20 brightest catalogue stars of\n"
    "the field lying within 1.5 pixels of a star image; then the photometric line is\n"
    "fitted. Prints the profile summary, the profile values, the photometric line\n"
    "and \"calibrated\" or \"not calibrated: REASON\" with the evidence. The settings\n"
    "file is left as it was; --save-profile NAME writes the profile as PROF/NAME\n"
    "(NAME a plain file name ending in .XML) when the fit was accepted; an existing\n"
    "file is replaced, or kept with --no. --smask builds the star mask again first.\n\n"
    "Exit status: 0 accepted (and saved when asked), 1 no such clip, no still image\n"
    "(none could be made from a video), the fit was not accepted (too few stars, no\n"
    "match, poor fit) or the profile was not saved, 2 bad arguments.\n",
    {{"full", false, "also run \"adj pos all\"", ""},
     {"save-profile", true, "write the profile into PROF", "NAME"},
     {"smask", false, "rebuild the star mask before linking", ""}},
    runCalibrate,
});

}  // namespace
}  // namespace kv2::cli
