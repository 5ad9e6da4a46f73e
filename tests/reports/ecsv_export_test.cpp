/*
 * Tests the ECSV export of a clip's objects. writeEcsvFiles takes the clip and object tables, a
 * clip row, a list of frame lists and two magnitude constants. It writes one file per object,
 * named from the object's UT start second and the station, and returns how many it wrote. The
 * first test reads a file back with astropy through a helper and checks its names, units, rows and
 * meta entries. The others cover empty texts, a station name with path parts and an output
 * directory that cannot be opened.
 */
#include "reports/ecsv_export.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/reports/report_fixture.h"
#include "tests/support/astropy_ecsv.h"

namespace kv2::test {
namespace {

// The records live in a member array, so the pointers kept in frames stay valid for the whole
// test.
class EcsvTest : public ReportTest {
 protected:
  // Frames 0, 1, 30 fields after the first, light sums 1000, 0.5, 250.
  void SetUp() override {
    ReportTest::SetUp();
    const float lsum[3] = {1000.0f, 0.5f, 250.0f};
    const int fno[3] = {40, 41, 70};
    for (int i = 0; i < 3; ++i) {
      FieldObject& f = records[i];
      f.fno = fno[i];
      f.Lsum = lsum[i];
      // Each field steps by a fixed amount per record, so any two rows can be told apart.
      f.ra = 45.5 + i;
      f.dec = 52.25 - i;
      f.az = 60.75 + i;
      f.ev = 38.5 - i;
      f.xc = 100.25 + 10 * i;
      f.yc = 200.5 - 5 * i;
      frames.push_back(&f);
    }
  }
  std::array<FieldObject, 3> records;
  ObjectFrames frames;
};

TEST_F(EcsvTest, AstropyReadsColumnsUnitsValuesAndMeta) {
  const int clip = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.1234f);
  // The comma, colon and braces are special in the YAML header, so astropy must still read the
  // observer back whole.
  clips().SetText(clip, ClipCol::observer, "Ito, Tanaka: {team}");
  addObject(clip, {"PER", -1.2f, 0.634f, 18.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0.4f});
  // The frame rows are timed from the first frame: fno 41 adds one field, about 0.0167 s, giving
  // 4.540, and fno 70 adds 30 fields, 0.5005 s, giving 5.024. The name's second 05 is 4.523
  // rounded. A sum of 250 gives -2.5 × 2.398 + 8 = 2.005, printed as 2.01.
  ASSERT_EQ(writeEcsvFiles(clips(), objects(), clip, {frames}, -2.5, 8.0), 1);
  // 23:15:04.1234 clock, 9 h ahead of UTC, plus the 0.4 s delay.
  const std::string path = dir.file("2010-08-12T14_15_05_KV2_Tokyo_TK1.ecsv");
  ASSERT_TRUE(std::filesystem::exists(path));
  const auto got = readWithAstropy(path);
  ASSERT_EQ(one(got, "status"), "0") << one(got, "Traceback");
  EXPECT_EQ(one(got, "names"), "datetime,ra,dec,azimuth,altitude,mag,x_image,y_image");
  EXPECT_EQ(one(got, "units"), ",deg,deg,deg,deg,,,");
  EXPECT_EQ(one(got, "dtypes"), "U,f,f,f,f,f,f,f");
  EXPECT_EQ(one(got, "rows"), "3");
  std::vector<std::string> rows;
  for (auto [it, end] = got.equal_range("row"); it != end; ++it) rows.push_back(it->second);
  // Interlaced 29.97 fps: a field is 1 / 59.94 s; 30 fields are 0.5005 s.
  // Magnitudes: -2.5 log10(1000) + 8, the constant for a sum below 1, then 250.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "2010-08-12T14:15:4.523,45.5,52.25,60.75,38.5,0.5,100.25,200.5",
                      "2010-08-12T14:15:4.540,46.5,51.25,61.75,37.5,8.0,110.25,195.5",
                      "2010-08-12T14:15:5.024,47.5,50.25,62.75,36.5,2.01,120.25,190.5"}));
  EXPECT_EQ(one(got, "meta observer"), "Ito, Tanaka: {team}");
  EXPECT_EQ(one(got, "meta obs_latitude"), "35.5");
  EXPECT_EQ(one(got, "meta origin"), "Korvane_Ver_0.3.0");
  EXPECT_EQ(one(got, "meta camera_id"), "Tokyo_TK1");
  EXPECT_EQ(one(got, "meta image_file"), "M20100812_231504.AVI");
  EXPECT_EQ(one(got, "meta isodate_start_obs"), "2010-08-12T14:15:4.523");
  // With reference stars the calibration time is half the duration later.
  EXPECT_EQ(one(got, "meta isodate_calib"), "2010-08-12T14:15:4.840");
  EXPECT_EQ(one(got, "meta fov_vert"), "42.0");
  EXPECT_EQ(one(got, "meta kv"), "303");
  EXPECT_EQ(one(got, "meta lens"), "f3.8mm");
}

