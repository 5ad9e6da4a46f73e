// The still images of a clip: reading one by its file suffix, and choosing
// the one a clip shows from the files it has.
#pragma once

#include <string>

namespace kv2 {

struct CalibrationLayerState;

// Reads the clip's file "<directory>/<clip name><suffix>" into the still
// image: with readBmp when the suffix ends in BMP, with readPicture when it
// ends in JPG (letter case aside), and sets IF.cx and IF.cy. When no file of
// that exact name exists, one whose name differs only in letter case is
// taken. Returns 1 when the image was read.
int readClipStill(CalibrationLayerState& state, int clipLine, const std::string& suffix);

// The path of a clip's file with the given suffix (exact name).
std::string clipFilePath(CalibrationLayerState& state, int clipLine, const std::string& suffix);
// The same, falling back to a file of the directory whose name differs only
// in letter case; the exact path when there is none.
std::string existingClipFilePath(CalibrationLayerState& state, int clipLine,
                                 const std::string& suffix);

// Loads the still image the clip shows: of the files its MT flags list, the
// first of S.BMP, P.BMP, S.JPG, P.JPG, .BMP, .JPG, C.BMP, N.BMP, M.BMP. With
// none (or when none could be read) the still image becomes black at the
// current IF.cx x IF.cy. Returns 1 when a file was read.
int loadClipStill(CalibrationLayerState& state, int clipLine);

// Makes the still image black at IF.cx x IF.cy.
void clearStillImage(CalibrationLayerState& state);

}  // namespace kv2
