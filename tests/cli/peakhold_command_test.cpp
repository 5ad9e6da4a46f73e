// kv2cli peakhold: the real program making a synthetic clip's P image, into
// another file with -o, keeping an existing file with --no, and refusing a
// clip that is not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/cli_run.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::CliRun;
using test::runKv2cli;
using test::TempDir;

// A 54-byte header plus 320 * 240 pixels at 3 bytes each gives 230454 bytes. Each row is 960
// bytes, a multiple of 4, so there are no padding bytes; the size matches the 320x240 clip made at
// 418.
constexpr size_t kBmpSize = 54 + 320 * 240 * 3;

TEST(CliPeakhold, WritesTheClipsPImageOrTheGivenFile) {
  TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  const std::string clips = dir.path() + "/clips";
  ASSERT_EQ(runKv2cli("synth '" + clips + "' --kind sporadic --size 320x240").status, 0);
  std::string base;
  // base is the stem of the clip's .xml file; when several exist, the last one iterated is kept.
  for (const auto& e : std::filesystem::directory_iterator(clips))
    if (e.path().extension() == ".xml") base = e.path().stem().string();
  ASSERT_FALSE(base.empty());
  const std::string pImage = clips + "/" + base + "P.BMP";
  // The P image written by synth is removed, so the first peakhold run has to create it.
  std::filesystem::remove(pImage);

  const CliRun made = runKv2cli("peakhold --home '" + home + "' '" + clips + "/" + base + "'");
  ASSERT_EQ(made.status, 0) << made.out;
  EXPECT_NE(made.out.find(base + "P.BMP: "), std::string::npos) << made.out;
  const std::string image = test::readFile(pImage);
  ASSERT_EQ(image.size(), kBmpSize);
  EXPECT_EQ(image.substr(0, 2), "BM");

  const std::string other = dir.path() + "/other.bmp";
  const CliRun copy =
      runKv2cli("peakhold -o '" + other + "' --home '" + home + "' '" + clips + "/" + base + "'");
  ASSERT_EQ(copy.status, 0) << copy.out;
  // With -o, the image goes to the given file and is byte for byte the same as the clip's own P
  // image.
  EXPECT_EQ(test::readFile(other), image);

  test::writeFile(other, "kept");
  const CliRun kept = runKv2cli("peakhold --no -o '" + other + "' --home '" + home + "' '" + clips +
                                "/" + base + "'");
  EXPECT_EQ(kept.status, 1) << kept.out;
  EXPECT_NE(kept.out.find("file already exists overwrite? -> no"), std::string::npos) << kept.out;
  EXPECT_EQ(test::readFile(other), "kept");

  const CliRun missing =
      runKv2cli("peakhold --home '" + home + "' '" + clips + "/M20000101_000000_X'");
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_NE(missing.out.find("has no video"), std::string::npos) << missing.out;
}

}  // namespace
}  // namespace kv2
