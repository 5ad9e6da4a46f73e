/*
 * Builds and searches the clip tables for commands that work on clip directories.
 * readClipDirectories replaces the state's clip, object and directory tables with fresh ones,
 * appends each given directory and reads them all. findListedClip rescans one directory with no
 * date window and looks for the line whose name and directory match a ClipArgument, which
 * splitClipArgument derives from a command-line path. reportSkippedVideos prints what that scan
 * left out.
 */
#include "app/cli/clip_directories.h"

#include <cstdio>
#include <filesystem>

#include "core/app_state.h"
#include "core/clip_list.h"
#include "core/clip_scan.h"
#include "core/storage/cell_table.h"
#include "core/storage/clip_files.h"
#include "core/storage/string_pool.h"
#include "core/storage/table_schemas.h"

namespace kv2::cli {

void readClipDirectories(AppState& state, const std::vector<std::string>& dirs) {
  PoolStore("initial str");
  // A command that started the program has tables already: they are replaced.
  for (CKTABLE** table : {&state.clips, &state.objects, &state.clipDirs}) FreeTable(*table);
  state.clips = CreateTable(clipSchema);
  state.objects = CreateTable(objectSchema);
  state.clipDirs = CreateTable(clipDirectorySchema);
  for (const std::string& dir : dirs) appendClipDirectory(*state.clipDirs, dir);
  ReadDirectories(state);
}

void reportSkippedVideos(const AppState& state) {
  for (const SkippedVideos& skipped : state.skippedVideos) {
    std::fprintf(stderr, "%s: %d video file%s not named M<yyyymmdd>_<hhmmss>: skipped (%s%s)\n",
                 skipped.directory.c_str(), skipped.count, skipped.count == 1 ? "" : "s",
                 skipped.example.c_str(), skipped.count > 1 ? ", ..." : "");
  }
}

ClipArgument splitClipArgument(const std::string& text) {
  const std::filesystem::path path(text);
  std::string base = path.filename().string();
  // The clip's video names the clip too: DIR/BASE.mp4 is DIR/BASE.
  if (isVideoFileName(base)) base.erase(base.rfind('.'));
  // Example: "clips/M20240812_233000.mp4" gives {"clips", "M20240812_233000"}, and a bare
  // "M20240812_233000" gives {".", "M20240812_233000"}.
  return {path.has_parent_path() ? path.parent_path().string() : ".", base};
}

int findListedClip(AppState& state, const ClipArgument& clip) {
  state.settings.dirrange = 0;  // every clip of the directory, whatever its date
  if (ScanClipDirectory(state, clip.directory) < 0) return -1;
  CKTABLE& clips = *state.clips;
  // Both names are compared as plain text, so a directory spelled differently from the scanned one
  // (for example with a trailing slash) finds no line.
  for (int line = 0; line < clips.lineCount(); ++line)
    if (clips.IsLinePresent(line) && clip.base == clips.GetTextOrEmpty(line, ClipCol::clip_name) &&
        clip.directory == clips.GetTextOrEmpty(line, ClipCol::directory))
      return line;
  return -1;
}

}  // namespace kv2::cli
