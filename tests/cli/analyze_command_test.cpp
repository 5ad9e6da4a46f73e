// kv2cli analyze: the real program over a synthetic night, in one process
// and in two, over a night with broken clips, and calibrating a clip whose
// profile is off before analysing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "core/storage/camera_profile.h"
#include "core/storage/settings.h"
#include "core/storage/settings_file.h"
#include "tests/cli/cli_run.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

namespace fs = std::filesystem;

using test::CliRun;

// Keeps standard output and standard error apart.
CliRun runCli(const test::TempDir&, const std::string& arguments) {
  return test::runKv2cli(arguments, /*mergeErrors=*/false);
}

std::string makeHome(const test::TempDir& dir) { return test::makeHomeWithData(dir); }


int videos(const std::string& night) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(night)) n += e.path().extension() == ".avi";
  return n;
}

TEST(AnalyzeCommand, WritesOneRecordPerClipTheSameWithTwoJobs) {
  test::TempDir dir;
  const std::string home = makeHome(dir);
  const std::string night = dir.file("night");
  ASSERT_EQ(runCli(dir, "synth '" + night + "' --preset demo --seed 1 --quiet").status, 0);
  const int clips = videos(night);
  ASSERT_GT(clips, 2);

  const CliRun one = runCli(dir, "analyze --home '" + home + "' '" + night + "'");
  ASSERT_EQ(one.status, 0) << one.err;
  const auto first = test::analysisRecords(night);
  EXPECT_EQ(static_cast<int>(first.size()), clips);
  EXPECT_NE(one.out.find("analysed         " + std::string(clips < 10 ? "       " : "      ") +
                         std::to_string(clips)),
            std::string::npos)
      << one.out;
  EXPECT_NE(one.err.find("clip 1 of " + std::to_string(clips)), std::string::npos) << one.err;
  // The program directory is read, never written.
  EXPECT_FALSE(fs::exists(home + "/KV2_PARAM.KVS"));

  for (const auto& [name, text] : first) fs::remove(night + "/" + name);
  const CliRun two = runCli(dir, "analyze --jobs 2 --home '" + home + "' '" + night + "'");
  ASSERT_EQ(two.status, 0) << two.err;
  const auto second = test::analysisRecords(night);
  ASSERT_EQ(second.size(), first.size());
  for (const auto& [name, text] : first) EXPECT_TRUE(second.at(name) == text) << name;
  // The summary counts the records of both processes, each once.
  const auto counts = [](const std::string& out) {
    const size_t from = out.find("clips"), to = out.find("time");
    return from < to && to != std::string::npos ? out.substr(from, to - from) : out;
  };
  EXPECT_EQ(counts(two.out), counts(one.out));
}

TEST(AnalyzeCommand, BrokenClipsGetAMessageAndTheBatchGoesOn) {
  test::TempDir dir;
  const std::string home = makeHome(dir);
  const std::string night = dir.file("night");
  ASSERT_EQ(runCli(dir, "synth '" + night + "' --preset demo --seed 1 --quiet").status, 0);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(night))
    if (e.path().extension() == ".avi") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 6u);
  auto path = [&](int i, const std::string& suffix) { return night + "/" + names[i] + suffix; };
  // 0: truncated video; 1: not a video; 2: no capture record; 3: frame rate 0;
  // 4: a frame size the profile does not expect; 5 and later: good.
  fs::resize_file(path(0, ".avi"), fs::file_size(path(0, ".avi")) / 3);
  test::writeFile(path(1, ".avi"), std::string(200000, '\x5a'));
  fs::remove(path(2, ".xml"));
  std::string record = test::readFile(path(3, ".xml"));
  const size_t at = record.find("fps=\"");
  ASSERT_NE(at, std::string::npos);
  record.replace(at, record.find('"', at + 5) - at + 1, "fps=\"0\"");
  test::writeFile(path(3, ".xml"), record);
  const std::string small = dir.file("small.avi");
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -i '" + path(4, ".avi") +
                         "' -vf scale=320:240 -c:v huffyuv '" + small + "'")
                            .c_str()),
            0);
  fs::rename(small, path(4, ".avi"));

  const CliRun run = runCli(dir, "analyze --quiet --home '" + home + "' '" + night + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Cannot analyze " + names[1] + ": no frame of its video could be read"),
            std::string::npos)
      << run.err;
  // A frame size the record does not expect is said once, with the clip.
  EXPECT_NE(run.err.find("Cannot analyze " + names[4] +
                         ": its video's frames are 320x240, its record says 640x480"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("Cannot analyze " + names[4] + ": no frame"), std::string::npos);
  EXPECT_EQ(run.err.find("Frame size"), std::string::npos) << run.err;
  const auto written = test::analysisRecords(night);
  EXPECT_FALSE(written.count(names[1] + "A.XML"));
  EXPECT_FALSE(written.count(names[4] + "A.XML"));
  for (int i : {0, 2, 3}) EXPECT_TRUE(written.count(names[i] + "A.XML")) << names[i];
  for (size_t i = 5; i < names.size(); ++i) EXPECT_TRUE(written.count(names[i] + "A.XML"));
}

