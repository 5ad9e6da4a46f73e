/*
 * Builds a clip's file paths from its directory and name columns plus a suffix, reads a still
 * image chosen by suffix, or clears the still to black. existingClipFilePath accepts a file whose
 * name differs only in letter case. loadClipStill checks kStillOrder against the clip's MT flag
 * bits. After loadClipStill, state.stillImage holds either the image a reader accepted or a black
 * image.
 */
#include "astro/calibration/clip_still.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "astro/calibration/bmp_file.h"
#include "astro/calibration/calibration_layer_state.h"
#include "astro/calibration/picture_file.h"
#include "core/storage/cell_table.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"

namespace kv2 {

namespace {

// One candidate still: the MT flag bit meaning the clip has this file, and the suffix added to the
// clip name.
struct StillKind {
  unsigned flag;
  const char* suffix;
};
// The order in which a clip's still images are preferred.
constexpr StillKind kStillOrder[] = {{0x20, "S.BMP"},  {0x10, "P.BMP"},   {0x80, "S.JPG"},
                                     {0x40, "P.JPG"},  {0x100, ".BMP"},   {0x200, ".JPG"},
                                     {0x400, "C.BMP"}, {0x1000, "N.BMP"}, {0x2000, "M.BMP"}};

// The length check stops an end longer than the text from indexing before its start; for example
// "s.jpg" ends with "JPG".
bool endsWithIgnoringCase(const std::string& text, const char* end) {
  const size_t n = std::strlen(end);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, end) == 0;
}

}  // namespace

// Adds a '/' only when the directory is non-empty and lacks one, so "/d", "M20" and "P.BMP" give
// "/d/M20P.BMP".
std::string clipFilePath(CalibrationLayerState& state, int clipLine, const std::string& suffix) {
  std::string dir = state.clips->GetTextOrEmpty(clipLine, ClipCol::directory);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + state.clips->GetTextOrEmpty(clipLine, ClipCol::clip_name) + suffix;
}

std::string existingClipFilePath(CalibrationLayerState& state, int clipLine,
                                 const std::string& suffix) {
  namespace fs = std::filesystem;
  const std::string exact = clipFilePath(state, clipLine, suffix);
  std::error_code error;
  if (fs::exists(exact, error)) return exact;
  const fs::path path(exact);
  const std::string wanted = path.filename().string();
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // Stops at the first iteration error; the first match in directory order wins.
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() == wanted.size() && strcasecmp(name.c_str(), wanted.c_str()) == 0)
      return it->path().string();
  }
  // With no match the exact path is returned, so a write through it creates the file under that
  // name.
  return exact;
}

int readClipStill(CalibrationLayerState& state, int clipLine, const std::string& suffix) {
  if (!state.clips || clipLine < 0 || clipLine >= state.clips->lineCount()) return 0;
  const std::string path = existingClipFilePath(state, clipLine, suffix);
  // Only the suffix picks the reader, and its return value is passed back unchanged.
  if (endsWithIgnoringCase(suffix, "BMP")) return readBmp(path, &state.stillImage, &state.settings);
  if (endsWithIgnoringCase(suffix, "JPG"))
    return readPicture(path, &state.stillImage, &state.settings);
  return 0;
}

void clearStillImage(CalibrationLayerState& state) {
  const int w = state.settings.cx, h = state.settings.cy;
  const size_t need = static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)) * 3;
  // resize keeps the old bytes, so the fill is what turns every pixel black; negative sizes count
  // as 0 bytes.
  state.stillImage.pixels.resize(need);
  std::fill(state.stillImage.pixels.begin(), state.stillImage.pixels.end(), 0);
  state.stillImage.header = BitmapInfoHeader();
  state.stillImage.header.biWidth = w;
  state.stillImage.header.biHeight = h;
}

int loadClipStill(CalibrationLayerState& state, int clipLine) {
  if (state.clips && clipLine >= 0 && clipLine < state.clips->lineCount()) {
    const unsigned flags = state.clips->GetUnsigned(clipLine, ClipCol::MT);
    // Only the first kind whose flag bit is set is tried: a failed read breaks out rather than
    // trying later kinds, and the still is then cleared.
    for (const StillKind& kind : kStillOrder) {
      if (!(flags & kind.flag)) continue;
      if (readClipStill(state, clipLine, kind.suffix)) return 1;
      break;
    }
  }
  clearStillImage(state);
  return 0;
}

}  // namespace kv2
