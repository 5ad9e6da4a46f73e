/*
 * Checks BMP reading and writing: WriteBmp24 stores 24-bit pixels with rows unpadded, and readBmp
 * fills a FrameImage and, when given, the Settings size, turning 8-bit pictures grey and 32-bit
 * pixels into three bytes. Test files are built byte by byte through little-endian helpers, so
 * each header field a test needs can be set or changed on its own. Every failure is reported as a
 * message on the recording UI, which the tests compare in full; refused files must leave the image
 * header and the settings size as they were.
 */
#include "astro/calibration/bmp_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/storage/settings.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

// Little-endian write of the low 16 bits; the caller must already have sized the string past at +
// 1.
void put16(std::string* s, size_t at, uint32_t v) {
  (*s)[at] = static_cast<char>(v & 0xff);
  (*s)[at + 1] = static_cast<char>((v >> 8) & 0xff);
}
// Same for 32 bits, low byte first; the string must reach at + 3.
void put32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// A BMP file: headers for width x height at the given depth, `gap` bytes
// (a palette) before the pixel data, then the data as given.
std::string bmpFile(int width, int height, int bits, const std::string& data, size_t gap = 0) {
  // 54 bytes are the 14-byte file header plus the 40-byte information header; zero-filling leaves
  // every field not set below at zero, and the gap bytes stay zero too.
  std::string s(54 + gap, '\0');
  s[0] = 'B';
  s[1] = 'M';
  // Offset 2 holds the total size, 10 the start of the pixel data, 14 the information header size,
  // then width, height, planes and depth.
  put32(&s, 2, static_cast<uint32_t>(s.size() + data.size()));
  put32(&s, 10, static_cast<uint32_t>(54 + gap));
  put32(&s, 14, 40);
  put32(&s, 18, static_cast<uint32_t>(width));
  put32(&s, 22, static_cast<uint32_t>(height));
  put16(&s, 26, 1);
  // Only the low 16 bits of the depth are written, so 65535 fits exactly.
  put16(&s, 28, static_cast<uint32_t>(bits));
  return s + data;
}

