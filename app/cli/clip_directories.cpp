#include "app/cli/clip_directories.h"

#include "core/app_state.h"
#include "core/cell_table.h"
#include "core/clip_list.h"
#include "core/string_pool.h"
#include "core/table_schemas.h"

namespace kv2::cli {

void readClipDirectories(AppState& state, const std::vector<std::string>& dirs) {
  PoolStore("initial str");
  resetTableSchemas();
  state.clips = CreateTable(clipSchema);
  state.objects = CreateTable(objectSchema);
  state.clipDirs = CreateTable(clipDirectorySchema);
  for (const std::string& dir : dirs) {
    const int line = state.clipDirs->AppendLine();
    state.clipDirs->SetInt(line, DirCol::use, 1);
    state.clipDirs->SetText(line, DirCol::dir, dir.c_str());
  }
  ReadDirectories(state);
}

}  // namespace kv2::cli
