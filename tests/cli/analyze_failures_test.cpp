// kv2cli analyze says every clip it could not finish: a record that cannot
// be written and an analysis a limit cut short end with status 3 and are
// named, and a cut clip's record and log carry the limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_run.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

namespace fs = std::filesystem;

using test::CliRun;

CliRun runCli(const std::string& arguments) {
  return test::runKv2cli(arguments, /*mergeErrors=*/false);
}

// A line of the batch summary.
std::string summaryLine(const char* name, int count) {
  char line[64];
  std::snprintf(line, sizeof line, "%-16s %8d\n", name, count);
  return line;
}

// Synthesises one clip into dir and returns its base name.
std::string synthClip(const std::string& home, const std::string& dir, const std::string& options) {
  EXPECT_EQ(runCli("synth '" + dir + "' --quiet --no-log --home '" + home + "' " + options).status,
            0);
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".avi") return e.path().stem().string();
  return {};
}

TEST(AnalyzeFailures, ARecordThatCannotBeWrittenIsNamedAndTheStatusSaysSo) {
  test::TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  const std::string night = dir.file("night");
  const std::string base = synthClip(home, night, "--kind sporadic --size 320x240 --duration 0.5");
  ASSERT_FALSE(base.empty());
  // A directory where the record goes: no file can take its place, even for
  // a user whom file modes do not stop.
  fs::create_directories(night + "/" + base + "A.XML/keep");

  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const CliRun run = runCli(std::string("analyze --quiet --jobs ") + jobs + " --home '" + home +
                              "' '" + night + "'");
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("the analysis record of " + base + " could not be written"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find(summaryLine("not written", 1)), std::string::npos) << run.out;
  }
  EXPECT_TRUE(fs::is_directory(night + "/" + base + "A.XML/keep"));
}

TEST(AnalyzeFailures, AClipLongerThanTheStepCapIsCutAndSaysSo) {
  test::TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  const std::string night = dir.file("night");
  // A 10 s meteor in fields at 120 frames/s: about 2400 steps, more than a
  // run stores.
  const std::string base = synthClip(home, night,
                                     "--kind sporadic --size 320x240 --fps 120 --duration 10 "
                                     "--velocity 5 --interlace bbf0 --codec mjpeg");
  ASSERT_FALSE(base.empty());
  const CliRun run = runCli("analyze --quiet --log --home '" + home + "' '" + night + "'");
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("Analysis of " + base + " was cut by the step cap at step 1995 of"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find(summaryLine("cut by a limit", 1)), std::string::npos) << run.out;
  const std::string record = test::readFile(night + "/" + base + "A.XML");
  EXPECT_NE(record.find("<kv2_cut limit=\"steps\" step=\"1995\" steps=\""), std::string::npos)
      << record.substr(0, 2000);
  const std::string log = test::readFile(night + "/" + base + ".txt");
  EXPECT_NE(log.find("kv2_cut limit=steps step=1995 steps="), std::string::npos);

  // The record with its cut element reads back as before: the clip is listed
  // with its objects.
  const CliRun list = runCli("list '" + night + "'");
  EXPECT_EQ(list.status, 0) << list.out;
  EXPECT_NE(list.out.find(base), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("readXML"), std::string::npos) << list.out;
}

// A clip synthesised with `options` and analysed once: it has a record with
// an object, which the tests below try to lose.
struct AnalysedClip {
  test::TempDir dir;
  std::string home, night, base, analyse, recordPath, before;
  explicit AnalysedClip(const std::string& options) {
    home = test::makeHomeWithData(dir);
    night = dir.file("night");
    base = synthClip(home, night, options);
    analyse = "analyze --quiet --home '" + home + "' '" + night + "'";
    recordPath = night + "/" + base + "A.XML";
  }
  // False when the clip could not be made or its first analysis failed.
  bool analysed() {
    if (base.empty() || runCli(analyse).status != 0) return false;
    before = test::readFile(recordPath);
    return before.find("<kv2_object") != std::string::npos;
  }
};

