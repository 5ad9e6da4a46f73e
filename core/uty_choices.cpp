/*
 * Lets the user pick the stream catalogue file and the replay cache directory through the UI
 * hooks, and stores each answer in a fixed-size settings buffer. For the catalogue, only the file
 * name is kept. It must name a regular file in the program directory, and then the stream table is
 * reloaded and the class and plot pages are refreshed. For the cache, any reason returned by
 * replayCacheRefusal blocks the change.
 */
#include "core/uty_choices.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/app_state.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/messages.h"
#include "platform/ui_hooks.h"
#include "video/replay_cache.h"

namespace kv2 {

int ChooseStreamCatalogue(AppState& state) {
  FileChoice choice;
  choice.title = "Stream Catalog";
  choice.directory = state.programDir;
  choice.proposedName = state.settings.catalog;
  choice.filter = "CSV files (*.csv)";
  const std::string chosen = uiHooks().chooseOpenFile(choice);
  if (chosen.empty()) return 0;
  const std::string name = std::filesystem::path(chosen).filename().string();
  // Only the name is kept, so picking /tmp/a.csv checks programDir/a.csv instead.
  const std::string path = state.programDir + "/" + name;
  std::error_code error;
  // Requiring size below the buffer leaves room for the terminator, so snprintf never truncates
  // the stored name.
  if (name.empty() || name.size() >= sizeof state.settings.catalog ||
      !std::filesystem::is_regular_file(path, error)) {
    ShowMessage("Please select csv file that exist in KV2 directory");
    return 0;
  }
  std::snprintf(state.settings.catalog, sizeof state.settings.catalog, "%s", name.c_str());
  // The setting is already stored even when there is no stream table to reload.
  if (!state.streams) return 0;
  state.streams->setFileName(state.settings.catalog);
  state.streams->Clear();
  state.streams->AppendLine();  // line 0: the sporadic pseudo-stream
  state.streams->LoadCsv(path, kCsvCatalogue);
  startupHooks().completeCatalogue(state);
  uiHooks().refreshPage(PageId::Class);
  uiHooks().refreshPage(PageId::Plot);
  return 1;
}

int ChooseCacheDirectory(AppState& state) {
  const std::string chosen =
      uiHooks().chooseFolder("Replay Cache Directory", state.settings.u_cachedir);
  // The cache is cleaned when the program closes, so a directory of clips is
  // never taken: the setting stays as it was.
  const std::string refusal = chosen.empty() ? "" : replayCacheRefusal(chosen);
  if (!refusal.empty()) {
    ShowMessage("%s cannot be the replay cache directory: %s", chosen.c_str(), refusal.c_str());
    return 0;
  }
  // An empty answer clears the setting and returns 0.
  std::snprintf(state.settings.u_cachedir, sizeof state.settings.u_cachedir, "%s",
                chosen.size() < sizeof state.settings.u_cachedir ? chosen.c_str() : "");
  return chosen.empty() ? 0 : 1;
}

}  // namespace kv2
