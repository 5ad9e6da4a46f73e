// kv2cli analyze: one clip never changes another's record. A night of two
// frame sizes gives every clip the record it gets when analysed alone, with
// one process and with two.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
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


void removeRecords(const std::string& night) {
  for (const auto& [name, text] : test::analysisRecords(night)) fs::remove(night + "/" + name);
}

// The files of the clip with base name `base` (its video, record, stills, mask).
std::vector<fs::path> clipFiles(const std::string& dir, const std::string& base) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(base, 0) == 0) out.push_back(e.path());
  return out;
}

TEST(AnalyzeIsolation, TwoFrameSizesInOneNightGiveEachClipItsRecordAlone) {
  test::TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  const std::string night = dir.file("night");
  // The larger clip first: its buffers must not shape the smaller ones after it.
  struct Clip {
    const char* kind;
    const char* size;
    const char* time;
  };
  const Clip clips[] = {{"sporadic", "800x600", "2026-08-12T21:00:00"},
                        {"plane", "640x480", "2026-08-12T21:05:00"},
                        {"sporadic", "640x480", "2026-08-12T21:10:00"}};
  for (const Clip& c : clips)
    ASSERT_EQ(runCli(std::string("synth '") + night + "' --kind " + c.kind + " --size " + c.size +
                     " --time " + c.time + " --duration 1 --no-log --quiet --home '" + home + "'")
                  .status,
              0);
  std::vector<std::string> bases;
  for (const auto& e : fs::directory_iterator(night))
    if (e.path().extension() == ".avi") bases.push_back(e.path().stem().string());
  std::sort(bases.begin(), bases.end());
  ASSERT_EQ(bases.size(), 3u);

  // Each clip alone in the night's directory (the others set aside).
  const std::string aside = dir.file("aside");
  fs::create_directories(aside);
  std::map<std::string, std::string> alone;
  for (const std::string& base : bases) {
    for (const std::string& other : bases)
      if (other != base)
        for (const fs::path& p : clipFiles(night, other))
          fs::rename(p, fs::path(aside) / p.filename());
    const CliRun run = runCli("analyze --quiet --home '" + home + "' '" + night + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto written = test::analysisRecords(night);
    ASSERT_EQ(written.size(), 1u) << base;
    alone[written.begin()->first] = written.begin()->second;
    removeRecords(night);
    for (const auto& e : fs::directory_iterator(aside))
      fs::rename(e.path(), fs::path(night) / e.path().filename());
  }

  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    removeRecords(night);
    const CliRun run = runCli(std::string("analyze --quiet --jobs ") + jobs + " --home '" + home +
                              "' '" + night + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto together = test::analysisRecords(night);
    ASSERT_EQ(together.size(), alone.size());
    for (const auto& [name, text] : alone) EXPECT_TRUE(together.at(name) == text) << name;
  }
}

}  // namespace
}  // namespace kv2
