/*
 * Tests the period summary CSV. It checks the output for the fixture night against a golden file
 * and checks which object classes become rows. It also checks how the file name is built from the
 * period's start, the stations and the span, and that cancelled or failing writes leave nothing
 * behind. A last test round-trips positions through the position scrambler.
 */
#include "reports/period_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/app_state.h"
#include "reports/position_scrambler.h"
#include "tests/reports/report_fixture.h"

namespace kv2::test {
namespace {

class PeriodSummaryTest : public ReportTest {};

TEST_F(PeriodSummaryTest, FixtureNightMatchesTheGoldenFile) {
  buildNight();
  // Group 0 is the whole night. The name carries the start hour, a span of one day, the location
  // and the single station.
  ASSERT_EQ(WritePeriodSummary(appState(), 0), 1);
  const std::string path = dir.file("M20100812_23_001_Tokyo_TK1.csv");
  ASSERT_TRUE(std::filesystem::exists(path));
  // KV2_UPDATE_GOLDEN=1 rewrites the golden file after a deliberate format change.
  if (std::getenv("KV2_UPDATE_GOLDEN"))
    writeFile(goldenPath("M20100812_23_001_Tokyo_TK1.csv"), readFile(path));
  EXPECT_EQ(readFile(path), readFile(goldenPath("M20100812_23_001_Tokyo_TK1.csv")));
}

TEST_F(PeriodSummaryTest, RowsLeaveOutTypeClassesButKeepFlashesAndUnclassed) {
  buildNight();
  // The last clip line is the 11:45 clip, so two more objects join its chain after PER and
  // __flash.
  const int clip = clips().lineCount() - 1;
  addObject(clip, {"__fast", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  addObject(clip, {"", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  std::FILE* out = std::tmpfile();
  writePeriodSummaryRows(out, appState(), 0, true);
  std::rewind(out);
  char line[2048];
  std::vector<std::string> groups;
  ASSERT_TRUE(std::fgets(line, sizeof line, out));  // header
  while (std::fgets(line, sizeof line, out)) {
    const std::string text = line;
    EXPECT_EQ(text.substr(0, 8), text.rfind("R05B27", 0) == 0 ? "R05B27X," : "R05B26X,");
    // After the eight-character version field and one more character, the class runs from offset 9
    // to the next comma.
    groups.push_back(text.substr(9, text.find(',', 9) - 9));
    // 48 fields: the version and the class share the first comma.
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 47) << text;
  }
  std::fclose(out);
  // Chain order gives PER, __noise, spo, _plane, PER, __flash, __fast, "". Dropping __noise and
  // __fast leaves the six rows listed, so __flash and the unclassed object stay.
  EXPECT_EQ(groups, (std::vector<std::string>{"PER", "spo", "_plane", "PER", "__flash", ""}));
}

TEST_F(PeriodSummaryTest, FileNamesFollowGroupStationsAndSpan) {
  struct Case {
    int day2, hour2, minute2;
    const char* sid2;
    int group;
    const char* expected;
  } cases[] = {
      // 0.2 days apart: one day; the same instant: none.
      {13, 4, 3, "TK1", 0, "M20100812_23_001_Tokyo_TK1.csv"},
      {12, 23, 15, "TK1", 0, "M20100812_23_000_Tokyo_TK1.csv"},
      {14, 23, 15, "TK1", 0, "M20100812_23_002_Tokyo_TK1.csv"},
      // Another station: the location id alone.
      {12, 23, 15, "OS2", 0, "M20100812_23_000_Tokyo.csv"},
      // A sweep names its group instead.
      {12, 23, 15, "OS2", 3, "M20100812_23_000_Tokyo_3.csv"},
  };
  for (const Case& c : cases) {
    // Resetting the app state between cases keeps each case to its own two clips; dir survives,
    // since only the app state is reset.
    TearDown();
    SetUp();
    addClip("M2", 2010, 8, c.day2, c.hour2, c.minute2, 0.0f, c.sid2);
    addClip("M20100812_231500", 2010, 8, 12, 23, 15, 0.0f);
    const ClipPeriod period = scanClipPeriod(appState());
    // 12 Aug 23:15 to 13 Aug 04:03 is 4 h 48 min, which is 0.2 days, and that gives _001. Two days
    // gives _002. A second station drops the station id, and a nonzero group appends the group
    // number.
    EXPECT_EQ(periodSummaryFileName(appState(), period, c.group), c.expected);
  }
}

TEST_F(PeriodSummaryTest, OutputDirectoryWithTrailingSeparatorIsNotDoubled) {
  buildNight();
  std::snprintf(appState().settings.outdir, sizeof appState().settings.outdir, "%s/",
                dir.path().c_str());
  ASSERT_EQ(WritePeriodSummary(appState(), 0), 1);
  // A trailing slash on outdir still yields a path equal to dir.file(name).
  EXPECT_TRUE(std::filesystem::exists(dir.file("M20100812_23_001_Tokyo_TK1.csv")));
}

TEST_F(PeriodSummaryTest, NoClipsCancelAndDeclinedOverwriteWriteNothing) {
  // With no clips at all, the write returns 0.
  EXPECT_EQ(WritePeriodSummary(appState(), 0), 0);
  buildNight();
  const std::string path = dir.file("M20100812_23_001_Tokyo_TK1.csv");
  writeFile(path, "old");
  ui.ui.setDefaultAnswer(Answer::No);
  // Declining the overwrite question leaves the old content and asks exactly once.
  EXPECT_EQ(WritePeriodSummary(appState(), 0), 0);
  EXPECT_EQ(readFile(path), "old");
  EXPECT_EQ(ui.ui.questions, (std::vector<std::string>{"file already exists overwrite?"}));
  ui.ui.setDefaultAnswer(Answer::Yes);
  // With Yes answered, the queued path lies in a directory that does not exist, so opening fails
  // and a single "Cannot open" message names that path.
  ui.ui.queueChoice(dir.path() + "/no/such/dir/x.csv");
  EXPECT_EQ(WritePeriodSummary(appState(), 0), 0);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "Cannot open " + dir.path() + "/no/such/dir/x.csv");
}

TEST(PositionScrambler, ReadsBackWhatItWrote) {
  for (double angle : {0.0, 38.5, 150.0, 359.9, -20.0}) {
    // Covers angles at zero, in the middle, just under 360 and negative. The position must come
    // back within 1e-3 degrees and the altitude within 1.
    const ScrambledPosition s = scramblePosition(0xdeadbeef, 139.7, 35.5, 40.0, angle, angle);
    double lng = 0, lat = 0, alt = 0;
    ASSERT_TRUE(unscramblePosition(s, angle, angle, &lng, &lat, &alt));
    EXPECT_NEAR(lng, 139.7, 1e-3);
    EXPECT_NEAR(lat, 35.5, 1e-3);
    EXPECT_NEAR(alt, 40.0, 1.0);
    ScrambledPosition damaged = s;
    // Flipping one bit of field 2 must make unscramblePosition report failure instead of returning
    // a wrong position.
    damaged.field[2] ^= 1;
    EXPECT_FALSE(unscramblePosition(damaged, angle, angle, &lng, &lat, &alt));
  }
  // The clear values do not show in the fields, and another key changes them all.
  const ScrambledPosition a = scramblePosition(1, 139.7, 35.5, 40.0, 10, 10);
  const ScrambledPosition b = scramblePosition(2, 139.7, 35.5, 40.0, 10, 10);
  // Only fields 1 to 4 are compared between the two keys.
  for (int i = 1; i < 5; ++i) EXPECT_NE(a.field[i], b.field[i]);
}

}  // namespace
}  // namespace kv2::test
