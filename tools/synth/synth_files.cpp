/*
 * Writes generator output files in one piece and builds 24-bit BMP images. writeWholeFile writes
 * to a ".part" file beside the target and renames it over the target only when both writing and
 * closing succeeded; otherwise it deletes the part file. encodeBmp24 lays out the header with the
 * little-endian put16 and put32 helpers and appends the pixel buffer unchanged.
 */
#include "tools/synth/synth_files.h"

#include <cstdio>
#include <filesystem>

namespace kv2::synth {

bool writeWholeFile(const std::string& path, const std::string& bytes) {
  std::string part = path + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs before the result is checked, so the handle is closed on either outcome. A failing
  // close also counts as a failure.
  ok = (std::fclose(f) == 0) && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(part, path, ec);
  if (!ok || ec) {
    std::filesystem::remove(part, ec);
    return false;
  }
  return true;
}

namespace {
void put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>((v >> 8) & 0xff));
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xffff);
  put16(s, v >> 16);
}
}  // namespace

std::string encodeBmp24(const uint8_t* pixels, int width, int height) {
  // Each row is exactly width * 3 bytes: 640 x 480 gives 921600 pixel bytes and a file of 921654
  // bytes.
  uint32_t dataSize = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 3u;
  std::string s;
  s.reserve(54 + dataSize);
  s += "BM";
  put32(s, dataSize + 54);
  put16(s, 0);
  put16(s, 0);
  put32(s, 54);
  // 40 is the size of the info header. It follows the 14-byte file header, and together they make
  // the 54 bytes at which the pixels start.
  put32(s, 40);
  put32(s, static_cast<uint32_t>(width));
  put32(s, static_cast<uint32_t>(height));
  put16(s, 1);
  put16(s, 24);
  // Compression, image size, both resolutions and both palette counts are zero: uncompressed, with
  // no palette.
  for (int i = 0; i < 6; ++i) put32(s, 0);
  s.append(reinterpret_cast<const char*>(pixels), dataSize);
  return s;
}

}  // namespace kv2::synth
