// The mask layer file of a clip ("N.BMP") and the layer a clip gets when it
// is loaded.
#pragma once

namespace kv2 {

struct CalibrationLayerState;

// Builds the current clip's layer: from its N.BMP when it has one (media
// flag 0x1000) and it reads, else from the capture program's M.BMP (0x2000)
// converted by importCaptureMask, else from the still image
// (initialMaskLayer); the last two get the text band of the clip's sipos and
// sisize. A line below 0 gives a layer of zeros at IF.cx x IF.cy. The layer is
// marked unchanged. Returns 1 when it came from N.BMP.
int rebuildMaskLayer(CalibrationLayerState& state, int clipLine);

// "saveN": writes the layer of the current clip to "<dir>/<name>N.BMP" and,
// when the file was written, sets the clip's N.BMP flag and the 4th character
// of its media text to N and refreshes the Main and View pages. Returns 1
// when the file was written; 0 without a clip or on a failed write.
int saveMaskLayer(CalibrationLayerState& state);

// "del": deletes the current clip's N.BMP (a missing file is ignored), clears
// its flag and the 4th media character, and rebuilds the layer from M.BMP or
// the still image. Returns 1 when a clip was current.
int deleteMaskLayer(CalibrationLayerState& state);

// The quick detection area ("qm") once armed: every pixel gets the optional
// bit, then the rectangle (line false) or a detection-area line of the brush
// diameter (line true) between the two pixels clears the area to detect in,
// and the layer is saved with saveMaskLayer. Returns its result; 0 without a
// clip (nothing changes).
int quickDetectionArea(CalibrationLayerState& state, bool line, int x1, int y1, int x2, int y2,
                       int brush);

}  // namespace kv2
