// Reading the capture program's CSV log: names, value kinds (decimal, float,
// hexadecimal, quoted text), skipped empty fields, the repeated values from
// 121 on, broken lines, and reading a log again only when it changed.
#include "core/storage/capture_log.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::TempDir;
using test::writeFile;

struct Expected {
  int index;
  bool isFloat;
  double value;
};

TEST(CaptureLogLine, ReadsNamesAndValuesOfEachKind) {
  const struct {
    const char* line;
    const char* name;
    std::vector<Expected> values;
  } cases[] = {
      {"1,M20100812_231504_TK1_NE2.avi,x,2010,8,12,23,15,4",
       "M20100812_231504_TK1_NE2",
       {{0, false, 2010}, {1, false, 8}, {2, false, 12}, {5, false, 4}, {6, false, 0}}},
      // A trailing blank makes the text hexadecimal.
      {"1,a.avi,x,25 ,7", "a", {{0, false, 37}, {1, false, 7}}},
      // Empty fields give no value: the next one moves up.
      {"1,a.avi,x,1,,2,, ,3", "a", {{0, false, 1}, {1, false, 2}, {2, false, 3}, {3, false, 0}}},
      {"1,a.avi,x,29.97,30,-12,ff,-1.5",
       "a",
       {{0, true, 29.97}, {1, false, 30}, {2, false, -12}, {3, false, 255}, {4, true, -1.5}}},
      // A quoted text counts as a value 0, commas inside it included.
      {"1,a.avi,x,\"p,q\",5", "a", {{0, false, 0}, {1, false, 5}}},
      // Names of four characters or fewer keep them all.
      {"1,abcd,x,1", "abcd", {{0, false, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    CaptureLogRecord record;
    ASSERT_EQ(ParseCaptureLogLine(c.line, record), CaptureLineResult::Record);
    EXPECT_EQ(record.name, c.name);
    for (const Expected& e : c.values) {
      SCOPED_TRACE(e.index);
      EXPECT_EQ(record.values[e.index].isFloat, e.isFloat);
      EXPECT_NEAR(record.values[e.index].asFloat(), e.value, 1e-4);
    }
  }
}

TEST(CaptureLogLine, ValuesFrom121ReplaceTheFirstNine) {
  std::string line = "1,a.avi,x";
  for (int i = 0; i < 130; ++i) line += "," + std::to_string(i < 121 ? 1000 + i : 7000 + i);
  line += ",99999";  // beyond the last value
  CaptureLogRecord record;
  ASSERT_EQ(ParseCaptureLogLine(line, record), CaptureLineResult::Record);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(record.values[i].asInt(), 7121 + i) << i;
  EXPECT_EQ(record.values[9].asInt(), 1009);
  EXPECT_EQ(record.values[129].asInt(), 7129);
}

TEST(CaptureLogLine, LinesWithoutRecords) {
  const struct {
    const char* line;
    CaptureLineResult result;
  } cases[] = {
      {"", CaptureLineResult::NoRecord},
      {"no comma at all", CaptureLineResult::NoRecord},
      {"1,M20100812_231504.avi", CaptureLineResult::BrokenName},
      {"1,M20100812_231504.avi,x", CaptureLineResult::NoRecord},
  };
  for (const auto& c : cases) {
    CaptureLogRecord record;
    EXPECT_EQ(ParseCaptureLogLine(c.line, record), c.result) << c.line;
  }
}

TEST(CaptureLog, SkipsTheHeaderAndReportsBrokenNames) {
  test::ScopedRecordingUi ui;
  const auto records = ParseCaptureLog(
      "1,header.avi,x,1\r\n"
      "1,M1.avi,x,2010\r\n"
      "2,M2.avi\r\n"
      "3,M3.avi,x,30\r\n");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, "M1");
  EXPECT_EQ(records[1].name, "M3");
  EXPECT_EQ(records[1].values[0].asInt(), 30);  // the line end is no part of the value
  EXPECT_FALSE(records[1].values[0].isFloat);
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Error Read CSV broken name"});
  EXPECT_TRUE(ParseCaptureLog("header only").empty());
}

TEST(CaptureLog, HoldsAtMostTenThousandRecords) {
  std::string text = "header\n";
  for (int i = 0; i < kMaxCaptureLogRecords + 5; ++i)
    text += std::to_string(i) + ",M" + std::to_string(i) + ".avi,x,1\n";
  const auto records = ParseCaptureLog(text);
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kMaxCaptureLogRecords));
  EXPECT_EQ(records.back().name, "M9999");
}

TEST(CaptureLog, ReadsAgainOnlyAnotherPathOrAChangedFile) {
  TempDir dir;
  const std::string path = dir.file("C1.csv");
  writeFile(path, "h\n1,M1.avi,x,1\n");
  CaptureLog log;
  ReadCaptureLog(log, path);
  ASSERT_NE(FindCaptureRecord(log, "M1"), nullptr);
  EXPECT_EQ(FindCaptureRecord(log, "m1"), nullptr);  // names match case and all

  // The same file unchanged: the held records stay.
  log.records.front().values[0].integer = 42;
  ReadCaptureLog(log, path);
  EXPECT_EQ(FindCaptureRecord(log, "M1")->values[0].asInt(), 42);

  // Edited since (another size): read again.
  writeFile(path, "h\n1,M1.avi,x,1\n2,M2.avi,x,2\n");
  ReadCaptureLog(log, path);
  EXPECT_EQ(FindCaptureRecord(log, "M1")->values[0].asInt(), 1);
  EXPECT_NE(FindCaptureRecord(log, "M2"), nullptr);

  ReadCaptureLog(log, dir.file("missing.csv"));
  EXPECT_TRUE(log.records.empty());
}

}  // namespace
}  // namespace kv2
