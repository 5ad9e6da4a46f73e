// kv2cli mask: the automatic masks of a synthetic clip, counted, written as
// the clip's N.BMP only with --save, and the usage errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "astro/calibration/bmp_file.h"
#include "astro/calibration/mask_layer.h"
#include "core/storage/settings.h"
#include "tests/cli/cli_run.h"
#include "tests/support/program_home.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::CliRun;
using test::runKv2cli;
using test::TempDir;

long countOf(const std::string& out, const std::string& kind) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex(kind + " (\\d+)"))) return -1;
  return std::stol(m[1]);
}

TEST(CliMask, BuildsTheMasksAndSavesThemOnlyWhenAsked) {
  TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  ASSERT_EQ(runKv2cli("synth '" + dir.path() + "/clips' --kind sporadic --size 640x480").status, 0);
  std::string base;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() + "/clips"))
    if (e.path().extension() == ".xml") base = e.path().stem().string();
  ASSERT_FALSE(base.empty());
  const std::string clip = "'" + dir.path() + "/clips/" + base + "' --home '" + home + "'";
  const std::string nBmp = dir.path() + "/clips/" + base + "N.BMP";

  const CliRun star = runKv2cli("mask " + clip + " --star");
  ASSERT_EQ(star.status, 0) << star.out;
  EXPECT_GT(countOf(star.out, "star-mask"), 20) << star.out;
  EXPECT_FALSE(std::filesystem::exists(nBmp));

  const CliRun ground = runKv2cli("mask " + clip + " --ground");
  ASSERT_EQ(ground.status, 0) << ground.out;
  // The text band of the synthetic clip (16 rows) at least.
  EXPECT_GE(countOf(ground.out, "opt-mask"), 640 * 16) << ground.out;

  const CliRun saved = runKv2cli("mask " + clip + " --auto --save");
  ASSERT_EQ(saved.status, 0) << saved.out;
  ASSERT_TRUE(std::filesystem::exists(nBmp)) << saved.out;
  FrameImage layer;
  Settings settings;
  ASSERT_TRUE(readBmp(nBmp, &layer, &settings));
  long stars = 0;
  for (size_t i = 0; i < layer.pixels.size(); i += 3)
    stars += (layer.pixels[i] & kMaskScintillation) == kMaskScintillation;
  EXPECT_EQ(stars, countOf(saved.out, "star-mask"));
  EXPECT_GT(stars, countOf(ground.out, "star-mask"));

  // The next load takes the saved layer: the ground mask alone leaves its
  // star mask as saved (a layer from the capture mask has far fewer).
  const CliRun again = runKv2cli("mask " + clip + " --ground");
  EXPECT_EQ(countOf(again.out, "star-mask"), stars) << again.out;
}

TEST(CliMask, UsageErrors) {
  TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  for (const std::string& args :
       {std::string("mask"), "mask '" + dir.path() + "/M1' --star --ground",
        "mask '" + dir.path() + "/M1'"}) {
    const CliRun run = runKv2cli(args + " --home '" + home + "'");
    EXPECT_EQ(run.status, 2) << args << "\n" << run.out;
    EXPECT_NE(run.out.find("usage"), std::string::npos) << run.out;
  }
  const CliRun missing = runKv2cli("mask '" + dir.path() + "/M1' --star --home '" + home + "'");
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_NE(missing.out.find("M1: no such clip"), std::string::npos) << missing.out;
}

}  // namespace
}  // namespace kv2
