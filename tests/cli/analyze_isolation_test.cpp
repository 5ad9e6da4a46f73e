// kv2cli analyze: one clip never changes another's record. A night of two
// cameras with mixed frame sizes, codecs and field orders gives every clip the
// record it gets when analysed alone, in either order, with one process and
// with two.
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

TEST(AnalyzeIsolation, AMixedNightGivesEachClipItsRecordAloneInAnyOrder) {
  test::TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  // Two cameras, each with its own directory, frame sizes, codecs and field
  // orders; the larger clip of each first, so that its buffers would shape
  // the smaller ones after it.
  struct Clip {
    const char* camera;
    const char* kind;
    const char* size;
    const char* codec;
    const char* interlace;
    const char* time;
  };
  const Clip clips[] = {
      {"cam1", "sporadic", "800x600", "huffyuv", "none", "2026-08-12T21:00:00"},
      {"cam2", "shower --stream PER", "640x480", "wmv2", "bbf0", "2026-08-12T21:02:00"},
      {"cam1", "plane", "640x480", "mjpeg", "bbf1", "2026-08-12T21:05:00"},
      {"cam2", "sporadic", "320x240", "rawvideo", "none", "2026-08-12T21:10:00"}};
  for (const Clip& c : clips)
    ASSERT_EQ(runCli(std::string("synth '") + dir.file(c.camera) + "' --kind " + c.kind +
                     " --size " + c.size + " --codec " + c.codec + " --interlace " + c.interlace +
                     " --time " + c.time + " --duration 1 --no-log --quiet --home '" + home + "'")
                  .status,
              0)
        << c.camera << " " << c.time;
  const std::vector<std::string> cameras = {dir.file("cam1"), dir.file("cam2")};
  std::vector<std::pair<std::string, std::string>> bases;  // directory, base name
  for (const std::string& camera : cameras)
    for (const auto& e : fs::directory_iterator(camera))
      if (e.path().extension() == ".avi" || e.path().extension() == ".wmv")
        bases.emplace_back(camera, e.path().stem().string());
  ASSERT_EQ(bases.size(), 4u);
  const auto analyze = [&](const std::string& options, const std::vector<std::string>& dirs) {
    std::string line = "analyze --quiet " + options + " --home '" + home + "'";
    for (const std::string& d : dirs) line += " '" + d + "'";
    return runCli(line);
  };
  const auto allRecords = [&] {
    std::map<std::string, std::string> out;
    for (const std::string& camera : cameras) out.merge(test::analysisRecords(camera));
    return out;
  };

  // Each clip alone: the other clips set aside, both directories analysed.
  const std::string aside = dir.file("aside");
  std::map<std::string, std::string> alone;
  for (const auto& [camera, base] : bases) {
    for (const auto& [otherCamera, other] : bases) {
      if (other == base) continue;
      fs::create_directories(fs::path(aside) / fs::path(otherCamera).filename());
      for (const fs::path& p : clipFiles(otherCamera, other))
        fs::rename(p, fs::path(aside) / fs::path(otherCamera).filename() / p.filename());
    }
    const CliRun run = analyze("", cameras);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto written = allRecords();
    ASSERT_EQ(written.size(), 1u) << base;
    alone[written.begin()->first] = written.begin()->second;
    for (const std::string& d : cameras) removeRecords(d);
    for (const std::string& d : cameras)
      for (const auto& e : fs::directory_iterator(fs::path(aside) / fs::path(d).filename()))
        fs::rename(e.path(), fs::path(d) / e.path().filename());
  }

  const struct {
    const char* name;
    const char* options;
    std::vector<std::string> dirs;
  } runs[] = {{"one job", "--jobs 1", cameras},
              {"cameras the other way round", "--jobs 1", {cameras[1], cameras[0]}},
              {"two jobs", "--jobs 2", cameras}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    for (const std::string& d : cameras) removeRecords(d);
    const CliRun run = analyze(r.options, r.dirs);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto together = allRecords();
    ASSERT_EQ(together.size(), alone.size());
    for (const auto& [name, text] : alone) EXPECT_TRUE(together.at(name) == text) << name;
  }
}

}  // namespace
}  // namespace kv2
