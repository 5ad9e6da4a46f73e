// The mask layer of a clip and its editing operations.
//
// The layer is a 24-bit image of the clip's size (rows bottom-up) whose three
// bytes per pixel are: the flag byte (mask bits below; any non-zero flag
// keeps the pixel out of meteor detection), the grey byte (the still image's
// second colour byte) and the detect byte (the capture program's detection
// map, 0 when the clip has none).
#pragma once

#include <cstdint>

#include "astro/calibration/calibration_layer_state.h"

namespace kv2 {

inline constexpr uint8_t kMaskWork = 1;             // region labelling only
inline constexpr uint8_t kMaskArea = 2;             // ground, buildings, trees
inline constexpr uint8_t kMaskOptional = 4;         // outside the detection area, text band
inline constexpr uint8_t kMaskScintillation = 240;  // star masks

inline constexpr int kMaskFlagByte = 0;
inline constexpr int kMaskGreyByte = 1;
inline constexpr int kMaskDetectByte = 2;

// The kinds the editor paints (AP.m_clr).
enum MaskKind { kKindDetectionArea = 0, kKindArea = 1, kKindScintillation = 2, kKindOptional = 3 };

// An operation sets flags = (flags AND keep) OR set on the pixels it touches.
struct MaskPaint {
  uint8_t keep = 255;
  uint8_t set = 0;
};
// The values of painting (erase false) or erasing (erase true) a kind;
// unknown kinds change nothing.
MaskPaint maskPaintValues(int kind, bool erase);

// Width and height of a layer (its header's).
inline int layerWidth(const FrameImage& layer) { return layer.header.biWidth; }
inline int layerHeight(const FrameImage& layer) { return layer.header.biHeight; }
// Sizes a layer (or any 24-bit image) to width x height, all bytes 0.
void sizeLayer(FrameImage* layer, int width, int height);

// Brush of diameter d at (x, y): one pixel for d <= 1, else every pixel
// (x + i, y + j) inside the image with |i|, |j| <= d / 2 and
// i^2 + j^2 <= d^2 / 3 (integer divisions).
void paintDot(FrameImage* layer, int x, int y, MaskPaint paint, int d);
// The brush at every integer step along the longer axis from (x1, y1) to
// (x2, y2), the other coordinate interpolated and truncated.
void paintLine(FrameImage* layer, int x1, int y1, int x2, int y2, MaskPaint paint, int d);
// The rectangle between two corner pixels (both included, clipped to the
// image) painted or erased with a kind's values. The detection area paints
// as the whole layer getting the optional bit and the rectangle then cleared
// to 0; erasing it sets the rectangle's flags to 0.
void paintRect(FrameImage* layer, int x1, int y1, int x2, int y2, int kind, bool erase);
// The paint ("fill") or erase ("clr") values of a kind on the whole layer.
void fillAll(FrameImage* layer, int kind);
void clearAll(FrameImage* layer, int kind);

// The layer of a clip without mask files: flags 0, grey = the still image's
// second colour byte, detect 0.
void initialMaskLayer(const FrameImage& still, FrameImage* layer);
// Converts a layer read from the capture program's mask file (M.BMP): flag
// 255 or 248 becomes 240, other flags from 240 up 242, flag 0 with grey 0
// becomes 2. When any pixel has a detect byte of 11 or more, every pixel gets
// the optional bit except those within a square of half-size 20 (10 when
// more than 1,000 such pixels exist) around such a pixel.
void importCaptureMask(FrameImage* layer);
// Sets the optional bit on rows first .. first + count - 1 (clipped): the
// capture program's superimposed text band.
void addTextBand(FrameImage* layer, int first, int count);

}  // namespace kv2
