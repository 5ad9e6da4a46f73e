/*
 * These tests cover four things: parsing a run-length-coded ground class map, loading it from a
 * file, the gnomonic projection between longitude/latitude and map pixels, and looking up the
 * class under a ground point. Fixtures are built in memory: header() writes the text header, run()
 * encodes one run, and parse() hands the bytes to parseGroundMap under the name "fixture", which
 * is the name that shows up in error messages. Each failing case checks two things: the map is
 * left empty (s is 0 and cls is empty), and the recording UI got exactly the expected message, or
 * none at all.
 */
#include "astro/ground_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

// The header is "Pellorin" plus eight integers, each 8 wide and separated by commas, which makes 8
// + 64 + 7 = 79 characters; the NUL added below brings it to 80 bytes. The tests expect lng and
// lat divided by 10000, so 1365000 reads as 136.5, and f read as halfWidthDeg, so 80000 gives 8.0.
std::string header(int cx, int cy, int lng, int lat, int f) {
  char text[128];
  std::snprintf(text, sizeof text, "Pellorin%8d,%8d,%8d,%8d,%8d,%8d,%8d,%8d", cx, cy, lng, lat, f,
                0, 0, 0);
  // The trailing NUL is part of what parses as a header; dropping the first byte or filling the
  // number fields with letters makes the header broken.
  return std::string(text) + '\0';
}

// One run of class v and length n (1..2048) in the file's code.
std::string run(int v, int n) {
  std::string out;
  if (n <= 8) {
    // The short form is one byte: the class goes in the high nibble, bit 3 is clear and the low
    // three bits hold n - 1. For example, run(15, 8) gives 0xF7.
    out += static_cast<char>((v << 4) | (n - 1));
  } else {
    // The long form sets bit 3 and puts the high three bits of n - 1 in the first byte, with the
    // low eight bits in a second byte. For example, n = 1809 gives n - 1 = 0x710, so the bytes are
    // 0x2F and 0x10.
    out += static_cast<char>((v << 4) | 8 | ((n - 1) >> 8));
    out += static_cast<char>((n - 1) & 0xff);
  }
  return out;
}

bool parse(const std::string& bytes, GroundMap* map) {
  return parseGroundMap(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "fixture",
                        map);
}

TEST(GroundMap, ReadsRunsFromTheNorthernEdge) {
  test::ScopedRecordingUi ui;
  // 2000 x 2: row 0 is 1809 pixels of class 2 (run byte 0x2F 0x10) then 191 of
  // class 0; row 1 alternates short runs.
  std::string file = header(2000, 2, 1365000, 345000, 80000);
  file += "\x2F\x10";
  file += run(0, 191);
  // Even i gives class 15 and odd i gives class 5, so row 1 starts at index 2000 with 15 and its
  // second run starts at index 2008 with 5.
  for (int i = 0; i < 250; ++i) file += run(i % 2 ? 5 : 15, 8);
  GroundMap map;
  ASSERT_TRUE(parse(file, &map));
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_EQ(map.cx, 2000);
  EXPECT_EQ(map.cy, 2);
  EXPECT_DOUBLE_EQ(map.lng0, 136.5);
  EXPECT_DOUBLE_EQ(map.lat0, 34.5);
  EXPECT_DOUBLE_EQ(map.halfWidthDeg, 8.0);
  // s is half the map width divided by tan(halfWidthDeg): here 1000 / tan(8 degrees).
  EXPECT_NEAR(map.s, 1000 / std::tan(8.0 * M_PI / 180), 1e-9);
  EXPECT_EQ(map.cls[0], 2);
  EXPECT_EQ(map.cls[1808], 2);
  EXPECT_EQ(map.cls[1809], 0);
  EXPECT_EQ(map.cls[2000], 15);
  EXPECT_EQ(map.cls[2008], 5);
}