TEST_F(EcsvTest, EmptyTextsBecomeDashAndAnObjectWithoutFramesGivesTheHeaderOnly) {
  const int clip = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.12f);
  // rstar 0 means no reference stars; the null sid is written as "-", both in the file name and in
  // the header.
  clips().SetInt(clip, ClipCol::rstar, 0);
  clips().SetText(clip, ClipCol::sid, nullptr);
  addObject(clip, {"PER", -1.2f, 0.634f, 18.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f});
  addObject(clip, {"spo", 1.0f, 1.0f, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 2.0f});
  // No frame lists are given, yet each of the two objects gets a file holding the header only. The
  // second object starts 2.0 s later, which puts it in the _06 file checked at the end.
  ASSERT_EQ(writeEcsvFiles(clips(), objects(), clip, {}, -2.5, 8.0), 2);
  // The export writes "-" back into the clip row for its empty observer and memo.
  EXPECT_STREQ(clips().GetText(clip, ClipCol::observer), "-");
  EXPECT_STREQ(clips().GetText(clip, ClipCol::memo), "-");
  const std::string path = dir.file("2010-08-12T14_15_04_KV2_Tokyo_-.ecsv");
  const std::string text = readFile(path);
  EXPECT_NE(text.find("# - {observer: -}\n"), std::string::npos);
  // No reference stars: both dates are the start.
  EXPECT_NE(text.find("# - {isodate_start_obs: '2010-08-12T14:15:4.120'}\n"
                      "# - {isodate_calib: '2010-08-12T14:15:4.120'}\n"),
            std::string::npos);
  // The column line follows the schema line directly, with no data rows after it.
  EXPECT_TRUE(
      text.ends_with("# - {kv: 303}\n# schema: astropy-2.0\n"
                     "datetime,ra,dec,azimuth,altitude,mag,x_image,y_image\n"));
  const auto got = readWithAstropy(path);
  EXPECT_EQ(one(got, "status"), "0");
  EXPECT_EQ(one(got, "rows"), "0");
  EXPECT_TRUE(std::filesystem::exists(dir.file("2010-08-12T14_15_06_KV2_Tokyo_-.ecsv")));
}

TEST_F(EcsvTest, AStationNameCannotLeaveTheClipDirectory) {
  const int clip = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.12f);
  clips().SetText(clip, ClipCol::sid, "../../x");
  addObject(clip, {"PER", -1.2f, 0.634f, 18.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f});
  ASSERT_EQ(writeEcsvFiles(clips(), objects(), clip, {}, -2.5, 8.0), 1);
  // Each slash in the station id becomes an underscore, so "../../x" only adds ".._.._x" to a name
  // inside the clip directory.
  EXPECT_TRUE(std::filesystem::exists(dir.file("2010-08-12T14_15_04_KV2_Tokyo_.._.._x.ecsv")));
}

TEST_F(EcsvTest, AnUnwritableDirectoryStopsTheExport) {
  const int clip = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.12f);
  // Two objects are queued, but the first failed open ends the export: 0 files and a single
  // message naming the missing directory.
  clips().SetText(clip, ClipCol::directory, (dir.path() + "/missing").c_str());
  addObject(clip, {"PER", -1.2f, 0.634f, 18.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f});
  addObject(clip, {"PER", -1.2f, 0.634f, 18.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f});
  EXPECT_EQ(writeEcsvFiles(clips(), objects(), clip, {}, -2.5, 8.0), 0);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0].rfind("Cannot open " + dir.path() + "/missing/", 0), 0u);
}

}  // namespace
}  // namespace kv2::test
