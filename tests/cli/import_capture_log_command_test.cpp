// kv2cli import-capture-log on a synthetic clip with a capture log and no
// capture record: the log line's capture time, counts and camera reach the clip's
// analysis record; --dry-run and --no write nothing; --profile saves the
// log's camera as a profile file, and a log without lines saves none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/cli/cli_run.h"

namespace kv2::test {
namespace {

namespace fs = std::filesystem;

// The number in attribute name="..." of a record's first element; NaN when missing.
double attribute(const std::string& text, const std::string& name) {
  const size_t at = text.find(" " + name + "=\"");
  if (at == std::string::npos) return std::nan("");
  return std::atof(text.c_str() + at + name.size() + 3);
}

class ImportCaptureLog : public ::testing::Test {
 protected:
  void SetUp() override {
    home = makeHomeWithData(dir);
    night = dir.file("night");
    ASSERT_EQ(
        runKv2cli("synth '" + night + "' --kind sporadic --size 320x240 --time 2010-08-12T23:15:04")
            .status,
        0);
    std::string video;
    for (const auto& e : fs::directory_iterator(night)) {
      const std::string name = e.path().filename().string();
      if (name[0] == 'M' && e.path().extension() == ".xml") captureRecord = e.path().string();
      if (name[0] == 'M' && e.path().extension() == ".avi") video = name;
    }
    ASSERT_FALSE(captureRecord.empty());
    ASSERT_FALSE(video.empty());
    frames = static_cast<int>(attribute(readFile(captureRecord), "frames"));
    ASSERT_GT(frames, 20);
    // The log line by value number (empty fields are skipped): the capture
    // time, frames, size, rate, head and tail, and a camera (value 59 set)
    // whose values no default has; the azimuth is counted from behind.
    values = {{0, "2010"},
              {1, "8"},
              {2, "12"},
              {3, "23"},
              {4, "15"},
              {5, "4"},
              {7, std::to_string(frames)},
              {14, "320"},
              {15, "240"},
              {16, "30"},
              {19, "27"},
              {20, "30"},
              {59, "1"},
              {74, "141.25"},
              {75, "35.5"},
              {78, "-90.0"},
              {79, "45.0"},
              {82, "60.0"},
              {107, "1.0"}};
    videoName = video;
    log = night + "/C20100812.csv";
    writeFile(log, "no,file,kind,values\n" + logLine({}) + "\n");
  }

  // The clip's log line with some values changed.
  std::string logLine(const std::map<int, std::string>& changed) const {
    std::string line = "1," + videoName + ",x";
    for (int v = 0; v <= 107; ++v) {
      const auto c = changed.find(v);
      line += "," + (c != changed.end() ? c->second : values.count(v) ? values.at(v) : "0");
    }
    return line;
  }

  std::map<int, std::string> values;
  std::string videoName;

