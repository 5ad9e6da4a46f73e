/*
 * Tests the click log of a clip. WriteClickLog takes the current clip and its clicks from the app
 * state, writes <clip name>_clicks.csv into the fixture's directory and returns 1, or 0 when
 * nothing is written. ReadClickLog parses such a file into ClickRecords and returns how many it
 * kept, or -1 with a message when the file cannot be read. The checks cover the header and the UT
 * time of the first row, the round trip within the printed decimals, quoting of station texts, the
 * row cap and broken lines.
 */
#include "reports/click_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "core/app_state.h"
#include "tests/reports/report_fixture.h"

namespace kv2::test {
namespace {

class ClickLogTest : public ReportTest {};

TEST_F(ClickLogTest, WrittenLogReadsBackWithinThePrintedPrecision) {
  // The clip starts at 23:15:04.12 clock time, and the first row shows 14:15 and 4.120, nine hours
  // earlier, with the seconds to three decimals.
  const int clip = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.12f);
  appState().currentClip = clip;
  // The values sit near rounding edges, such as 359.9994 and 89.9996, and include negative ones
  // and zeros.
  appState().clicks = {{12.34f, 456.78f, 123.4567f, -45.6789f, 359.994f, 89.876f},
                       {0.05f, 0.0f, 0.0004f, 0.0f, 0.0f, -1.234f},
                       {639.96f, 479.94f, 359.9994f, 89.9996f, 180.005f, 0.004f}};
  ASSERT_EQ(WriteClickLog(appState()), 1);
  const std::string path = dir.file("M20100812_231504_clicks.csv");
  const std::string text = readFile(path);
  // After the date and time come the position number 1 and x, y at one decimal: 12.34 prints as
  // 12.3 and 456.78 as 456.8.
  EXPECT_EQ(text.rfind("_Y_ut,_M_ut,_D_ut,_h_ut,_m_ut,_s_ut,_pos,_x,_y,_az,_ev,_ra,_dec,_lid,"
                       "_sid,_long,_lat,_alt,\n2010,08,12,14,15,4.120,1,12.3,456.8,",
                       0),
            0u)
      << text;
  std::vector<ClickRecord> read;
  ASSERT_EQ(ReadClickLog(path, read), 3);
  ASSERT_EQ(read.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const ClickRecord& a = appState().clicks[i];
    const ClickRecord& b = read[i];
    // Each tolerance is half the last printed unit plus a small float margin: one decimal for x
    // and y, two for az and ev, three for ra and dec.
    EXPECT_NEAR(b.x, a.x, 0.05 + 1e-4);
    EXPECT_NEAR(b.y, a.y, 0.05 + 1e-4);
    EXPECT_NEAR(b.az, a.az, 0.005 + 1e-4);
    EXPECT_NEAR(b.ev, a.ev, 0.005 + 1e-4);
    EXPECT_NEAR(b.ra, a.ra, 0.0005 + 1e-4);
    EXPECT_NEAR(b.dec, a.dec, 0.0005 + 1e-4);
  }
}

TEST_F(ClickLogTest, AStationNameWithACommaOrAQuoteStaysOneField) {
  const int clip = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.12f);
  appState().currentClip = clip;
  appState().clicks = {{12.34f, 456.78f, 123.4567f, -45.6789f, 359.994f, 89.876f}};
  Settings& settings = appState().settings;
  // The station texts get a comma and a double quote, the two characters that would split or end a
  // CSV field.
  std::snprintf(settings.profile.p_lid, sizeof settings.profile.p_lid, "Tokyo, West");
  std::snprintf(settings.profile.p_sid, sizeof settings.profile.p_sid, "T\"1");
  ASSERT_EQ(WriteClickLog(appState()), 1);
  const std::string path = dir.file("M20100812_231504_clicks.csv");
  const std::string text = readFile(path);
  // Each text is written with a leading underscore inside the quotes, the inner quote doubled,
  // followed by the profile's longitude 139.00.
  EXPECT_NE(text.find(",-45.679,\"_Tokyo, West\",\"_T\"\"1\",139.00,"), std::string::npos) << text;
  std::vector<ClickRecord> read;
  // The file still reads back as one record, so the quoted comma does not shift the columns.
  EXPECT_EQ(ReadClickLog(path, read), 1);
}

TEST_F(ClickLogTest, ReadingStopsAt9999ClicksAndSkipsBrokenLines) {
  // The header is followed by a row with too few fields and an over-long line; both are skipped,
  // not fatal. Then come 10000 good rows, of which only the first 9999 are kept.
  std::string text = "_Y_ut,header\n";
  text += "2010,08,12,14,15,4.120,1,1.0,2.0\n";  // too few fields
  text += std::string(5000, '9') + "\n";         // over-long
  for (int i = 1; i <= 10000; ++i)
    text += "2010,08,12,14,15,4.120," + std::to_string(i) +
            ",1.5,2.5,3.25,4.25,5.125,6.125,_T,"
            "_S,139.70,35.50,40.0,1,2,3\n";
  const std::string path = dir.file("many_clicks.csv");
  writeFile(path, text);
  std::vector<ClickRecord> read;
  EXPECT_EQ(ReadClickLog(path, read), 9999);
  ASSERT_EQ(read.size(), 9999u);
  // read[0] comes from the first good row, which shows that both broken lines were dropped and
  // that the file's columns fill x, az, ev, ra and dec.
  EXPECT_FLOAT_EQ(read[0].x, 1.5f);
  EXPECT_FLOAT_EQ(read[0].az, 3.25f);
  EXPECT_FLOAT_EQ(read[0].ev, 4.25f);
  EXPECT_FLOAT_EQ(read[0].ra, 5.125f);
  EXPECT_FLOAT_EQ(read[0].dec, 6.125f);
}

TEST_F(ClickLogTest, MissingLogAndNoCurrentClip) {
  std::vector<ClickRecord> read;
  // The message names the full path; WriteClickLog returns 0 because the fixture sets no current
  // clip here.
  EXPECT_EQ(ReadClickLog(dir.file("none.csv"), read), -1);
  EXPECT_EQ(ui.ui.messages, (std::vector<std::string>{"Cannot read " + dir.file("none.csv")}));
  EXPECT_EQ(WriteClickLog(appState()), 0);
}

}  // namespace
}  // namespace kv2::test