TEST(GroundMap, BrokenFilesLeaveNoMap) {
  const std::string good = header(4, 1, 0, 0, 10000) + run(1, 4);
  struct Case {
    std::string bytes;
    const char* message;  // nullptr: fails silently
  } cases[] = {
      {header(4, 1, 0, 0, 10000).substr(1) + run(1, 4), "GroundMap Broken header fixture"},
      {"Pellorin" + std::string(71, 'x') + '\0' + run(1, 4), "GroundMap Broken header fixture"},
      {std::string(100, 'P'), "GroundMap Broken header fixture"},
      {header(8193, 1, 0, 0, 10000) + run(1, 4), "GroundMap Broken CX,CY fixture"},
      {header(4, 4321, 0, 0, 10000) + run(1, 4), "GroundMap Broken CX,CY fixture"},
      {header(-4, 1, 0, 0, 10000) + run(1, 4), "GroundMap Broken CX,CY fixture"},
      {header(4, 1, 0, 0, 0) + run(1, 4), "GroundMap Broken header fixture"},
      {header(4, 1, 0, 0, 10000) + run(1, 5), nullptr},              // run overshoots the row
      {header(4, 2, 0, 0, 10000) + run(1, 4) + run(1, 3), nullptr},  // data ends early
      {header(4, 1, 0, 0, 10000) + "\x1A", nullptr},                 // two-byte run cut off
      {header(8000, 1, 0, 0, 10000) + std::string(7201, '\x10'), nullptr},  // row code too long
  };
  for (const auto& c : cases) {
    test::ScopedRecordingUi ui;
    GroundMap map;
    // Each case first parses the good file, so a failing parse has to clear a map that was already
    // filled.
    ASSERT_TRUE(parse(good, &map));
    // The size streamed here identifies which case failed.
    EXPECT_FALSE(parse(c.bytes, &map)) << c.bytes.size();
    EXPECT_EQ(map.s, 0.0);
    EXPECT_TRUE(map.cls.empty());
    if (c.message) {
      ASSERT_EQ(ui.ui.messages.size(), 1u);
      EXPECT_EQ(ui.ui.messages[0], c.message);
    } else {
      EXPECT_TRUE(ui.ui.messages.empty());
    }
  }
  // A 78-character header is broken; the 79-character one above reads.
  EXPECT_EQ(header(4, 1, 0, 0, 10000).size(), 80u);
}

TEST(GroundMap, FileReaderAndMissingFile) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  test::writeFile(dir.file("m.DAT"), header(3, 1, 0, 0, 10000) + run(7, 3));
  GroundMap map;
  ASSERT_TRUE(loadGroundMap(dir.file("m.DAT"), &map));
  EXPECT_EQ(map.cls[2], 7);
  // A missing file also clears the map that was loaded just before, and it reports the path it
  // could not open.
  EXPECT_FALSE(loadGroundMap(dir.file("none.DAT"), &map));
  EXPECT_EQ(map.s, 0.0);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "Cannot Open GroundMap " + dir.file("none.DAT"));
}

TEST(GroundMap, GnomonicProjectionRoundTripAndFarSide) {
  GroundMap map;
  map.cx = 4000;
  map.cy = 3000;
  map.lng0 = 136.0;
  map.lat0 = 34.0;
  map.s = 2000 / std::tan(16.0 * M_PI / 180);
  double x, y;
  // The map centre lands exactly on pixel (cx/2, cy/2); moving 6 degrees north makes y smaller.
  ASSERT_EQ(projectGround(map, 136.0, 34.0, &x, &y), 1);
  EXPECT_EQ(x, 2000);
  EXPECT_EQ(y, 1500);
  ASSERT_EQ(projectGround(map, 136.0, 40.0, &x, &y), 1);
  EXPECT_NEAR(x, 2000, 1e-9);
  EXPECT_NEAR(y, 1500 - map.s * std::tan(6.0 * M_PI / 180), 1e-6);  // north is up
  for (double lng : {125.0, 136.0, 139.7, 150.0}) {
    for (double lat : {25.0, 35.7, 45.0}) {
      ASSERT_EQ(projectGround(map, lng, lat, &x, &y), 1) << lng << " " << lat;
      double lng2, lat2;
      unprojectGround(map, x, y, &lng2, &lat2);
      EXPECT_NEAR(lng2, lng, 1e-9);
      EXPECT_NEAR(lat2, lat, 1e-9);
    }
  }
  // Ninety degrees or more from the centre never lands on the map, even where
  // the mirrored image would.
  EXPECT_EQ(projectGround(map, 136.0 + 180.0, -34.0, &x, &y), 0);
  EXPECT_EQ(projectGround(map, 136.0 + 180.0, -30.0, &x, &y), 0);
}

TEST(GroundMap, ClassUnderAGroundPoint) {
  GroundMap map;
  map.cx = 2;
  map.cy = 2;
  map.lng0 = 0;
  map.lat0 = 0;
  // With s = 1 / tan(1 degree), 0.5 degrees from the centre falls inside one of the four pixels
  // around the centre. A point 5 degrees out falls off the map, and a default-constructed map has
  // no pixels, so both give -1.
  map.s = 1 / std::tan(1.0 * M_PI / 180);
  map.cls = {1, 2, 3, 4};  // NW NE / SW SE
  EXPECT_EQ(groundClassAt(map, -0.5, 0.5), 1);
  EXPECT_EQ(groundClassAt(map, 0.5, 0.5), 2);
  EXPECT_EQ(groundClassAt(map, -0.5, -0.5), 3);
  EXPECT_EQ(groundClassAt(map, 0.5, -0.5), 4);
  EXPECT_EQ(groundClassAt(map, 5, 5), -1);
  EXPECT_EQ(groundClassAt(GroundMap{}, 0, 0), -1);
}

}  // namespace
}  // namespace kv2