// The value of attribute name="..." in a record (NaN when missing).
double attribute(const std::string& record, const std::string& name) {
  const size_t at = record.find(" " + name + "=\"");
  if (at == std::string::npos) return std::nan("");
  return std::atof(record.c_str() + at + name.size() + 3);
}

// The settings file of a program directory: the defaults with the camera
// pointing off by (dAz, dEv, dRot) degrees and the "analyze all" calibration
// switched as asked.
void writeSettingsFile(const std::string& home, float dAz, float dEv, float dRot, bool calibrate) {
  static Settings settings;  // large: not on the stack
  setSettingsDefaults(settings, home, home);
  settings.profile.p_az += dAz;
  settings.profile.p_ev += dEv;
  settings.profile.p_rot += dRot;
  settings.a_pos = calibrate ? 1 : 0;
  settings.a_M = calibrate ? 1 : 0;
  CAppUty file;
  ASSERT_EQ(writeSettings(settings, file, home), 1);
}

// The clip's capture profile is the program's (az 180, ev 45, rot 0); the
// settings start the analysis a third of a degree off.
TEST(AnalyzeCommand, CalibratesEachClipFirstWhenAdjustPosIsOn) {
  const CameraProfile truth;
  static const Settings defaults;
  const float dAz = 0.3f, dEv = -0.3f, dRot = 0.4f;
  for (bool calibrate : {true, false}) {
    SCOPED_TRACE(calibrate ? "a_pos and a_M on" : "a_pos and a_M off");
    test::TempDir dir;
    const std::string home = makeHome(dir);
    writeSettingsFile(home, dAz, dEv, dRot, calibrate);
    const std::string clips = dir.file("clips");
    ASSERT_EQ(runCli(dir, "synth '" + clips + "' --kind sporadic --size 640x480 --quiet").status,
              0);
    const CliRun run = runCli(dir, "analyze --quiet --log --home '" + home + "' '" + clips + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto written = test::analysisRecords(clips);
    ASSERT_EQ(written.size(), 1u);
    const std::string& record = written.begin()->second;
    const std::string base = written.begin()->first.substr(0, written.begin()->first.size() - 5);
    const std::string log = test::readFile(clips + "/" + base + ".txt");
    const double az = attribute(record, "az"), ev = attribute(record, "ev");
    const double rot = attribute(record, "rot");
    const int rstar = static_cast<int>(attribute(record, "rstar"));
    const double ddega = attribute(record, "ddega");
    int mslinks = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) mslinks += line.rfind("\tmslink x=", 0) == 0;

    if (!calibrate) {
      // The profile analysed with is the one the settings gave, untouched.
      EXPECT_NEAR(az, truth.p_az + dAz, 1e-4);
      EXPECT_NEAR(ev, truth.p_ev + dEv, 1e-4);
      EXPECT_NEAR(rot, truth.p_rot + dRot, 1e-4);
      EXPECT_EQ(rstar, 0);
      EXPECT_DOUBLE_EQ(ddega, -1.0);
      EXPECT_NE(log.find("kv2_refstars count=0 ddeg_ave=-1.0000 ddeg_max=-1.0000\n"),
                std::string::npos)
          << log;
      EXPECT_EQ(mslinks, 0);
      EXPECT_DOUBLE_EQ(attribute(record, "maxMag"), defaults.maxm);
      continue;
    }
    // The pointing went back to the truth, the links fit to under a pixel
    // (56 degrees over 640 pixels; they reach down to the faint star images
    // of a star mask built from the still, whose centroids the noise moves)
    // and every valid link is logged.
    EXPECT_NEAR(az, truth.p_az, 0.1);
    EXPECT_NEAR(ev, truth.p_ev, 0.1);
    EXPECT_NEAR(rot, truth.p_rot, 0.15);
    EXPECT_GE(rstar, 20);
    EXPECT_GE(ddega, 0.0);
    EXPECT_LT(ddega, 1.0 * truth.p_vx / 640);
    EXPECT_NE(record.find("<kv2_calib status=\"calibrated\""), std::string::npos);
    EXPECT_NE(log.find("kv2_calib calibrated "), std::string::npos);
    EXPECT_NE(run.out.find("calibrated 1, not calibrated 0"), std::string::npos) << run.out;
    EXPECT_EQ(mslinks, rstar);
    EXPECT_NE(attribute(record, "maxMag"), defaults.maxm);  // the photometric line was fitted
    char header[64];
    std::snprintf(header, sizeof header, "kv2_refstars count=%d ddeg_ave=%.4f", rstar, ddega);
    EXPECT_NE(log.find(header), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace kv2
