// Calibration in kv2cli analyze and kv2cli calibrate from a profile whose
// pointing is off: a second batch over the same night gives the same
// records, and a clip that cannot be calibrated is said to be so (message,
// record, log, summary, exit status) and keeps the profile it had. With
// "adjust mag" alone the photometric line is fitted on the stars of the
// clip's still under its own profile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/storage/settings.h"
#include "core/storage/settings_file.h"
#include "tests/cli/cli_run.h"
#include "tests/support/recording_ui.h"
#include "tests/synth/truth_json.h"

namespace kv2 {
namespace {

using test::CliRun;

CliRun runCli(const std::string& arguments) {
  return test::runKv2cli(arguments, /*mergeErrors=*/false);
}

using SettingsChange = std::function<void(Settings&)>;

// The default settings (both calibration switches on) as change leaves them.
void writeSettingsFile(const std::string& home, const SettingsChange& change) {
  static Settings settings;  // large: not on the stack
  setSettingsDefaults(settings, home, home);
  change(settings);
  CAppUty file;
  ASSERT_EQ(writeSettings(settings, file, home), 1);
}

SettingsChange pointingOff(float dAz, float dEv, float dRot) {
  return [=](Settings& s) {
    s.profile.p_az += dAz;
    s.profile.p_ev += dEv;
    s.profile.p_rot += dRot;
  };
}

double attribute(const std::string& record, const std::string& name) {
  const size_t at = record.find(" " + name + "=\"");
  if (at == std::string::npos) return std::nan("");
  return std::atof(record.c_str() + at + name.size() + 3);
}

struct Night {
  test::TempDir dir;
  std::string home, clips;
  // synthOptions are added to kv2cli synth's.
  explicit Night(const SettingsChange& change, const std::string& synthOptions = "") {
    home = test::makeHomeWithData(dir);
    writeSettingsFile(home, change);
    clips = dir.file("clips");
    EXPECT_EQ(runCli("synth '" + clips + "' --kind sporadic --size 640x480 --quiet " + synthOptions)
                  .status,
              0);
  }
  CliRun analyze() const {
    return runCli("analyze --quiet --log --home '" + home + "' '" + clips + "'");
  }
};

TEST(BatchCalibration, ASecondRunGivesTheSameRecords) {
  const Night night(pointingOff(1.5f, -1.5f, 0.5f));
  const CliRun first = night.analyze();
  ASSERT_EQ(first.status, 0) << first.err;
  const auto records = test::analysisRecords(night.clips);
  ASSERT_EQ(records.size(), 1u);
  const std::string& record = records.begin()->second;
  EXPECT_NE(record.find("<kv2_calib status=\"calibrated\""), std::string::npos) << record;
  EXPECT_NEAR(attribute(record, "az"), CameraProfile{}.p_az, 0.1);
  // The second run starts from the settings' profile again, not from the
  // calibrated one the first record holds.
  const CliRun second = night.analyze();
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(test::analysisRecords(night.clips), records);
}

// Pointing 25 degrees off: far beyond what the first match searches.
TEST(BatchCalibration, AClipThatCannotBeCalibratedIsSaidToBeSo) {
  const Night night(pointingOff(25.0f, 0.0f, 0.0f));
  const CliRun run = night.analyze();
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.err.find(" not calibrated: "), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("calibrated 0, not calibrated 1: "), std::string::npos) << run.out;
  const auto records = test::analysisRecords(night.clips);
  ASSERT_EQ(records.size(), 1u);
  const std::string& record = records.begin()->second;
  EXPECT_NE(record.find("<kv2_calib status=\"not calibrated\""), std::string::npos) << record;
  // No wrong fit stored: the settings' profile, no star links.
  EXPECT_NEAR(attribute(record, "az"), CameraProfile{}.p_az + 25.0, 1e-3);
  EXPECT_EQ(static_cast<int>(attribute(record, "rstar")), 0);
  const std::string base = records.begin()->first.substr(0, records.begin()->first.size() - 5);
  const std::string log = test::readFile(night.clips + "/" + base + ".txt");
  EXPECT_NE(log.find("kv2_calib not calibrated: "), std::string::npos) << log;

  // kv2cli calibrate refuses the same clip and saves nothing.
  const CliRun calibrate = runCli("calibrate '" + night.clips + "/" + base +
                                  "' --save-profile p_far.XML --home '" + night.home + "'");
  EXPECT_EQ(calibrate.status, 1) << calibrate.out;
  EXPECT_NE(calibrate.out.find("not calibrated: "), std::string::npos) << calibrate.out;
  EXPECT_FALSE(std::filesystem::exists(night.home + "/PROF/p_far.XML"));
}

// The clip's profile is the true one and it has no capture mask: its star
// masks come from its noisy peak-hold still. The line must be fitted on the
// stars there, not on noise linked to whatever star lies near.
TEST(BatchCalibration, AdjustMagAloneFitsTheLineOnTheStarsOfTheStill) {
  const Night night(
      [](Settings& s) {
        s.a_pos = 0;
        s.a_M = 1;
      },
      "--no-mask");
  const CliRun run = night.analyze();
  ASSERT_EQ(run.status, 0) << run.err;
  const auto records = test::analysisRecords(night.clips);
  ASSERT_EQ(records.size(), 1u);
  const std::string& record = records.begin()->second;
  EXPECT_NEAR(attribute(record, "az"), CameraProfile{}.p_az, 1e-4);  // not adjusted
  const std::string base = records.begin()->first.substr(0, records.begin()->first.size() - 5);
  test::JsonValue truth;
  ASSERT_TRUE(test::parseTruth(test::readFile(night.clips + "/" + base + ".truth.json"), truth));
  // Stars to magnitude 5 stand some 5 noise deviations out of this still.
  int shown = 0;
  for (const auto& star : truth.at("stars")) shown += star.at("mag").get<double>() < 5.0;
  EXPECT_GE(attribute(record, "rstar"), 8) << record;
  EXPECT_LE(attribute(record, "rstar"), shown) << record;
  EXPECT_LT(attribute(record, "ddega"), 0.05) << record;  // within half a pixel
  EXPECT_GE(attribute(record, "errm"), 0) << record;      // -1: no line fitted
  // The generator's response: L = 10^(0.4 (zero point - m)) grey levels.
  const double zeroPoint = truth.at("photometry").at("zero_point").get<double>();
  EXPECT_NEAR(attribute(record, "maxMag"), zeroPoint - 2.5 * std::log10(255.0), 0.4) << record;
}

}  // namespace
}  // namespace kv2
