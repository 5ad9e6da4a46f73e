// Picture files other than BMP: JPEG still images are read into the 24-bit
// bottom-up buffers, and pictures can be saved as JPEG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "astro/calibration/calibration_layer_state.h"

namespace kv2 {

struct Settings;

// Reads a JPEG picture into image (pixels and header: width, height, 24
// bits) with its top row becoming the last row of the bottom-up buffer, and,
// when settings is given, sets IF.cx and IF.cy. Returns 1 on success. On
// failure nothing changes and the reason is shown: "Cannot read %s",
// "Not a JPEG picture %s" (other formats are not read), "image size too big",
// "JPEG broken %s".
int readPicture(const std::string& path, FrameImage* image, Settings* settings);
// The same on bytes in memory; name is used in the messages.
int readPictureBytes(const uint8_t* data, size_t size, const std::string& name, FrameImage* image,
                     Settings* settings);

// Writes a 24-bit bottom-up buffer as a JPEG file of the given quality
// (1..100), whole or not at all. Returns 1 on success, 0 with
// "Cannot write %s" otherwise.
int writeJpeg24(const uint8_t* pixels, const std::string& path, int width, int height, int quality);

}  // namespace kv2
