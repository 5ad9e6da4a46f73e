/*
 * Loads, saves and deletes a clip's mask-layer file and keeps the clip table's MT flag and media
 * text in step with it. rebuildMaskLayer picks the layer's source: N.BMP, then M.BMP converted by
 * importCaptureMask, then the still image. The still-image case needs loadClipStill to have run
 * first. saveMaskLayer and deleteMaskLayer work on state.currentClip and refresh the UI pages
 * afterwards. quickDetectionArea edits the layer and saves it at once.
 */
#include "astro/calibration/mask_file.h"

#include <cstdio>
#include <string>

#include "astro/calibration/bmp_file.h"
#include "astro/calibration/calibration_layer_state.h"
#include "astro/calibration/clip_still.h"
#include "astro/calibration/mask_layer.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "platform/ui_hooks.h"

namespace kv2 {

namespace {

// MT bits for the clip's N.BMP and M.BMP, the same bits kStillOrder uses for those suffixes.
constexpr unsigned kMaskFileFlag = 0x1000;
constexpr unsigned kCaptureMaskFlag = 0x2000;
// Media text is padded with spaces to 8 characters so that index 3, the mask mark, always exists;
// longer text keeps its tail.
constexpr int kMaskMediaPosition = 3;
constexpr int kMediaLength = 8;

bool validClip(const CalibrationLayerState& state, int line) {
  return state.clips && line >= 0 && line < state.clips->lineCount();
}

void setMediaMark(CalibrationLayerState& state, int line, char mark) {
  std::string media = state.clips->GetTextOrEmpty(line, ClipCol::media);
  if (media.size() < kMediaLength) media.resize(kMediaLength, ' ');
  media[kMaskMediaPosition] = mark;
  state.clips->SetText(line, ClipCol::media, media.c_str());
}

}  // namespace

int rebuildMaskLayer(CalibrationLayerState& state, int clipLine) {
  // Cleared first, so every path, including the invalid-clip one, leaves the layer marked
  // unchanged.
  state.maskChanged = 0;
  if (!validClip(state, clipLine)) {
    sizeLayer(&state.maskLayer, state.settings.cx, state.settings.cy);
    return 0;
  }
  const unsigned flags = state.clips->GetUnsigned(clipLine, ClipCol::MT);
  // If N.BMP fails to read, the code falls through to the M.BMP and still-image sources.
  if ((flags & kMaskFileFlag) &&
      readBmp(existingClipFilePath(state, clipLine, "N.BMP"), &state.maskLayer, &state.settings))
    return 1;
  if (!((flags & kCaptureMaskFlag) && readBmp(existingClipFilePath(state, clipLine, "M.BMP"),
                                              &state.maskLayer, &state.settings))) {
    // initialMaskLayer takes its size and grey bytes from state.stillImage, so the still must
    // already belong to this clip.
    initialMaskLayer(state.stillImage, &state.maskLayer);
  } else {
    importCaptureMask(&state.maskLayer);
  }
  // Only the M.BMP and still-image layers get the text band; an N.BMP layer is used as stored.
  addTextBand(&state.maskLayer, state.clips->GetInt(clipLine, ClipCol::sipos),
              state.clips->GetInt(clipLine, ClipCol::sisize));
  return 0;
}

int saveMaskLayer(CalibrationLayerState& state) {
  const int line = state.currentClip;
  if (!validClip(state, line)) return 0;
  const FrameImage& layer = state.maskLayer;
  // Writes through existingClipFilePath, so an existing file whose name differs in case is
  // overwritten instead of a second file being added.
  if (!WriteBmp24(layer.pixels.data(), existingClipFilePath(state, line, "N.BMP"),
                  layerWidth(layer), layerHeight(layer)))
    return 0;
  state.clips->SetUnsigned(line, ClipCol::MT,
                           state.clips->GetUnsigned(line, ClipCol::MT) | kMaskFileFlag);
  setMediaMark(state, line, 'N');
  state.maskChanged = 0;
  uiHooks().refreshPage(PageId::Main);
  uiHooks().refreshPage(PageId::View);
  uiHooks().refreshPage(PageId::MaskEditor);
  return 1;
}

int deleteMaskLayer(CalibrationLayerState& state) {
  const int line = state.currentClip;
  if (!validClip(state, line)) return 0;
  // The result of remove is ignored, so the flag is cleared and the layer rebuilt even when no
  // file was deleted.
  std::remove(existingClipFilePath(state, line, "N.BMP").c_str());
  state.clips->SetUnsigned(line, ClipCol::MT,
                           state.clips->GetUnsigned(line, ClipCol::MT) & ~kMaskFileFlag);
  setMediaMark(state, line, ' ');
  rebuildMaskLayer(state, line);
  uiHooks().refreshPage(PageId::Main);
  uiHooks().refreshPage(PageId::View);
  uiHooks().refreshPage(PageId::MaskEditor);
  return 1;
}

int quickDetectionArea(CalibrationLayerState& state, bool line, int x1, int y1, int x2, int y2,
                       int brush) {
  if (!validClip(state, state.currentClip)) return 0;
  FrameImage* layer = &state.maskLayer;
  fillAll(layer, kKindOptional);
  if (line)
    paintLine(layer, x1, y1, x2, y2, maskPaintValues(kKindDetectionArea, false), brush);
  else
    paintRect(layer, x1, y1, x2, y2, kKindDetectionArea, false);
  // Set before saving: saveMaskLayer resets it only after a successful write, so a failed save
  // leaves the edit marked unsaved.
  state.maskChanged = 1;
  return saveMaskLayer(state);
}

}  // namespace kv2
