// kv2cli profile and settings: a profile made from the command line reads
// back and changes within the editors' limits, refused values leave every
// file as it was, and the profile analyze is given, or that the directory
// table names, is the one the analysis records carry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/cli/cli_run.h"
#include "tests/support/program_home.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::runKv2cli;
using test::TempDir;

std::string q(const std::string& text) { return "'" + text + "'"; }

// The value shown for a field by "profile show" ("az         123.4").
std::string shown(const std::string& out, const std::string& field) {
  const std::string key = "\n" + field + " ";
  const size_t at = ("\n" + out).find(key);
  if (at == std::string::npos) return "(missing)";
  size_t from = at + key.size() - 1;
  while (from < out.size() && out[from] == ' ') ++from;
  return out.substr(from, out.find('\n', from) - from);
}

double attribute(const std::string& record, const std::string& name) {
  const size_t at = record.find(" " + name + "=\"");
  if (at == std::string::npos) return std::nan("");
  return std::atof(record.c_str() + at + name.size() + 3);
}

const char* kNewCam =
    "profile new cam1 --lon=-71.5 --lat=-33.4 --alt 850 --tz=-14400 --az 123.4 --el 38.5 "
    "--roll 2.5 --fov 62 --size 1280x720 --lid Andes --sid AN1";