  TempDir dir;
  std::string home, night, log, captureRecord;
  int frames = 0;
};

TEST_F(ImportCaptureLog, LogLineReachesTheAnalysisRecord) {
  // Without its capture record the clip's time and counts come from the log.
  fs::remove(captureRecord);
  const std::string args = "import-capture-log --home '" + home + "' ";

  const CliRun dry = runKv2cli(args + "--dry-run '" + night + "'");
  ASSERT_EQ(dry.status, 0) << dry.out;
  EXPECT_NE(dry.out.find("would write"), std::string::npos) << dry.out;
  EXPECT_TRUE(analysisRecords(night).empty());

  const CliRun declined = runKv2cli(args + "--no '" + night + "'");
  EXPECT_EQ(declined.status, 1) << declined.out;
  EXPECT_TRUE(analysisRecords(night).empty());

  const CliRun run = runKv2cli(args + "--yes '" + night + "'", false);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("Ccsv->A.XML 1/1"), std::string::npos) << run.err;
  const auto records = analysisRecords(night);
  ASSERT_EQ(records.size(), 1u) << run.out;
  const std::string& record = records.begin()->second;
  EXPECT_EQ(attribute(record, "y"), 2010) << record;
  EXPECT_EQ(attribute(record, "mo"), 8);
  EXPECT_EQ(attribute(record, "d"), 12);
  EXPECT_EQ(attribute(record, "h"), 23);
  EXPECT_EQ(attribute(record, "m"), 15);
  EXPECT_NEAR(attribute(record, "s"), 4.0, 1e-3);
  EXPECT_EQ(attribute(record, "frames"), frames);
  EXPECT_EQ(attribute(record, "head"), 27);
  EXPECT_EQ(attribute(record, "cx"), 320);
  EXPECT_NEAR(attribute(record, "fps"), 30.0, 1e-4);  // the clip itself has 29.97
  EXPECT_NEAR(attribute(record, "lng"), 141.25, 1e-4);
  EXPECT_NEAR(attribute(record, "az"), 90.0, 1e-4);
}

TEST_F(ImportCaptureLog, ProfileFromTheLogIsSavedOnlyWithLines) {
  const CliRun run =
      runKv2cli("import-capture-log --home '" + home + "' --profile '" + log + "' --save cam.XML");
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string profile = readFile(home + "/PROF/cam.XML");
  EXPECT_NEAR(attribute(profile, "lng"), 141.25, 1e-4) << profile;
  EXPECT_NEAR(attribute(profile, "az"), 90.0, 1e-4);
  EXPECT_EQ(attribute(profile, "head"), 27);

  writeFile(night + "/Cempty.csv", "no,file,kind\n");
  const CliRun empty = runKv2cli("import-capture-log --home '" + home + "' --profile '" + night +
                                 "/Cempty.csv' --save empty.XML");
  EXPECT_EQ(empty.status, 1) << empty.out;
  EXPECT_FALSE(fs::exists(home + "/PROF/empty.XML"));

  for (const std::string& bad : std::vector<std::string>{
           "", "--profile '" + log + "' '" + night + "'", "--save x.XML '" + night + "'"}) {
    EXPECT_EQ(runKv2cli("import-capture-log --home '" + home + "' " + bad).status, 2) << bad;
  }
}

// A log line with an impossible value (a clock offset of fourteen years)
// is refused where it enters: that clip's record is not written, the log's
// line, key and value are said, the other directory's clip is written, and
// the command fails.
TEST_F(ImportCaptureLog, ARefusedLogValuePassesItsClipOverAndFails) {
  fs::remove(captureRecord);
  const std::string good = dir.file("good");
  fs::copy(night, good, fs::copy_options::recursive);
  writeFile(log, "no,file,kind,values\n" + logLine({{77, "123656"}}) + "\n");
  const std::string args = "import-capture-log --home '" + home + "' ";

  const CliRun dry = runKv2cli(args + "--dry-run '" + night + "' '" + good + "'", false);
  EXPECT_EQ(dry.status, 1) << dry.out << dry.err;
  EXPECT_NE(dry.out.find("would pass over"), std::string::npos) << dry.out;

  const CliRun run = runKv2cli(args + "--yes '" + night + "' '" + good + "'", false);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find(log + " line 2 ("), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("tz=\"123656\" lies outside -24 to 24"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("1 passed over for refused values"), std::string::npos) << run.out;
  EXPECT_TRUE(analysisRecords(night).empty());
  const auto written = analysisRecords(good);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(attribute(written.begin()->second, "y"), 2010);

  writeFile(log, "no,file,kind,values\n" + logLine({{75, "abc"}}) + "\n");
  const CliRun profile =
      runKv2cli("import-capture-log --home '" + home + "' --profile '" + log + "' --save p.XML");
  EXPECT_EQ(profile.status, 1) << profile.out;
  EXPECT_FALSE(fs::exists(home + "/PROF/p.XML"));
}

}  // namespace
}  // namespace kv2::test
