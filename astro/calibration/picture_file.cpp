/*
 * Reads JPEG stills into the 24-bit bottom-up frame buffers and writes such buffers back as JPEG,
 * through the TurboJPEG API of libjpeg-turbo. readPicture loads the whole file into memory and
 * hands it to readPictureBytes, which checks the signature and size before decoding. writeJpeg24
 * compresses the buffer and writes it through WholeFileWriter. Each failure path shows a message
 * and returns 0 with the image untouched, because the image is written only after every check
 * passes.
 */
#include "astro/calibration/picture_file.h"

#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "astro/calibration/bmp_file.h"
#include "core/storage/messages.h"
#include "core/storage/settings.h"
#include "core/storage/whole_file_writer.h"

namespace kv2 {

namespace {

// A JPEG of the largest image stays far below this; anything larger is not
// a picture the buffers could take.
constexpr long kMaxPictureFileBytes = 256L * 1024 * 1024;

// Owns a TurboJPEG handle and destroys it on scope exit, so each early return releases it; copying
// is deleted so the handle is destroyed once.
class TjHandle {
 public:
  explicit TjHandle(tjhandle handle) : handle_(handle) {}
  ~TjHandle() {
    if (handle_) tjDestroy(handle_);
  }
  TjHandle(const TjHandle&) = delete;
  TjHandle& operator=(const TjHandle&) = delete;
  tjhandle get() const { return handle_; }

 private:
  tjhandle handle_;
};

}  // namespace

int readPictureBytes(const uint8_t* data, size_t size, const std::string& name, FrameImage* image,
                     Settings* settings) {
  // The first three bytes must be the JPEG start-of-image marker followed by the 0xFF of the next
  // marker; anything else is refused before a decoder is created.
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) {
    ShowMessage("Not a JPEG picture %s", name.c_str());
    return 0;
  }
  TjHandle handle(tjInitDecompress());
  if (!handle.get()) {
    ShowMessage("JPEG broken %s", name.c_str());
    return 0;
  }
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height,
                          &subsampling, &colorspace) != 0 ||
      width <= 0 || height <= 0) {
    ShowMessage("JPEG broken %s", name.c_str());
    return 0;
  }
  // Checked against the BMP limits before the width·height·3 allocation, which keeps that product
  // bounded.
  if (width > kMaxBmpWidth || height > kMaxBmpHeight) {
    ShowMessage("image size too big");
    return 0;
  }
  const size_t need = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  std::vector<uint8_t> decoded(need);
  // Only a fatal error rejects the picture; warnings from a damaged but decodable stream are
  // accepted. TJFLAG_BOTTOMUP puts the top row last, as the bottom-up buffers expect.
  if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), decoded.data(), width,
                    width * 3, height, TJPF_BGR, TJFLAG_BOTTOMUP) != 0 &&
      tjGetErrorCode(handle.get()) == TJERR_FATAL) {
    ShowMessage("JPEG broken %s", name.c_str());
    return 0;
  }
  image->pixels.resize(need);  // exactly this picture's size, never a larger one's
  std::memcpy(image->pixels.data(), decoded.data(), need);
  BitmapInfoHeader header;
  header.biWidth = width;
  header.biHeight = height;
  image->header = header;
  if (settings) {
    settings->cx = width;
    settings->cy = height;
  }
  return 1;
}

int readPicture(const std::string& path, FrameImage* image, Settings* settings) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    ShowMessage("Cannot read %s", path.c_str());
    return 0;
  }
  std::vector<uint8_t> bytes;
  long size = -1;
  // A failed seek or ftell leaves size at -1 and the file is refused, as is any file above the
  // byte cap.
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  if (size < 0 || size > kMaxPictureFileBytes || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    ShowMessage("Cannot read %s", path.c_str());
    return 0;
  }
  bytes.resize(static_cast<size_t>(size));
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  // A short read shrinks the buffer to what was read; the decoder then sees only those bytes.
  bytes.resize(got);
  return readPictureBytes(bytes.data(), bytes.size(), path, image, settings);
}

int writeJpeg24(const uint8_t* pixels, const std::string& path, int width, int height,
                int quality) {
  if (!pixels || width <= 0 || height <= 0) {
    ShowMessage("Cannot write %s", path.c_str());
    return 0;
  }
  TjHandle handle(tjInitCompress());
  unsigned char* jpeg = nullptr;
  unsigned long jpegSize = 0;
  // Quality is clamped to 1..100 before compression, and any output buffer already allocated is
  // freed on the failure path.
  if (!handle.get() || tjCompress2(handle.get(), pixels, width, width * 3, height, TJPF_BGR, &jpeg,
                                   &jpegSize, TJSAMP_420,
                                   quality < 1     ? 1
                                   : quality > 100 ? 100
                                                   : quality,
                                   TJFLAG_BOTTOMUP) != 0) {
    if (jpeg) tjFree(jpeg);
    ShowMessage("Cannot write %s", path.c_str());
    return 0;
  }
  WholeFileWriter writer;
  // The writer is committed only after all jpegSize bytes are written; a failed open or short
  // write skips the commit.
  const bool ok = writer.open(path) && std::fwrite(jpeg, 1, jpegSize, writer.file()) == jpegSize &&
                  writer.commit();
  tjFree(jpeg);
  if (!ok) {
    ShowMessage("Cannot write %s", path.c_str());
    return 0;
  }
  return 1;
}

}  // namespace kv2