TEST(ProfileCommand, NewProfileReadsBackAndChangesWithinTheLimits) {
  TempDir home;
  CliRun made = runKv2cli(std::string(kNewCam) + " --home " + q(home.path()));
  ASSERT_EQ(made.status, 0) << made.out;
  const std::string file = home.file("PROF/cam1.XML");
  ASSERT_TRUE(fs::exists(file)) << made.out;

  CliRun show = runKv2cli("profile show cam1 --home " + q(home.path()));
  ASSERT_EQ(show.status, 0) << show.out;
  const struct {
    const char* field;
    const char* value;
  } expected[] = {{"lng", "288.5"}, {"lat", "-33.4"}, {"alt", "850"},   {"tz", "-14400"},
                  {"az", "123.4"},  {"ev", "38.5"},   {"rot", "2.5"},   {"vx", "62"},
                  {"cx", "1280"},   {"cy", "720"},    {"lid", "Andes"}, {"sid", "AN1"},
                  {"k3", "0.06"}};
  for (const auto& e : expected) EXPECT_EQ(shown(show.out, e.field), e.value) << e.field;

  // The page's captions, the file's names and the settings keys all name fields;
  // a rotation above 180 degrees comes back into the range as on the page.
  CliRun set = runKv2cli(
      "profile set cam1 fovh=58.5 rot=200 AP.p_ev=40 memo='roof camera' "
      "--home " +
      q(home.path()));
  ASSERT_EQ(set.status, 0) << set.out;
  EXPECT_NE(set.out.find("rot=-160\n"), std::string::npos) << set.out;
  show = runKv2cli("profile show " + q(file));
  EXPECT_EQ(shown(show.out, "vx"), "58.5");
  EXPECT_EQ(shown(show.out, "rot"), "-160");
  EXPECT_EQ(shown(show.out, "ev"), "40");
  EXPECT_EQ(shown(show.out, "memo"), "roof camera");
  EXPECT_EQ(shown(show.out, "az"), "123.4");  // untouched

  const CliRun list = runKv2cli("profile list --home " + q(home.path()));
  EXPECT_NE(list.out.find("cam1.XML"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("sid=AN1"), std::string::npos) << list.out;

  // A second "new" of the same name replaces it only when asked to.
  EXPECT_EQ(runKv2cli(std::string(kNewCam) + " --home " + q(home.path())).status, 2);
  EXPECT_EQ(runKv2cli(std::string(kNewCam) + " --force --home " + q(home.path())).status, 0);
}

TEST(ProfileCommand, RefusedFieldsAndValuesLeaveTheFileAsItWas) {
  TempDir home;
  ASSERT_EQ(runKv2cli(std::string(kNewCam) + " --home " + q(home.path())).status, 0);
  const std::string file = home.file("PROF/cam1.XML");
  const std::string before = test::readFile(file);
  const struct {
    const char* pairs;
    const char* named;  // what the message must name
  } cases[] = {
      {"az=400", "az"},   {"ev=-91", "ev"},   {"k3=abc", "k3"},     {"fovh=-1", "fovh"},
      {"fovh=0", "fovh"}, {"vx=0.5", "vx"},   {"tz=1.5", "tz"},     {"levL=0", "levL"},
      {"cx=0", "cx"},     {"cy=99999", "cy"}, {"focus=3", "focus"}, {"az=100 lat=95", "lat"},
      {"az", "az"},
  };
  for (const auto& c : cases) {
    const CliRun run =
        runKv2cli(std::string("profile set cam1 ") + c.pairs + " --home " + q(home.path()));
    EXPECT_EQ(run.status, 2) << c.pairs << "\n" << run.out;
    EXPECT_NE(run.out.find(c.named), std::string::npos) << c.pairs << "\n" << run.out;
    EXPECT_EQ(test::readFile(file), before) << c.pairs;
  }
  // Options of "new" keep the same limits, and nothing is written. A field
  // of view of 0 put every object at the image centre.
  const struct {
    const char* options;
    const char* said;
  } refused[] = {{"--el 95 --fov 60", "'95' is no value for ev"},
                 {"--el 45 --fov 0", "'0' is no value for vx"}};
  for (const auto& c : refused) {
    const CliRun bad =
        runKv2cli(std::string("profile new cam2 --lon 10 --lat 50 --alt 0 --tz 0 --az 10 ") +
                  c.options + " --home " + q(home.path()));
    EXPECT_EQ(bad.status, 2) << c.options;
    EXPECT_NE(bad.out.find(c.said), std::string::npos) << bad.out;
    EXPECT_FALSE(fs::exists(home.file("PROF/cam2.XML")));
  }
  // A file that is no profile is said to be one.
  test::writeFile(home.file("PROF/junk.XML"), "<other a=\"1\"/>");
  const CliRun junk = runKv2cli("profile show junk.XML --home " + q(home.path()));
  EXPECT_EQ(junk.status, 1);
  EXPECT_NE(junk.out.find("holds no profile"), std::string::npos) << junk.out;
}

TEST(SettingsCommand, GetsAndSetsKeysCheckedAgainstTheirLimits) {
  TempDir home;
  const std::string file = home.file("KV2_PARAM.KVS");
  CliRun set = runKv2cli(
      "settings set AP.a_pos=1 AP.p_lat=-33.5 AP.p_tz=32400 AP.p_rot=270 --home " + q(home.path()));
  ASSERT_EQ(set.status, 0) << set.out;
  EXPECT_NE(set.out.find("AP.p_rot=-90\n"), std::string::npos) << set.out;
  const CliRun get = runKv2cli("settings get AP.a_pos AP.p_lat AP.p_tz --home " + q(home.path()));
  EXPECT_EQ(get.out, "AP.a_pos=1\nAP.p_lat=-33.5\nAP.p_tz=32400\n");
  const std::string before = test::readFile(file);
  // Keys of the other pages' editors keep their limits too.
  for (const char* bad :
       {"AP.a_pos=2", "AP.p_lat=95", "AP.p_tz=3.5", "AP.p_lng=-1", "AP.p_k3=1.5", "AP.m_slev=-5",
        "AP.m_slev=1e20", "AP.u_trimhead=-50", "AP.days=0", "AP.p_memo=a\nb"}) {
    const CliRun run = runKv2cli("settings set AP.p_lid=X " + q(bad) + " --home " + q(home.path()));
    EXPECT_EQ(run.status, 2) << bad << run.out;
    const std::string pair = bad;
    const std::string key = pair.substr(0, pair.find('=')), value = pair.substr(pair.find('=') + 1);
    EXPECT_NE(run.out.find("'" + value + "' is no value for " + key), std::string::npos)
        << bad << "\n"
        << run.out;
    EXPECT_EQ(test::readFile(file), before) << bad;
  }
  EXPECT_EQ(runKv2cli("settings set AP.nokey=1 --home " + q(home.path())).status, 2);
  EXPECT_EQ(runKv2cli("settings get AP.nokey --home " + q(home.path())).status, 2);
}

// One synthetic clip in a night directory and a profile pointing 30 degrees
// away from the settings' (az 180, ev 45).
struct Night {
  TempDir dir;
  std::string home = test::makeHomeWithData(dir);
  std::string clips = dir.file("clips");
  Night() {
    // No calibration: the record keeps the pointing analysed with.
    EXPECT_EQ(runKv2cli("settings set AP.a_pos=0 AP.a_M=0 --home " + q(home)).status, 0);
    EXPECT_EQ(runKv2cli("synth " + q(clips) + " --kind sporadic --size 640x480 --quiet").status, 0);
    EXPECT_EQ(runKv2cli("profile new east --lon 139 --lat 35 --alt 30 --tz 32400 --az 150 "
                        "--el 30 --fov 56 --size 640x480 --home " +
                        q(home))
                  .status,
              0);
  }
  std::string record() {
    const auto written = test::analysisRecords(clips);
    return written.size() == 1 ? written.begin()->second : std::string();
  }
};

TEST(ProfileCommand, AnalyzeUsesTheChosenOrTheDirectoryTablesProfile) {
  {
    SCOPED_TRACE("--profile");
    Night night;
    const CliRun run =
        runKv2cli("analyze --quiet --profile east --home " + q(night.home) + " " + q(night.clips));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("profile          east.XML  " + night.clips), std::string::npos)
        << run.out;
    EXPECT_NEAR(attribute(night.record(), "az"), 150.0, 1e-4);
    EXPECT_NEAR(attribute(night.record(), "ev"), 30.0, 1e-4);
    // Analysed again with another profile, the clip's earlier record gives way.
    ASSERT_EQ(runKv2cli("profile set east az=200 --home " + q(night.home)).status, 0);
    ASSERT_EQ(
        runKv2cli("analyze --quiet --profile east --home " + q(night.home) + " " + q(night.clips))
            .status,
        0);
    EXPECT_NEAR(attribute(night.record(), "az"), 200.0, 1e-4);
    const CliRun missing =
        runKv2cli("analyze --quiet --profile west --home " + q(night.home) + " " + q(night.clips));
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.out.find("holds no profile"), std::string::npos) << missing.out;
  }
  {
    SCOPED_TRACE("directory table");
    Night night;
    test::writeFile(night.home + "/KV2_DIR.csv",
                    "_Version,_use,_dir,_profile\n101,0,_" + night.clips + ",_east.XML\n");
    const CliRun info = runKv2cli("info --quiet --home " + q(night.home));
    EXPECT_NE(info.out.find("[ ] " + night.clips + "  profile east.XML\n"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("  east.XML\n"), std::string::npos) << info.out;
    const CliRun run = runKv2cli("analyze --quiet --home " + q(night.home) + " " + q(night.clips));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("profile          east.XML  " + night.clips), std::string::npos)
        << run.out;
    EXPECT_NEAR(attribute(night.record(), "az"), 150.0, 1e-4);
    EXPECT_NEAR(attribute(night.record(), "ev"), 30.0, 1e-4);
  }
}

}  // namespace
}  // namespace kv2
