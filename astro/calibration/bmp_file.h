// BMP files of the system's 24-bit images: reading still images and masks
// (8, 24 and 32 bits per pixel, rows bottom-up without filler bytes) and
// writing 24-bit pictures.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "astro/calibration/calibration_layer_state.h"

namespace kv2 {

struct Settings;

// Largest image a BMP may hold (the buffers' size).
inline constexpr int kMaxBmpWidth = kMaxFrameWidth;
inline constexpr int kMaxBmpHeight = kMaxFrameHeight;

// Reads a BMP file into image (pixels and header) as a 24-bit bottom-up
// image and, when settings is given, sets IF.cx and IF.cy to its size.
// Returns 1 on success, 0 on failure with one of the messages
// "Cannot read %s", "image size too big", "BMP broken header %s",
// "BMP unsupported %s". A file that ends inside its pixel data reports
// "BMP broken %s" and keeps the partial image (the rest is black), result 1.
// Rows are read without filler bytes, as WriteBmp24 writes them; a file that
// holds exactly the 4-byte padded rows of the standard layout is read as
// such, and a top-down file (negative height) is turned bottom-up.
int readBmp(const std::string& path, FrameImage* image, Settings* settings);
// The same on an open stream; name is used in the messages.
int readBmpStream(std::FILE* file, const std::string& name, FrameImage* image, Settings* settings);

// Writes width x height pixels of a 24-bit buffer (3 bytes each, rows
// bottom-up, no filler) as a BMP file: 14-byte file header, 40-byte
// information header, then the bytes exactly as in the buffer. The file is
// written whole or not at all. Returns 1 on success; 0 with "Cannot write %s"
// when the file cannot be created, or " cannot save image Please set correct
// X Y" when the size is not positive (or too large for the file header) or
// the pixels could not all be written (the old file is kept).
int WriteBmp24(const uint8_t* pixels, const std::string& path, int width, int height);

}  // namespace kv2
