/*
 * Reads and writes uncompressed BMP images. readBmpStream parses the 54 header bytes, accepts 8-,
 * 24- and 32-bit pixels, and converts every row into 3 bytes per pixel in FrameImage, keeping the
 * bottom-up row order of the format. Short or broken data is zero-filled and reported through
 * ShowMessage rather than rejected. readBmp opens a path and passes the stream on. WriteBmp24
 * writes a 24-bit bottom-up file through WholeFileWriter and commits it only when every byte was
 * written.
 */
#include "astro/calibration/bmp_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/storage/messages.h"
#include "core/storage/settings.h"
#include "core/storage/whole_file_writer.h"

namespace kv2 {

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kHeadersSize = kFileHeaderSize + kInfoHeaderSize;
// These are the compression codes BI_RGB and BI_BITFIELDS of the BMP info header.
constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;

// Every BMP header field is stored little-endian.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Skips count bytes; false when the stream ends first.
bool skipBytes(std::FILE* file, long count) {
  // The offset check in readBmpStream keeps count at zero or above; zero is the usual case, where
  // the pixels follow the headers directly.
  if (count <= 0) return true;
  if (std::fseek(file, count, SEEK_CUR) == 0) {
    // fseek past the end succeeds; the data read afterwards comes up short.
    return true;
  }
  // When seeking fails, for example on a pipe, the bytes are read and dropped in 4096-byte pieces.
  char scrap[4096];
  while (count > 0) {
    const size_t want = static_cast<size_t>(std::min<long>(count, sizeof scrap));
    if (std::fread(scrap, 1, want, file) != want) return false;
    count -= static_cast<long>(want);
  }
  return true;
}

// Bytes left in the stream from the current position, or -1 when unknown.
long bytesLeft(std::FILE* file) {
  // Returns -1 for a stream that cannot seek; otherwise the file position is restored before
  // returning.
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(file);
  if (std::fseek(file, here, SEEK_SET) != 0) return -1;
  return end < here ? 0 : end - here;
}

// One file row of depth bits to 3 bytes per pixel.
void convertRow(const uint8_t* in, int width, int bits, uint8_t* out) {
  switch (bits) {
    case 8:
      // An 8-bit value is copied into all three channels.
      for (int x = 0; x < width; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
      break;
    case 24:
      std::memcpy(out, in, static_cast<size_t>(width) * 3);
      break;
    case 32:
      // A 32-bit pixel keeps its first three bytes and drops the fourth.
      for (int x = 0; x < width; ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
      break;
  }
}

}  // namespace

int readBmpStream(std::FILE* file, const std::string& name, FrameImage* image, Settings* settings) {
  uint8_t head[kHeadersSize];
  // Both headers are read in one go; a shorter stream or a missing "BM" signature fails.
  if (std::fread(head, 1, kHeadersSize, file) != kHeadersSize || head[0] != 'B' || head[1] != 'M') {
    ShowMessage("BMP broken header %s", name.c_str());
    return 0;
  }
  // Offsets 10, 18, 22, 28 and 30 are the standard headers' pixel-data offset, width, height, bit
  // count and compression.
  const uint32_t offset = le32(head + 10);
  const int32_t width = static_cast<int32_t>(le32(head + 18));
  const int32_t signedHeight = static_cast<int32_t>(le32(head + 22));
  const int bits = le16(head + 28);
  const uint32_t compression = le32(head + 30);
  // INT32_MIN is refused because its negation would overflow int32_t.
  if (offset < kHeadersSize || width <= 0 || signedHeight == 0 || signedHeight == INT32_MIN) {
    ShowMessage("BMP broken header %s", name.c_str());
    return 0;
  }
  // A negative height marks rows that are stored top row first.
  const bool topDown = signedHeight < 0;
  const int height = topDown ? -signedHeight : signedHeight;
  if (width > kMaxBmpWidth || height > kMaxBmpHeight) {
    ShowMessage("image size too big");
    return 0;
  }
  // BITFIELDS passes only with 32 bits; convertRow takes the first three bytes of each pixel
  // either way.
  if ((bits != 8 && bits != 24 && bits != 32) ||
      (compression != kRgb && !(compression == kBitFields && bits == 32))) {
    ShowMessage("BMP unsupported %s", name.c_str());
    return 0;
  }
  // A failed skip is reported, but reading goes on; the rows then come up short and are
  // zero-filled.
  if (!skipBytes(file, static_cast<long>(offset) - kHeadersSize)) {
    ShowMessage("BMP broken %s", name.c_str());
  }

  // For example, a width of 101 at 24 bits gives rowBytes 303 and paddedRow 304.
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bits / 8);
  const size_t paddedRow = (rowBytes + 3) & ~static_cast<size_t>(3);
  size_t stride = rowBytes;
  // Padding is assumed only when enough bytes remain for every padded row. A 101x10 image at 24
  // bits needs 3040 bytes left for stride 304; with fewer, or an unknown length, the stride stays
  // 303.
  if (paddedRow != rowBytes) {
    const long left = bytesLeft(file);
    if (left >= 0 && static_cast<size_t>(left) >= paddedRow * static_cast<size_t>(height))
      stride = paddedRow;
  }

  const size_t outRow = static_cast<size_t>(width) * 3;
  const size_t need = outRow * static_cast<size_t>(height);
  // Exactly the picture's size: a larger picture read before must not leave
  // its size behind (shrinking keeps the capacity, so nothing is allocated).
  image->pixels.resize(need);
  std::vector<uint8_t> row(stride);
  bool broken = false;
  for (int i = 0; i < height; ++i) {
    // File row i goes to image row i in a bottom-up file and to row height-1-i in a top-down file,
    // so the image always stays bottom-up.
    const int y = topDown ? height - 1 - i : i;
    uint8_t* out = image->pixels.data() + outRow * static_cast<size_t>(y);
    // After the first short read, no further reads are tried.
    const size_t got = broken ? 0 : std::fread(row.data(), 1, stride, file);
    if (got < stride) broken = true;
    // A partly read row is zero-filled past its data; when nothing was read, the output row is
    // cleared directly. A row missing only its padding converts normally but still marks the file
    // as broken.
    if (got < rowBytes) {
      std::memset(row.data() + got, 0, rowBytes - got);
      if (got == 0) {
        std::memset(out, 0, outRow);
        continue;
      }
    }
    convertRow(row.data(), width, bits, out);
  }
  if (broken) ShowMessage("BMP broken %s", name.c_str());

  // Only the size and the resolution at offsets 38 and 42 are kept, and the height is stored
  // positive whatever the file's orientation.
  BitmapInfoHeader header;
  header.biWidth = width;
  header.biHeight = height;
  header.biXPelsPerMeter = static_cast<int32_t>(le32(head + 38));
  header.biYPelsPerMeter = static_cast<int32_t>(le32(head + 42));
  image->header = header;
  // settings may be null; when it is given, its cx and cy receive the image size.
  if (settings) {
    settings->cx = width;
    settings->cy = height;
  }
  return 1;
}

int readBmp(const std::string& path, FrameImage* image, Settings* settings) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    ShowMessage("Cannot read %s", path.c_str());
    return 0;
  }
  // The stream is closed whatever readBmpStream returns.
  const int result = readBmpStream(file, path, image, settings);
  std::fclose(file);
  return result;
}

