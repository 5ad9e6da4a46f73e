/*
 * Tests reading JPEG pictures into bottom-up 24-bit frames and writing them back. makeJpeg builds
 * a picture that is red in the top half and dark blue in the bottom half, and encodes it with
 * TurboJPEG at quality 95 without chroma subsampling. bgr reads one pixel's three bytes, and
 * expectNear allows 8 levels of JPEG loss per byte. The tests check row order and the size copied
 * into Settings, a write-then-read round trip, and that each kind of failure reports its message
 * while leaving the image and settings as they were.
 */
#include "astro/calibration/picture_file.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/storage/settings.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

// A w x h JPEG, rows top-down: the top half red, the bottom half dark blue.
std::string makeJpeg(int w, int h) {
  // The pixels are RGB in top-down rows, so row 0 is the top of the picture.
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * w + x)];
      if (y < h / 2) {
        p[0] = 240, p[1] = 10, p[2] = 10;
      } else {
        p[0] = 10, p[1] = 10, p[2] = 120;
      }
    }
  tjhandle handle = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // The pitch is w * 3 bytes per row and the format is TJPF_RGB, to match the buffer above.
  const int rc =
      tjCompress2(handle, rgb.data(), w, w * 3, h, TJPF_RGB, &jpeg, &size, TJSAMP_444, 95, 0);
  tjDestroy(handle);
  EXPECT_EQ(rc, 0);
  // The bytes are copied into the string before tjFree releases TurboJPEG's buffer.
  std::string out(reinterpret_cast<const char*>(jpeg), size);
  tjFree(jpeg);
  return out;
}

// Blue, green, red of pixel (x, y) of a bottom-up buffer.
std::vector<int> bgr(const FrameImage& image, int x, int y) {
  // Rows are counted from the bottom and the width comes from the header, so y = 0 is the last row
  // of the picture.
  const size_t at = 3 * (static_cast<size_t>(y) * image.header.biWidth + x);
  return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

void expectNear(const std::vector<int>& got, const std::vector<int>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 8) << "byte " << i;
}

// In the bottom-up buffer, the red top row of the 32-row JPEG appears at y = 31 and the blue
// bottom rows at y = 0.
TEST(PictureFile, JpegTopRowBecomesTheLastRowOfTheBottomUpBuffer) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  test::writeFile(dir.file("s.jpg"), makeJpeg(48, 32));
  FrameImage image;
  Settings settings;
  ASSERT_EQ(readPicture(dir.file("s.jpg"), &image, &settings), 1);
  EXPECT_EQ(settings.cx, 48);
  EXPECT_EQ(settings.cy, 32);
  EXPECT_EQ(image.header.biWidth, 48);
  EXPECT_EQ(image.header.biHeight, 32);
  EXPECT_EQ(image.header.biBitCount, 24);
  expectNear(bgr(image, 3, 31), {10, 10, 240});  // top of the picture: red
  expectNear(bgr(image, 40, 0), {120, 10, 10});  // bottom: blue
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST(PictureFile, WrittenJpegReadsBackWithItsSizeAndColours) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  FrameImage source;
  ASSERT_EQ(readPictureBytes(reinterpret_cast<const uint8_t*>(makeJpeg(16, 16).data()),
                             makeJpeg(16, 16).size(), "mem", &source, nullptr),
            1);
  // Rows 15 and 0 are compared, so a flip of row order on write or read would swap red-free and
  // blue content and fail.
  ASSERT_EQ(writeJpeg24(source.pixels.data(), dir.file("o.jpg"), 16, 16, 95), 1);
  FrameImage back;
  ASSERT_EQ(readPicture(dir.file("o.jpg"), &back, nullptr), 1);
  expectNear(bgr(back, 8, 15), bgr(source, 8, 15));
  expectNear(bgr(back, 8, 0), bgr(source, 8, 0));
}

TEST(PictureFile, OtherFormatsAndBrokenFilesChangeNothing) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  const std::string jpeg = makeJpeg(16, 16);
  // These four inputs cover a PNG signature, a JPEG cut to 20 bytes, a missing file and a JPEG
  // 8193 pixels wide; each read returns 0 with its own message.
  test::writeFile(dir.file("p.png"), "\x89PNG\r\n\x1a\n" + std::string(40, '\0'));
  test::writeFile(dir.file("b.jpg"), jpeg.substr(0, 20));
  test::writeFile(dir.file("w.jpg"), makeJpeg(8193, 8));
  FrameImage image;
  // The image is filled beforehand so that any partial write by a failed read would show.
  image.pixels.assign(9, 5);
  image.header.biWidth = 3;
  Settings settings;
  EXPECT_EQ(readPicture(dir.file("p.png"), &image, &settings), 0);
  EXPECT_EQ(readPicture(dir.file("b.jpg"), &image, &settings), 0);
  EXPECT_EQ(readPicture(dir.file("none.jpg"), &image, &settings), 0);
  EXPECT_EQ(readPicture(dir.file("w.jpg"), &image, &settings), 0);
  EXPECT_EQ(ui.ui.messages,
            (std::vector<std::string>{
                "Not a JPEG picture " + dir.file("p.png"), "JPEG broken " + dir.file("b.jpg"),
                "Cannot read " + dir.file("none.jpg"), "image size too big"}));
  EXPECT_EQ(image.pixels, std::vector<uint8_t>(9, 5));
  EXPECT_EQ(image.header.biWidth, 3);
  // cx keeps its default of 640, so failed reads do not copy any size into the settings.
  EXPECT_EQ(settings.cx, 640);
}

}  // namespace
}  // namespace kv2
