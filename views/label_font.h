// The 5 x 9 pixel font of the labels written into pictures (click numbers on
// the View page): the printable characters 32 ... 126, drawn straight into a
// 24-bit bottom-up image so that a saved picture carries them.
#pragma once

#include <cstdint>
#include <string>

#include "core/storage/frame_image.h"

namespace kv2 {

inline constexpr int kLabelFontWidth = 5;
inline constexpr int kLabelFontHeight = 9;

// Whether pixel (column, row) of the glyph of c is set; row 0 is the glyph's
// top. Characters outside 32 ... 126 have no set pixel.
bool labelGlyphPixel(char c, int column, int row);

struct LabelColour {
  uint8_t red, green, blue;
};

// Writes text into image with the bottom row of its glyphs on image row
// bottomRow (rows counted from the bottom of the picture) and the first
// character starting at column left, 5 columns a character. A character is
// written only when all its 5 columns lie inside the image; glyph rows
// outside the image are left out.
void drawLabel(FrameImage* image, int left, int bottomRow, const std::string& text,
               LabelColour colour);

}  // namespace kv2
