// The night pass of kv2cli analyze: a clip whose own stars cannot calibrate
// it (cloud over the whole still) takes the profile of the calibrated clip
// of the same camera nearest in time, says so in its record, and the batch
// ends well; the same records come out whatever the number of jobs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/storage/settings.h"
#include "core/storage/settings_file.h"
#include "tests/cli/cli_run.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::CliRun;

CliRun runCli(const std::string& arguments) {
  return test::runKv2cli(arguments, /*mergeErrors=*/false);
}

double attribute(const std::string& record, const std::string& name) {
  const size_t at = record.find(" " + name + "=\"");
  if (at == std::string::npos) return std::nan("");
  return std::atof(record.c_str() + at + name.size() + 3);
}

// Covers the still with an even grey, as cloud does, and drops the capture
// mask with its star masks: nothing is left to calibrate on.
void cloudOver(const std::string& still) {
  std::string bytes = test::readFile(still);
  ASSERT_GT(bytes.size(), 54u);
  const uint32_t offset = static_cast<uint8_t>(bytes[10]) | static_cast<uint8_t>(bytes[11]) << 8 |
                          static_cast<uint8_t>(bytes[12]) << 16 |
                          static_cast<uint32_t>(static_cast<uint8_t>(bytes[13])) << 24;
  ASSERT_LT(offset, bytes.size());
  for (size_t i = offset; i < bytes.size(); ++i) bytes[i] = 40;
  std::ofstream(still, std::ios::binary) << bytes;
}

struct CloudyNight {
  test::TempDir dir;
  std::string home, clips;
  CloudyNight() {
    home = test::makeHomeWithData(dir);
    static Settings settings;  // large: not on the stack
    setSettingsDefaults(settings, home, home);
    settings.profile.p_az += 1.5f;
    settings.profile.p_ev -= 1.0f;
    settings.profile.p_rot += 0.5f;
    CAppUty file;
    EXPECT_EQ(writeSettings(settings, file, home), 1);
    clips = dir.file("clips");
    for (const char* time : {"2026-08-12T22:00:00", "2026-08-12T22:20:00", "2026-08-12T23:30:00"})
      EXPECT_EQ(runCli("synth '" + clips + "' --kind sporadic --size 640x480 --head 10 --tail 8 " +
                       "--quiet --time " + time)
                    .status,
                0);
    cloudOver(clips + "/M20260812_222000P.BMP");
    std::filesystem::remove(clips + "/M20260812_222000M.BMP");
  }
  CliRun analyze(int jobs) const {
    return runCli("analyze --quiet --jobs " + std::to_string(jobs) + " --home '" + home + "' '" +
                  clips + "'");
  }
};

TEST(NightProfile, AClipCalibratedByNoneOfItsStarsTakesTheNearestCalibratedClipsProfile) {
  const CloudyNight night;
  const CliRun run = night.analyze(1);
  EXPECT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("calibrated 2, night profile 1, not calibrated 0"), std::string::npos)
      << run.out;
  EXPECT_NE(run.err.find("M20260812_222000 night profile of M20260812_220000"), std::string::npos)
      << run.err;
  const auto records = test::analysisRecords(night.clips);
  ASSERT_EQ(records.size(), 3u);
  const std::string& donor = records.at("M20260812_220000A.XML");
  const std::string& cloudy = records.at("M20260812_222000A.XML");
  EXPECT_NE(donor.find("<kv2_calib status=\"calibrated\""), std::string::npos) << donor;
  EXPECT_NE(cloudy.find("<kv2_calib status=\"night profile\" reason=\"too few stars\" "
                        "from=\"M20260812_220000\"/>"),
            std::string::npos)
      << cloudy;
  // The calibrated pointing and lens, not the rough start of the settings.
  for (const char* key : {"az", "ev", "rot", "vx", "k2", "k3", "dx", "dy"})
    EXPECT_EQ(attribute(cloudy, key), attribute(donor, key)) << key;
  // The truth is the default profile; the rough start is 1.5 degrees off.
  EXPECT_NEAR(attribute(cloudy, "az"), CameraProfile{}.p_az, 0.1);

  // Workers share the first pass; the night pass sees every record alike.
  for (const auto& [name, text] : records) std::filesystem::remove(night.clips + "/" + name);
  const CliRun shared = night.analyze(2);
  EXPECT_EQ(shared.status, 0) << shared.err;
  const auto again = test::analysisRecords(night.clips);
  ASSERT_EQ(again.size(), records.size());
  for (const auto& [name, text] : records) EXPECT_TRUE(again.at(name) == text) << name;
}

}  // namespace
}  // namespace kv2
