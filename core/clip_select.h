// Selecting a clip: the clip becomes current, its record's profile and
// capture time take effect, its per-frame data, still image, mask layer and
// click log are loaded and its video becomes the replay path.
#pragma once

#include <string>

namespace kv2 {

class CKTABLE;
struct AppState;

// Selects clip line (>= 0), no clip (-1: the clip time becomes 2007-01-01
// 00:00:00 with offset 32,400 s) or unloads the current clip keeping the
// clip time (-2). With reload the analysis record's per-frame data are read
// again. Pages are refreshed at the end.
void SelectClip(AppState& state, int line, bool reload);

// The still image of a clip: the first existing of S.BMP, P.BMP, S.JPG,
// P.JPG, the plain .BMP, the plain .JPG, C.BMP, N.BMP, M.BMP by its MT
// flags, as a path; empty when it has none. The file's own letter case is
// kept (".bmp" and ".BMP" are the same kind).
std::string clipStillPath(CKTABLE& clips, int line);

// A file of the clip named base name + suffix, matched without regard to the
// extension's letter case; empty when the directory holds none.
std::string findClipFile(const std::string& directory, const std::string& baseName,
                         const std::string& suffix);

}  // namespace kv2
