/*
 * Turns the current camera profile, or one of the profile directory's files, into a PlotStation
 * for the ground map. loadProfileFile replaces parts of the shared AppState, so readPlotStation
 * saves four of them first. It writes them back after copying the file's profile and frame size.
 */
#include "views/gmap_profiles.h"

#include <filesystem>
#include <system_error>

#include "astro/calibration/profile_file.h"
#include "core/app_state.h"

namespace kv2 {

std::vector<std::string> listProfileFiles(const std::string& programDir) {
  std::vector<std::string> names;
  std::error_code error;
  // An unreadable or missing directory sets error at once and yields an empty list.
  const std::filesystem::path dir = std::filesystem::path(programDir) / kProfileDirName;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    // The suffix test is case-sensitive, so "a.xml" is skipped; a name of just ".XML" is too short
    // to pass.
    const std::string name = it->path().filename().string();
    if (it->is_regular_file(error) && name.size() > 4 && name.substr(name.size() - 4) == ".XML")
      names.push_back(name);
  }
  return names;
}

bool readPlotStation(AppState& state, const std::string& name, PlotStation* station) {
  // loadProfileFile makes the file's profile the current one: the current
  // one is put back afterwards.
  const Settings settings = state.settings;
  const ClipDefaults defaults = state.clipDefaults;
  const RadialTable radial = state.astro.lens.radial;
  const CalibrationState calibration = state.calibration;
  const std::string path =
      (std::filesystem::path(state.programDir) / kProfileDirName / name).string();
  // Only a return of 1 counts as a profile read.
  const bool held = loadProfileFile(state, path) == 1;
  if (held) {
    station->current = false;
    station->profile = state.settings.profile;
    station->cx = state.settings.cx;
    station->cy = state.settings.cy;
  }
  // Restored even when loading failed, so a failed read also leaves the state as it was.
  state.settings = settings;
  state.clipDefaults = defaults;
  state.astro.lens.radial = radial;
  state.calibration = calibration;
  return held;
}

PlotStation currentPlotStation(const AppState& state) {
  PlotStation station;
  station.current = true;
  station.profile = state.settings.profile;
  station.cx = state.settings.cx;
  station.cy = state.settings.cy;
  return station;
}

}  // namespace kv2
