// The start-up's star catalogue step: the catalogue into the application
// state, its star count noted, the display list built for the settings.
#pragma once

#include <string>

namespace kv2 {

struct CalibrationLayerState;

// Returns 1 when the file was read, 0 when it could not be opened.
int loadStarCatalogueIntoState(CalibrationLayerState& state, const std::string& path);

}  // namespace kv2