int WriteBmp24(const uint8_t* pixels, const std::string& path, int width, int height) {
  // The file header holds the file size in 32 bits.
  const uint64_t bytes = static_cast<uint64_t>(width > 0 ? width : 0) *
                         static_cast<uint64_t>(height > 0 ? height : 0) * 3u;
  if (!pixels || width <= 0 || height <= 0 || bytes + kHeadersSize > UINT32_MAX) {
    ShowMessage(" cannot save image Please set correct X Y");
    return 0;
  }
  WholeFileWriter writer;
  if (!writer.open(path)) {
    ShowMessage("Cannot write %s", path.c_str());
    return 0;
  }
  // Rows go out back to back at width*3 bytes each without padding, so pixels must hold exactly
  // that many bytes per row.
  const uint32_t imageBytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 3u;
  // The zero-initialisation leaves compression (BI_RGB), image size and resolution at 0.
  uint8_t head[kHeadersSize] = {};
  head[0] = 'B';
  head[1] = 'M';
  put32(head + 2, imageBytes + kHeadersSize);
  put32(head + 10, kHeadersSize);
  put32(head + 14, kInfoHeaderSize);
  put32(head + 18, static_cast<uint32_t>(width));
  // The positive height means pixels must be given bottom row first.
  put32(head + 22, static_cast<uint32_t>(height));
  put16(head + 26, 1);
  put16(head + 28, 24);
  const bool written = std::fwrite(head, 1, kHeadersSize, writer.file()) == kHeadersSize &&
                       std::fwrite(pixels, 1, imageBytes, writer.file()) == imageBytes;
  // A failed write and a failed commit both end in discard() and the same message that bad
  // dimensions give.
  if (!written || !writer.commit()) {
    writer.discard();
    ShowMessage(" cannot save image Please set correct X Y");
    return 0;
  }
  return 1;
}

}  // namespace kv2
