// Writing a map's shown picture by the first letter of the file's extension:
// BMP (24-bit) or JPEG.
#pragma once

#include <string>

#include "core/storage/frame_image.h"

namespace kv2 {

// 1 when written; 0 for another extension or a failed write (reported).
int writeMapPicture(const FrameImage& image, const std::string& path);

// The save dialog ("Save Image", proposed name in the output directory),
// then the picture written. 1 when written.
int saveMapPicture(const FrameImage& image, const std::string& proposedName);

}  // namespace kv2
