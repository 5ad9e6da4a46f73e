// kv2cli timeadjust on a synthetic clip taken just before the end of a year:
// the capture record and the capture list move into the next year; declining
// changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/cli/cli_run.h"

namespace kv2::test {
namespace {

namespace fs = std::filesystem;

std::string fieldByComma(const std::string& line, int n) {
  size_t p = 0;
  for (int i = 0; i < n; ++i) p = line.find(',', p) + 1;
  return line.substr(p, line.find(',', p) - p);
}

std::string clipLine(const std::string& night) {
  for (const auto& e : fs::directory_iterator(night)) {
    const std::string name = e.path().filename().string();
    if (name[0] == 'C' && e.path().extension() == ".csv") {
      const std::string text = readFile(e.path().string());
      const size_t line = text.find("\n1,");
      return text.substr(line + 1, text.find('\n', line + 1) - line - 1);
    }
  }
  return "";
}

TEST(TimeAdjustCommand, MovesTheCaptureTimeAcrossTheYearEnd) {
  TempDir dir;
  const std::string home = makeHomeWithData(dir);
  const std::string night = dir.file("night");
  ASSERT_EQ(
      runKv2cli("synth '" + night + "' --kind sporadic --size 320x240 --time 2010-12-31T23:59:45")
          .status,
      0);
  // The capture program's list, laid out as it addresses the time: fields 4 to 9.
  writeFile(night + "/C20101231.csv",
            "No,File,Kind,Cam,Y,M,D,h,m,s,a,b,frames\n"
            "1,M20101231_235945.avi,avi,1,2010,12,31,23,59,45,0,0,120\n");
  const std::string record = night + "/M20101231_235945.xml";
  const std::string before = readFile(record);
  ASSERT_NE(before.find(" y=\"2010\""), std::string::npos);
  const std::string logBefore = clipLine(night);
  ASSERT_EQ(fieldByComma(logBefore, 4), "2010");

  const CliRun declined =
      runKv2cli("timeadjust --home '" + home + "' --seconds 30 --no '" + night + "'");
  EXPECT_EQ(declined.status, 1) << declined.out;
  EXPECT_EQ(readFile(record), before);

  const CliRun run =
      runKv2cli("timeadjust --home '" + home + "' --seconds 30 --yes '" + night + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string after = readFile(record);
  for (const char* attribute : {" y=\"2011\"", " mo=\"1\"", " d=\"1\"", " h=\"0\"", " m=\"0\""})
    EXPECT_NE(after.find(attribute), std::string::npos) << attribute << "\n" << after;
  EXPECT_NE(after.find(" s=\"15.0"), std::string::npos) << after;
  const std::string log = clipLine(night);
  EXPECT_EQ(fieldByComma(log, 4), "2011");
  EXPECT_EQ(fieldByComma(log, 5), "1");
  EXPECT_EQ(fieldByComma(log, 6), "1");
  EXPECT_EQ(fieldByComma(log, 7), "0");
  EXPECT_EQ(fieldByComma(log, 8), "0");
  EXPECT_EQ(fieldByComma(log, 9), "15");
  EXPECT_EQ(fieldByComma(log, 1), fieldByComma(logBefore, 1));  // the rest stays
}

// "nan" passed the range check and set every clip to 1858-11-17, hour
// -2147483648: a shift that is no finite number, or out of range, is refused
// before anything is read or written.
TEST(TimeAdjustCommand, RefusesAShiftThatIsNoNumberOrOutOfRangeAndWritesNothing) {
  TempDir dir;
  const std::string home = makeHomeWithData(dir);
  const std::string night = dir.file("night");
  ASSERT_EQ(runKv2cli("synth '" + night + "' --kind sporadic --size 320x240").status, 0);
  std::map<std::string, std::string> before;
  for (const auto& e : fs::directory_iterator(night))
    before[e.path().string()] = readFile(e.path().string());
  for (const char* seconds : {"nan", "-nan", "inf", "-inf", "1e308", "1e400", "-1000.5", "2s"}) {
    SCOPED_TRACE(seconds);
    const CliRun run = runKv2cli(
        "timeadjust --home '" + home + "' --seconds=" + seconds + " --yes '" + night + "'", false,
        60);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.err.find(std::string("kv2cli timeadjust: ")), std::string::npos);
    EXPECT_NE(run.err.find(seconds), std::string::npos) << run.err;
  }
  for (const auto& [path, text] : before) EXPECT_EQ(readFile(path), text) << path;
}

// A clip whose record holds a time the scan refuses keeps that record: its
// time is the one it fell back on, and shifting that would overwrite the
// record's own.
TEST(TimeAdjustCommand, PassesOverAClipWhoseRecordHoldsARefusedTime) {
  TempDir dir;
  const std::string home = makeHomeWithData(dir);
  const std::string night = dir.file("night");
  ASSERT_EQ(
      runKv2cli("synth '" + night + "' --kind sporadic --size 320x240 --time 2010-12-31T23:59:45")
          .status,
      0);
  const std::string record = night + "/M20101231_235945.xml";
  std::string text = readFile(record);
  const size_t at = text.find(" h=\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at + 4, text.find('"', at + 4) - at - 4, "99");
  writeFile(record, text);
  const CliRun run =
      runKv2cli("timeadjust --home '" + home + "' --seconds 30 --yes '" + night + "'", false, 60);
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find(record + ": h=\"99\" lies outside 0 to 23"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Cannot adjust the time of M20101231_235945"), std::string::npos);
  EXPECT_NE(run.out.find("0 clips shifted"), std::string::npos) << run.out;
  EXPECT_EQ(readFile(record), text);
}

}  // namespace
}  // namespace kv2::test