// A capture cut short before its event (no index, a few frames) cannot be
// analysed: the clip keeps the record it had, and the run says why.
TEST(AnalyzeFailures, AVideoEndingBeforeTheEventKeepsTheEarlierRecord) {
  AnalysedClip clip("--kind sporadic --size 320x240 --duration 0.5 --velocity 40");
  ASSERT_TRUE(clip.analysed());

  const std::string video = clip.night + "/" + clip.base + ".avi";
  fs::resize_file(video, fs::file_size(video) / 8);  // 10 of 76 frames, the index gone
  const CliRun run = runCli(clip.analyse);
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("Cannot analyze " + clip.base + ": its video ends at frame"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(test::readFile(clip.recordPath), clip.before);
}

// A video cut inside the event (the record's object runs on past the
// video's end) does not replace the record with a shorter object: the clip
// keeps the record it had, the run says why, and the batch fails.
TEST(AnalyzeFailures, AVideoCutInsideTheEventKeepsTheEarlierRecord) {
  const std::string options =
      "--kind sporadic --size 320x240 --velocity 40 --time 2026-08-12T21:00:00 ";
  AnalysedClip clip(options + "--duration 1.2 --tail 30");
  ASSERT_TRUE(clip.analysed());

  // The same clip whose video ends a third of the way into the event.
  const std::string cut = clip.dir.file("cut");
  ASSERT_EQ(synthClip(clip.home, cut, options + "--duration 0.4 --tail 0"), clip.base);
  fs::copy_file(cut + "/" + clip.base + ".avi", clip.night + "/" + clip.base + ".avi",
                fs::copy_options::overwrite_existing);
  const CliRun run = runCli(clip.analyse);
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("Cannot analyze " + clip.base + ": its video ends at frame"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("inside the event"), std::string::npos) << run.err;
  EXPECT_EQ(test::readFile(clip.recordPath), clip.before);
}

// A record with more attributes than a record may hold is one broken file:
// reported by name, and every command goes on with the other clips.
TEST(AnalyzeFailures, ARecordWithTooManyAttributesIsReportedAndTheRestGoesOn) {
  test::TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  const std::string night = dir.file("night");
  ASSERT_EQ(runCli("synth '" + night + "' --preset test --quiet").status, 0);
  std::vector<std::string> bases;
  for (const auto& e : fs::directory_iterator(night))
    if (e.path().extension() == ".avi") bases.push_back(e.path().stem().string());
  std::sort(bases.begin(), bases.end());
  ASSERT_GE(bases.size(), 2u);
  std::string record = "<?xml version=\"1.0\"?>\n<korvane_record version=\"303\"";
  for (int k = 0; k < 1000; ++k) record += " a" + std::to_string(k) + "=\"1\"";
  record += ">\n</korvane_record>\n";
  const std::string bad = night + "/" + bases[0] + "A.XML";
  test::writeFile(bad, record);

  const CliRun list = runCli("list '" + night + "'");
  EXPECT_EQ(list.status, 0) << list.out << list.err;
  EXPECT_NE(list.err.find("readXML: file broken\n" + bad), std::string::npos) << list.err;
  for (const std::string& base : bases) EXPECT_NE(list.out.find(base), std::string::npos) << base;

  const CliRun run = runCli("analyze --quiet --home '" + home + "' '" + night + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(bad), std::string::npos) << run.err;
  // The analysis replaced the broken record with a whole one.
  EXPECT_EQ(test::readFile(bad).find(" a999="), std::string::npos);
}

// A record number the clock conversions cannot take ("inf" made them loop
// for ever, in list and summary too): every command that reads the
// directory ends, names the file, the key and the value, and analyze passes
// the clip over, leaving its record as it is, analyses the other clip and
// ends with status 3.
TEST(AnalyzeFailures, ARecordNumberThatIsNoFiniteNumberPassesTheClipOver) {
  constexpr int kTimeLimit = 120;  // seconds; a hang is a failure
  test::TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  const std::string night = dir.file("night");
  const std::string bad = "M20260812_220000", good = "M20260812_230000";
  for (const char* time : {"2026-08-12T22:00:00", "2026-08-12T23:00:00"})
    ASSERT_EQ(runCli("synth '" + night + "' --quiet --no-log --home '" + home +
                     "' --kind sporadic --size 320x240 --duration 0.5 --time " + time)
                  .status,
              0);
  const std::string analyse = "analyze --quiet --home '" + home + "' '";
  ASSERT_EQ(runCli(analyse + night + "'").status, 0);
  int n = 0;
  for (const char* record : {".xml", "A.XML"}) {
    for (const char* value : {"inf", "nan", "1e308", "-1e308"}) {
      SCOPED_TRACE(std::string(record) + " s=" + value);
      const std::string copy = dir.file("case" + std::to_string(n++));
      fs::copy(night, copy, fs::copy_options::recursive);
      // A capture record counts only where no analysis record stands over it.
      if (std::string(record) == ".xml") fs::remove(copy + "/" + bad + "A.XML");
      const std::string path = copy + "/" + bad + record;
      std::string text = test::readFile(path);
      const size_t at = text.find(" s=\"");
      ASSERT_NE(at, std::string::npos);
      text.replace(at + 4, text.find('"', at + 4) - at - 4, value);
      test::writeFile(path, text);
      const std::string said =
          path + ": s=\"" + value + "\" is no finite number; " + bad + " is passed over";

      const CliRun list = test::runKv2cli("list '" + copy + "'", false, kTimeLimit);
      EXPECT_EQ(list.status, 0) << list.err;
      EXPECT_NE(list.err.find(said), std::string::npos) << list.err;
      EXPECT_NE(list.out.find("passed over"), std::string::npos) << list.out;

      fs::remove(copy + "/" + good + "A.XML");
      const CliRun run = test::runKv2cli(analyse + copy + "'", false, kTimeLimit);
      EXPECT_EQ(run.status, 3) << run.err;
      EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("Cannot analyze " + bad), std::string::npos) << run.err;
      EXPECT_NE(run.out.find(summaryLine("not written", 1)), std::string::npos) << run.out;
      EXPECT_EQ(test::readFile(path), text);
      EXPECT_TRUE(fs::exists(copy + "/" + good + "A.XML"));

      const CliRun summary = test::runKv2cli(
          "summary --home '" + home + "' -o '" + copy + "/summary.csv' '" + copy + "'", false,
          kTimeLimit);
      EXPECT_EQ(summary.status, 0) << summary.err;
      EXPECT_NE(summary.err.find(said), std::string::npos) << summary.err;
    }
  }
}

}  // namespace
}  // namespace kv2
