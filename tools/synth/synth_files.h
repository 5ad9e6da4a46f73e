// File output of the generator. Every file is written to a temporary name
// beside its target and renamed into place when complete, so a clip
// directory never holds a half-written file under a clip name.
#pragma once

#include <cstdint>
#include <string>

namespace kv2::synth {

// Writes bytes to path (whole or not at all); false on failure.
bool writeWholeFile(const std::string& path, const std::string& bytes);

// 24-bit BMP: 54-byte header, rows bottom-up as in the buffer, blue-green-red,
// no filler bytes at row ends (the layout the system reads and writes).
std::string encodeBmp24(const uint8_t* pixels, int width, int height);

}  // namespace kv2::synth
