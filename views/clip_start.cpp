#include "views/clip_start.h"

#include <filesystem>

#include "core/app_state.h"
#include "core/clip_list.h"
#include "core/clip_scan.h"
#include "core/clip_select.h"
#include "core/storage/cell_table.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"

namespace kv2 {

namespace fs = std::filesystem;

namespace {

bool sameDirectory(const std::string& a, const std::string& b) {
  std::error_code error;
  const fs::path x = fs::weakly_canonical(a, error);
  if (error) return false;
  const fs::path y = fs::weakly_canonical(b, error);
  return !error && x == y;
}

// The clip's directory joins the directory list, switched on, unless it is
// listed already: a later "read dir" or batch tool keeps the clip listed.
void listDirectory(AppState& state, const std::string& directory) {
  if (!state.clipDirs) return;
  CKTABLE& dirs = *state.clipDirs;
  for (int line = 0; line < dirs.lineCount(); ++line)
    if (dirs.IsLinePresent(line) && sameDirectory(directory, dirs.GetTextOrEmpty(line, DirCol::dir)))
      return;
  std::error_code error;
  const fs::path absolute = fs::absolute(directory, error);
  appendClipDirectory(dirs, error ? directory : absolute.lexically_normal().string());
}

}  // namespace

bool splitClipPath(const std::string& path, std::string* directory, std::string* base) {
  fs::path p(path);
  const std::string extension = p.extension().string();
  if (extension == ".avi" || extension == ".AVI" || extension == ".wmv" || extension == ".WMV")
    p.replace_extension();
  // A bare base name is looked for in the working directory.
  const fs::path parent = p.has_parent_path() ? p.parent_path() : fs::path(".");
  *directory = parent.string();
  *base = p.filename().string();
  return !base->empty();
}

int openClipByPath(AppState& state, const std::string& path) {
  std::string directory, base;
  if (!state.clips || !splitClipPath(path, &directory, &base)) {
    ShowMessage("No clip named %s", path.c_str());
    return -1;
  }
  // The date window is for reading whole nights; a named clip is listed
  // whatever its date.
  const int32_t dateMode = state.settings.dirrange;
  state.settings.dirrange = 0;
  const int listed = ScanClipDirectory(state, directory);
  state.settings.dirrange = dateMode;
  if (listed < 0) return -1;

  CKTABLE& clips = *state.clips;
  int found = -1;
  for (int line = 0; line < clips.lineCount() && found < 0; ++line) {
    if (clips.IsLinePresent(line) && base == clips.GetTextOrEmpty(line, ClipCol::clip_name) &&
        sameDirectory(directory, clips.GetTextOrEmpty(line, ClipCol::directory)))
      found = line;
  }
  if (found < 0) {
    ShowMessage("No clip %s in %s", base.c_str(), directory.c_str());
    return -1;
  }
  listDirectory(state, directory);
  LoadClip(state, found);
  return found;
}

}  // namespace kv2
