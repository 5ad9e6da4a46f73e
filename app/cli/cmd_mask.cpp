// kv2cli mask: the automatic masks of one clip (the star mask over twinkling
// stars, the ground mask over dark ground and the text band), built from its
// still image as the mask editor's "smask" and "gmask" build them, counted,
// and with --save written as the clip's N.BMP as "saveN" writes it.
#include <cstdio>
#include <string>

#include "app/cli/clip_directories.h"
#include "app/cli/clip_replay.h"
#include "app/cli/command.h"
#include "astro/calibration/mask_auto.h"
#include "astro/calibration/mask_file.h"
#include "astro/calibration/mask_layer.h"
#include "core/app_state.h"
#include "core/clip_select.h"
#include "core/missing_still.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/clip_files.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"

namespace kv2::cli {
namespace {

struct KindCounts {
  long star = 0, area = 0, optional = 0, free = 0;
};

KindCounts countKinds(const FrameImage& layer) {
  KindCounts n;
  for (size_t i = 0; i + 2 < layer.pixels.size(); i += 3) {
    const uint8_t flags = layer.pixels[i + kMaskFlagByte];
    if (flags == 0) ++n.free;
    if ((flags & kMaskScintillation) == kMaskScintillation) ++n.star;
    if (flags & kMaskArea) ++n.area;
    if (flags & kMaskOptional) ++n.optional;
  }
  return n;
}

int runMask(const Args& args) {
  const bool star = args.has("star"), ground = args.has("ground"), both = args.has("auto");
  if (args.positional().size() != 1 || star + ground + both != 1) {
    std::fprintf(stderr,
                 "usage: kv2cli mask CLIPDIR/BASE --star|--ground|--auto [--save] [--home DIR]\n");
    return 2;
  }
  const ClipArgument clip = splitClipArgument(args.positional()[0]);
  int status = 1;
  StartupHooks& hooks = startupHooks();
  const bool saveAtShutDown = hooks.saveAtShutDown;
  hooks.saveAtShutDown = false;  // the settings file is left as it was
  const int started = startUpWithHome(args.value("home"), nullptr, [&] {
    AppState& st = appState();
    const ClipReplay replay(st);
    const int line = findListedClip(st, clip);
    if (line < 0) {
      ShowMessage("%s/%s: no such clip", clip.directory.c_str(), clip.base.c_str());
      return;
    }
    SelectClip(st, line, false);
    // The masks are drawn on the sky: a clip without a still gets its
    // video's peak hold first (a layer from N.BMP or M.BMP needs none).
    if (!(st.clips->GetUnsigned(line, ClipCol::MT) & (kFlagMaskLayer | kFlagCaptureMask)))
      makeMissingStill(st);
    if (layerWidth(st.maskLayer) <= 0 || layerHeight(st.maskLayer) <= 0) {
      ShowMessage("%s/%s has no picture to build masks from", clip.directory.c_str(),
                  clip.base.c_str());
      return;
    }
    const Settings& s = st.settings;
    // The ground first: star masks are not built on the area mask.
    if (ground || both)
      groundMask(&st.maskLayer, s.m_alev, s.m_asize, st.clips->GetInt(line, ClipCol::sipos),
                 st.clips->GetInt(line, ClipCol::sisize));
    if (star || both) starMask(&st.maskLayer, s.m_slev, s.m_ssize, s.m_smax);
    st.maskChanged = 1;
    const KindCounts n = countKinds(st.maskLayer);
    std::printf("%dx%d  star-mask %ld  area-mask %ld  opt-mask %ld  unmasked %ld\n",
                layerWidth(st.maskLayer), layerHeight(st.maskLayer), n.star, n.area, n.optional,
                n.free);
    status = 0;
    if (args.has("save")) {
      if (saveMaskLayer(st)) {
        std::printf("saved: %s/%sN.BMP\n", clip.directory.c_str(), clip.base.c_str());
      } else {
        std::fprintf(stderr, "kv2cli mask: the mask layer was not saved\n");
        status = 1;
      }
    }
  });
  hooks.saveAtShutDown = saveAtShutDown;
  return started < 0 ? 2 : started ? status : 1;
}

CommandRegistration registration({
    "mask",
    "automatic star and ground masks of one clip",
    "usage: kv2cli mask CLIPDIR/BASE --star|--ground|--auto [--save] [--home DIR]\n\n"
    "CLIPDIR/BASE may also name the clip's video (CLIPDIR/BASE.avi, .mp4, .flv ...).\n"
    "Loads the clip as a click on its row does (its capture record, or for a clip\n"
    "without one the video's size and the profile in force; its mask layer from\n"
    "N.BMP, else from the capture program's M.BMP, else from the still image; a\n"
    "clip with none of these first gets the peak hold of its video, written as\n"
    "CLIPDIR/BASEP.BMP as kv2cli peakhold writes it) and builds the\n"
    "automatic masks of the mask editor from the still image with the levels of\n"
    "the settings: --star the star mask (\"smask\": AP.m_slev, AP.m_ssize,\n"
    "AP.m_smax), --ground the ground mask and the text band (\"gmask\": AP.m_alev,\n"
    "AP.m_asize), --auto both, the ground first. Prints the pixels of each mask\n"
    "kind. With --save the layer is written as CLIPDIR/BASEN.BMP (as \"saveN\"),\n"
    "which analysis and the desktop program then use; without it nothing is\n"
    "written. The settings file is left as it was.\n",
    {{"star", false, "build the star mask", ""},
     {"ground", false, "build the ground mask and the text band", ""},
     {"auto", false, "build both", ""},
     {"save", false, "write the layer as the clip's N.BMP", ""}},
    runMask,
});

}  // namespace
}  // namespace kv2::cli
