// The state the calibration layer works on: the storage state, the astronomy
// tables, the star catalogue, the current clip's still image and mask layer,
// and its star links and photometric line.
#pragma once

#include "astro/astro_state.h"
#include "astro/calibration/calibration_state.h"
#include "astro/calibration/star_catalogue.h"
#include "core/storage/storage_state.h"

namespace kv2 {

struct CalibrationLayerState : StorageState {
  // Time, coordinates, lens model tables, ground map and map marks.
  AstroState astro;

  // The star catalogue and the list of stars shown over still images.
  StarCatalogue starCatalogue;
  DisplayList displayList;
  // The current clip's still image and mask layer (IF.cx x IF.cy); the layer
  // is marked changed by edits until it is saved.
  FrameImage stillImage;
  FrameImage maskLayer;
  int maskChanged = 0;
  // Star links, fit points and the photometric line of the current clip.
  CalibrationState calibration;
};

}  // namespace kv2