std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Values wrap modulo 256 (3, 10, 17, ...), so neighbouring bytes differ and a shifted or reordered
// row shows up.
std::vector<uint8_t> ramp(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

// n must not exceed the pixel buffer's size.
std::vector<uint8_t> firstBytes(const FrameImage& image, size_t n) {
  return std::vector<uint8_t>(image.pixels.begin(), image.pixels.begin() + n);
}

TEST(BmpFile, WritesRowsWithoutFillerAndReadsThemBackUnchanged) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  const int w = 5, h = 3;  // 15-byte rows: not a multiple of 4
  const std::vector<uint8_t> pixels = ramp(w * h * 3);
  ASSERT_EQ(WriteBmp24(pixels.data(), dir.file("x.bmp"), w, h), 1);
  const std::string file = test::readFile(dir.file("x.bmp"));
  // 54 + 5 * 3 * 3 = 99 bytes; padding each row to 16 would give 102, so the writer adds no
  // filler.
  ASSERT_EQ(file.size(), 54u + w * h * 3);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(file.substr(54), bytesOf(pixels));
  const uint8_t* head = reinterpret_cast<const uint8_t*>(file.data());
  // Only the low two bytes of the size field are checked; 99 fits in them.
  EXPECT_EQ(head[2] | head[3] << 8, 54 + w * h * 3);  // file size
  EXPECT_EQ(head[10], 54);                            // pixel offset
  EXPECT_EQ(head[14], 40);                            // information header size
  EXPECT_EQ(head[18], w);
  EXPECT_EQ(head[22], h);
  EXPECT_EQ(head[26], 1);   // planes
  EXPECT_EQ(head[28], 24);  // bits

  FrameImage image;
  Settings settings;
  // A result of 1 is success; the reader also copies the width and height into settings.cx and
  // settings.cy.
  ASSERT_EQ(readBmp(dir.file("x.bmp"), &image, &settings), 1);
  EXPECT_EQ(image.header.biWidth, w);
  EXPECT_EQ(image.header.biHeight, h);
  EXPECT_EQ(image.header.biBitCount, 24);
  EXPECT_EQ(settings.cx, w);
  EXPECT_EQ(settings.cy, h);
  // The reader takes back the unpadded layout the writer made, byte for byte.
  EXPECT_EQ(firstBytes(image, pixels.size()), pixels);
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST(BmpFile, EightBitPicturesBecomeGreyIgnoringThePalette) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  const int w = 640, h = 480;
  std::string data(w * h, '\0');
  // The values repeat every 251 bytes, which does not divide the 640-byte row, so a misplaced row
  // changes the expected value.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  // A gap of 1024 bytes holds 256 all-zero four-byte palette entries; grey values equal to the
  // stored indices prove the palette is not applied.
  test::writeFile(dir.file("g.bmp"), bmpFile(w, h, 8, data, 1024));
  FrameImage image;
  Settings settings;
  ASSERT_EQ(readBmp(dir.file("g.bmp"), &image, &settings), 1);
  EXPECT_EQ(settings.cx, w);
  EXPECT_EQ(settings.cy, h);
  // After the grey conversion the header reports 24 bits.
  EXPECT_EQ(image.header.biBitCount, 24);
  // Samples the first two pixels, column 17 of row 240 and the last pixel.
  for (size_t i : {size_t{0}, size_t{1}, size_t{640 * 240 + 17}, size_t{w * h - 1}}) {
    const uint8_t v = static_cast<uint8_t>(i % 251);
    EXPECT_EQ(image.pixels[3 * i], v);
    EXPECT_EQ(image.pixels[3 * i + 1], v);
    EXPECT_EQ(image.pixels[3 * i + 2], v);
  }
}

