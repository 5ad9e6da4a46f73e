// The camera profiles of the Plot page's profile list: the files PROF/*.XML
// of the program directory, and reading one of them into a plotted station
// without disturbing the current profile.
#pragma once

#include <string>
#include <vector>

#include "views/gmap_render.h"

namespace kv2 {

struct AppState;

// The profile files' names (not paths), in directory order.
std::vector<std::string> listProfileFiles(const std::string& programDir);

// Reads PROF/name into *station; the current profile, frame size, lens
// tables and photometric line are as before afterwards. False when the
// file holds no profile.
bool readPlotStation(AppState& state, const std::string& name, PlotStation* station);

// Row 0 of the list: the current camera profile.
PlotStation currentPlotStation(const AppState& state);

}  // namespace kv2
