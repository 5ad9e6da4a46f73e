/*
 * Loads the star catalogue into the calibration state, records its star count and rebuilds the
 * display list for the bvf and dispmag settings; a failed load only zeroes the count.
 */
#include "astro/calibration/star_catalogue_startup.h"

#include "astro/calibration/calibration_layer_state.h"

namespace kv2 {

int loadStarCatalogueIntoState(CalibrationLayerState& state, const std::string& path) {
  if (!loadStarCatalogue(path, &state.starCatalogue)) {
    state.starCount = 0;
    return 0;
  }
  state.starCount = state.starCatalogue.count();
  state.displayList = DisplayList();
  rebuildDisplayList(state.starCatalogue, state.settings.bvf, state.settings.dispmag,
                     &state.displayList);
  return 1;
}

}  // namespace kv2