TEST(BmpFile, ThirtyTwoBitPixelsKeepTheirFirstThreeBytes) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  const std::string data = "\x01\x02\x03\xff\x04\x05\x06\xff";
  test::writeFile(dir.file("c.bmp"), bmpFile(2, 1, 32, data));
  FrameImage image;
  // Settings may be null; only the image is filled then.
  ASSERT_EQ(readBmp(dir.file("c.bmp"), &image, nullptr), 1);
  EXPECT_EQ(firstBytes(image, 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(BmpFile, ReadsStandardPaddedRowsAndTopDownFiles) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  // 2 x 2 at 24 bits: 6 data bytes per row padded to 8 in the standard layout.
  const std::string padded = std::string("\x01\x02\x03\x04\x05\x06\0\0", 8) +
                             std::string("\x07\x08\x09\x0a\x0b\x0c\0\0", 8);
  test::writeFile(dir.file("p.bmp"), bmpFile(2, 2, 24, padded));
  FrameImage image;
  ASSERT_EQ(readBmp(dir.file("p.bmp"), &image, nullptr), 1);
  // The two filler bytes at the end of each row are skipped, so the 12 data bytes come out
  // contiguous.
  EXPECT_EQ(firstBytes(image, 12), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

  // A negative height stores the top row first; the buffer is bottom-up.
  std::string topDown = bmpFile(1, 2, 24, std::string("\x0a\x0b\x0c\x01\x02\x03", 6));
  // -2 written as a 32-bit two's complement value marks the file as top-down.
  put32(&topDown, 22, static_cast<uint32_t>(-2));
  test::writeFile(dir.file("t.bmp"), topDown);
  ASSERT_EQ(readBmp(dir.file("t.bmp"), &image, nullptr), 1);
  EXPECT_EQ(image.header.biHeight, 2);
  // The file's first row (10, 11, 12) ends up last in the bottom-up buffer, and the header height
  // comes out positive.
  EXPECT_EQ(firstBytes(image, 6), (std::vector<uint8_t>{1, 2, 3, 10, 11, 12}));
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST(BmpFile, ShortPixelDataKeepsThePartialImageAndBlanksTheRest) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  // 2 x 2 at 24 bits needs 12 bytes; 8 arrive.
  test::writeFile(dir.file("s.bmp"), bmpFile(2, 2, 24, "\x01\x02\x03\x04\x05\x06\x07\x08"));
  FrameImage image;
  // Prefilling with 0xEE shows the missing bytes are zeroed, not left from before.
  image.pixels.assign(12, 0xEE);  // what an earlier image left
  ASSERT_EQ(readBmp(dir.file("s.bmp"), &image, nullptr), 1);
  EXPECT_EQ(firstBytes(image, 12), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
  // A short file is still read (result 1) but reported as broken, with its path.
  EXPECT_EQ(ui.ui.messages, (std::vector<std::string>{"BMP broken " + dir.file("s.bmp")}));
}

struct Refusal {
  const char* name;
  std::string bytes;    // empty: no file at all
  const char* message;  // after the path when it ends in a blank
};

class BmpRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(BmpRefusal, IsReportedAndLeavesImageAndSizeAlone) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  const std::string path = dir.file("r.bmp");
  // An empty byte string writes no file, giving the missing-file case.
  if (!GetParam().bytes.empty()) test::writeFile(path, GetParam().bytes);
  FrameImage image;
  // Width 7 and the default settings width of 640 are checked afterwards to prove a refusal
  // changes neither.
  image.header.biWidth = 7;
  Settings settings;
  EXPECT_EQ(readBmp(path, &image, &settings), 0);
  std::string expected = GetParam().message;
  // A message ending in a blank gets the path added, e.g. "Cannot read " plus the file path.
  if (expected.back() == ' ') expected += path;
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{expected});
  EXPECT_EQ(image.header.biWidth, 7);
  EXPECT_EQ(settings.cx, 640);
}

// Each case's name becomes the test name; the cases cover an absent file, oversize dimensions,
// unsupported depths, a 4-byte header, zero width and a wrong signature.
INSTANTIATE_TEST_SUITE_P(
    Files, BmpRefusal,
    testing::Values(Refusal{"missing", "", "Cannot read "},
                    Refusal{"too_wide", bmpFile(8193, 1, 24, ""), "image size too big"},
                    Refusal{"too_high", bmpFile(1, 4321, 24, ""), "image size too big"},
                    Refusal{"sixteen_bits", bmpFile(2, 2, 16, std::string(8, 'x')),
                            "BMP unsupported "},
                    Refusal{"huge_depth", bmpFile(2, 2, 65535, ""), "BMP unsupported "},
                    Refusal{"short_header", std::string("BM\x10\0", 4), "BMP broken header "},
                    Refusal{"zero_width", bmpFile(0, 2, 24, ""), "BMP broken header "},
                    Refusal{"not_bmp", "GIF89a" + std::string(60, '\0'), "BMP broken header "}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(BmpFile, AFailedWriteReportsAndKeepsNothing) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  const std::vector<uint8_t> pixels(12, 1);
  // The directory does not exist, so opening fails and the message names the path.
  EXPECT_EQ(WriteBmp24(pixels.data(), dir.file("no/such/dir.bmp"), 2, 2), 0);
  EXPECT_EQ(ui.ui.messages,
            std::vector<std::string>{"Cannot write " + dir.file("no/such/dir.bmp")});
  // A zero width is refused before any file is opened, so nothing is left on disk.
  EXPECT_EQ(WriteBmp24(pixels.data(), dir.file("zero.bmp"), 0, 2), 0);
  EXPECT_EQ(ui.ui.messages.back(), " cannot save image Please set correct X Y");
  EXPECT_FALSE(std::filesystem::exists(dir.file("zero.bmp")));
}

}  // namespace
}  // namespace kv2
