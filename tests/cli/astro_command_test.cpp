// kv2cli astro answers each conversion from the command line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/calibration/profile_file.h"
#include "core/app_state.h"
#include "core/clip_hooks.h"
#include "core/storage/cell_table.h"
#include "core/storage/settings.h"
#include "core/storage/string_pool.h"
#include "core/storage/table_schemas.h"
#include "tests/cli/cli_run.h"
#include "tests/support/recording_ui.h"

namespace {

using kv2::test::CliRun;

// Takes runKv2cli's defaults for everything past the arguments; every test below that uses it
// looks for answers and refusal reasons alike in run.out.
CliRun kv2cli(const std::string& arguments) { return kv2::test::runKv2cli(arguments); }

// The value of "key:" in the plain output, or "(missing)".
std::string field(const std::string& out, const std::string& key) {
  // Walks the output one line at a time; the last line counts even without a closing newline,
  // because end falls back to out.size().
  size_t pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(pos, end - pos);
    // Matches only where the line begins with key and a colon, so key "utc" never picks up the
    // "mjd_utc:" line.
    if (line.rfind(key + ":", 0) == 0) {
      // Skips the blanks after the colon; a line holding only "key:" and blanks gives "", which is
      // not the same as "(missing)". Example: "el_deg:   90.000000" gives "90.000000".
      const size_t value = line.find_first_not_of(' ', key.size() + 1);
      return value == std::string::npos ? "" : line.substr(value);
    }
    pos = end + 1;
  }
  return "(missing)";
}

// Each test runs the built program, so the whole fixture is skipped rather than failed when
// KV2_BUILD_DIR holds no kv2cli.
class AstroCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(KV2_BUILD_DIR) + "/kv2cli"))
      GTEST_SKIP() << "kv2cli is not built";
  }
};

// Values are compared as printed strings, so the number of decimals is part of each answer. Worked
// numbers: 23:30 local at --tz 32400 (9 h) is 14:30 UTC, and 14.5/24 gives the .60416667 of the
// MJD; JD 2451545.0 less 2400000.5 is MJD 51544.5; 588.5714 is 360 + 10 × 1280/56, ten degrees
// above the 45-degree centre; 100 km straight up from 500 m is 99.5 km.
TEST_F(AstroCommand, AnswersEachConversion) {
  struct Case {
    const char* arguments;
    const char* key;  // a line of the plain output: "key:", blanks, value
    const char* value;
  } cases[] = {
      {"time --clock '2024-08-12 23:30:00' --tz 32400 --lng 139.7", "utc",
       "2024-08-12 14:30:00.000"},
      {"time --clock '2024-08-12 23:30:00' --tz 32400 --lng 139.7", "mjd_utc", "60534.60416667"},
      {"time --utc '2000-01-01 12:00:00'", "gmst_hms", "18h41m50.548s"},
      {"time --jd 2451545.0", "mjd_utc", "51544.50000000"},
      {"to-horizontal --utc '2000-01-01 12:00:00' --lng 0 --lat 90 --ra 0 --dec 90", "el_deg",
       "90.000000"},
      {"to-equatorial --utc '2000-01-01 12:00:00' --lng 0 --lat 35 --az 123 --el 90", "dec_deg",
       "35.000000"},
      {"sun-date --year 2024 --sollong 140", "date", "2024-08-12"},
      {"sky-to-pixel --size 1280x720 --az 180 --ev 45 --fov 56 --k2 0 --k3 0 --atc 0 "
       "--sky-az 180 --sky-el 55",
       "y", "588.5714"},
      {"pixel-to-sky --size 1280x720 --az 180 --ev 45 --fov 56 --k2 0 --k3 0 --atc 0 "
       "--x 640 --y 588.5714286",
       "el_deg", "55.000000"},
      {"height --el 90 --height 100 --lat 35 --alt 500", "slant_km", "99.500"},
  };
  // Each case is a separate process, so one refused case cannot change the next one's answer.
  for (const auto& c : cases) {
    const CliRun run = kv2cli(std::string("astro ") + c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments << "\n" << run.out;
    EXPECT_EQ(field(run.out, c.key), c.value) << c.arguments << "\n" << run.out;
  }
}

// The expected 10.500 matches the one row's _LS of 10 and _dls of 0.5, and leap_second_file must
// name this very file, so the answer is shown to come from --home.
TEST_F(AstroCommand, LeapSecondsComeFromTheProgramDirectory) {
  kv2::test::TempDir home;
  kv2::test::writeFile(home.file("ZUZa_LSec.csv"),
                       "_Version,_Y,_M,_D,_LS,_dls\n101,1972,1,1,10,0.5\n");
  const CliRun run = kv2cli("astro time --utc '2024-01-01 00:00:00' --home " + home.path());
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(field(run.out, "tai_minus_utc_s"), "10.500");
  EXPECT_EQ(field(run.out, "leap_second_file"), home.file("ZUZa_LSec.csv"));
}

// rfind at position 0 checks a prefix: the JSON must open with the action and then the UTC, in
// that order.
TEST_F(AstroCommand, JsonForScripts) {
  const CliRun run = kv2cli("astro sun --utc '2024-03-20 03:06:00' --json");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.rfind("{\"action\": \"sun\", \"utc\": \"2024-03-20 03:06:00.000\"", 0), 0u)
      << run.out;
  EXPECT_NE(run.out.find("\"solar_longitude_deg\": 359.66"), std::string::npos) << run.out;
  // Scripts that read line by line need the output to end with a newline.
  EXPECT_EQ(run.out.back(), '\n');
}

// Every refusal must end with status 2 and give its reason: February 30, a time given twice, a
// missing longitude, a width of 17001, an elevation of 0 and a year past 2099.
TEST_F(AstroCommand, BadInputIsRefusedWithAReason) {
  struct Case {
    const char* arguments;
    const char* reason;
  } cases[] = {
      {"astro", "give one action"},
      {"astro nonsense", "unknown action 'nonsense'"},
      {"astro time --utc 2024-02-30", "out of range"},
      {"astro time --utc '2024-01-01 10:00' --mjd 60000", "give the time once"},
      {"astro to-horizontal --utc 2024-01-01 --ra 10 --dec 20", "needs --lng"},
      {"astro sky-to-pixel --size 17001x10 --sky-az 1 --sky-el 2", "--size"},
      {"astro height --el 0 --height 100 --lat 35", "above the horizon"},
      {"astro sun-date --year 2100 --sollong 3", "1900..2099"},
  };
  for (const auto& c : cases) {
    const CliRun run = kv2cli(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.out;
    EXPECT_NE(run.out.find(c.reason), std::string::npos) << c.arguments << "\n" << run.out;
  }
}

// Writes a profile file into PROF of the program directory home with the
// program's own profile saver: a 1280x720 camera looking south at 45 degrees
// without distortion or refraction, at 139.75 E 35.75 N (values a float
// holds exactly) on UTC+9.
std::string saveProfile(const std::string& home, const char* name) {
  using namespace kv2;
  // The recording UI lives only for this call; the path queued on it below is handed out while
  // saveProfileFile runs.
  test::ScopedRecordingUi ui;
  // The app state and clip hooks are process-wide, so they are reset before the profile is built
  // and again after it is saved, leaving nothing behind for other tests.
  resetAppState();
  resetClipHooks();
  AppState& state = appState();
  state.programDir = home;
  setSettingsDefaults(state.settings, home, home);
  PoolStore("initial str");
  state.clips = CreateTable(clipSchema);
  CameraProfile& p = state.settings.profile;
  p.p_az = 180, p.p_ev = 45, p.p_rot = 0, p.p_vx = 56, p.p_yx = 1, p.p_dx = 0, p.p_dy = 0;
  p.p_k2 = 0, p.p_k3 = 0, p.p_k4 = 0, p.p_atc = 0;
  // p_tz is in seconds: 32400 is UTC+9, the offset the --clock cases below rely on.
  p.p_lng = 139.75f, p.p_lat = 35.75f, p.p_alt = 40, p.p_tz = 32400;
  std::strcpy(p.p_lid, "SITE");
  std::strcpy(p.p_sid, "CAM1");
  // The frame size is saved with the profile; the JSON check below expects "size 1280x720" from
  // it.
  state.settings.cx = 1280;
  state.settings.cy = 720;
  const std::string path = home + "/" + kProfileDirName + "/" + name;
  ui.ui.queueChoice(path);
  const bool saved = saveProfileFile(state);
  resetAppState();
  resetClipHooks();
  // An empty string tells the caller that saving failed; the path itself is under PROF of home.
  return saved ? path : std::string();
}

// Each case runs once with the profile and once with the same camera and station given as options,
// and the two printed values must be identical strings for the key named.
TEST_F(AstroCommand, PixelConversionsTakeTheCameraFromAProfileFile) {
  kv2::test::TempDir home;
  const std::string path = saveProfile(home.path(), "p_SITE_CAM1_.XML");
  ASSERT_FALSE(path.empty());
  const std::string byName = "--home " + home.path() + " --profile p_SITE_CAM1_.XML";
  // The same camera and station given as options.
  const std::string camera = "--size 1280x720 --az 180 --ev 45 --fov 56 --k2 0 --k3 0 --atc 0";
  const std::string station = "--lng 139.75 --lat 35.75 --alt 40";
  struct Case {
    std::string withProfile, withOptions, key;
  } cases[] = {
      // The profile's camera and size.
      {"sky-to-pixel --profile " + path + " --sky-az 180 --sky-el 55",
       "sky-to-pixel " + camera + " --sky-az 180 --sky-el 55", "y"},
      // Found by name in PROF; the clock runs on the profile's offset (UTC+9)
      // and the station is the profile's.
      {"pixel-to-sky " + byName + " --x 700 --y 500 --clock '2024-08-12 23:30:00'",
       "pixel-to-sky " + camera + " " + station + " --x 700 --y 500 --utc '2024-08-12 14:30:00'",
       "ra_deg"},
      {"pixel-to-sky " + byName + " --x 700 --y 500 --clock '2024-08-12 23:30:00'",
       "pixel-to-sky " + camera + " " + station + " --x 700 --y 500 --utc '2024-08-12 14:30:00'",
       "dec_deg"},
      {"sky-to-pixel " + byName + " --ra 318.4 --dec 5.2 --utc '2024-08-12 14:30:00'",
       "sky-to-pixel " + camera + " " + station +
           " --ra 318.4 --dec 5.2 --utc '2024-08-12 14:30:00'",
       "x"},
      // An option given with the profile replaces the profile's value.
      {"sky-to-pixel --profile " + path + " --ev 50 --size 720x576 --sky-az 170 --sky-el 55",
       "sky-to-pixel --size 720x576 --az 180 --ev 50 --fov 56 --k2 0 --k3 0 --atc 0 --sky-az 170 "
       "--sky-el 55",
       "x"},
      {"to-horizontal " + byName + " --lat 10 --ra 318.4 --dec 5.2 --utc '2024-08-12 14:30:00'",
       "to-horizontal --lng 139.75 --lat 10 --ra 318.4 --dec 5.2 --utc '2024-08-12 14:30:00'",
       "el_deg"},
      {"height " + byName + " --el 30 --height 100 --az 200",
       "height " + station + " --el 30 --height 100 --az 200", "ground_lng_deg"},
      {"height " + byName + " --el 30 --height 100",
       "height --lat 35.75 --alt 40 --el 30 --height 100", "slant_km"},
  };
  for (const Case& c : cases) {
    const CliRun profiled = kv2cli("astro " + c.withProfile);
    const CliRun given = kv2cli("astro " + c.withOptions);
    ASSERT_EQ(profiled.status, 0) << c.withProfile << "\n" << profiled.out;
    ASSERT_EQ(given.status, 0) << c.withOptions << "\n" << given.out;
    // Without this check, two answers that both lack the key would compare equal as "(missing)".
    EXPECT_NE(field(profiled.out, c.key), "(missing)") << profiled.out;
    EXPECT_EQ(field(profiled.out, c.key), field(given.out, c.key)) << c.withProfile;
  }
  // (640, 588.5714286) is the sky-to-pixel answer of AnswersEachConversion run backwards, so the
  // profile found by name must give elevation 55 again.
  const CliRun json = kv2cli("astro pixel-to-sky " + byName + " --x 640 --y 588.5714286 --json");
  ASSERT_EQ(json.status, 0) << json.out;
  EXPECT_NE(json.out.find("\"profile\": \"" + path + "\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"el_deg\": 55.000000"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("size 1280x720"), std::string::npos) << json.out;
}

// Covers a missing file, a bare name looked up in PROF, a directory, plain text, a record without
// lens values (named without ".XML") and a record cut off mid-attribute; each is refused with
// status 2.
TEST_F(AstroCommand, MissingOrBrokenProfileIsRefused) {
  kv2::test::TempDir home;
  std::filesystem::create_directories(home.file("PROF"));
  kv2::test::writeFile(home.file("PROF/text.XML"), "not a record at all\n");
  kv2::test::writeFile(home.file("PROF/nolens.XML"),
                       "<korvane_record version=\"200\" az=\"10\"></korvane_record>");
  kv2::test::writeFile(home.file("PROF/cut.XML"), "<korvane_record version=\"200\" yx=\"1");
  struct Case {
    std::string profile;
    const char* reason;
  } cases[] = {
      {home.file("PROF/none.XML"), "profile file not found"},
      {"none.XML --home " + home.path(), "profile file not found"},
      {home.path(), "profile file not found"},  // a directory
      {home.file("PROF/text.XML"), "holds no camera profile"},
      {"nolens --home " + home.path(), "holds no camera profile"},
      {home.file("PROF/cut.XML"), "holds no camera profile"},
  };
  for (const Case& c : cases) {
    const CliRun run = kv2cli("astro pixel-to-sky --x 1 --y 1 --profile " + c.profile);
    EXPECT_EQ(run.status, 2) << c.profile << "\n" << run.out;
    EXPECT_NE(run.out.find(c.reason), std::string::npos) << c.profile << "\n" << run.out;
  }
}

// The help must show examples and mention --profile.
TEST_F(AstroCommand, HelpShowsExamples) {
  const CliRun run = kv2cli("astro --help");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("examples:"), std::string::npos);
  EXPECT_NE(run.out.find("kv2cli astro pixel-to-sky"), std::string::npos);
  EXPECT_NE(run.out.find("--profile"), std::string::npos);
}

// Runs "kv2cli astro ARGUMENTS" with standard input read from a file, keeping
// standard output and standard error apart.
CliRun kv2cliWithInput(const std::string& arguments, const std::string& inputPath) {
  // The output files live in a scratch directory of their own, so parallel runs do not share them.
  kv2::test::TempDir scratch;
  const std::string outPath = scratch.file("stdout"), errPath = scratch.file("stderr");
  // Paths are wrapped in single quotes for the shell, so blanks in them are fine, though a quote
  // inside one would break the command.
  const std::string command = std::string(KV2_BUILD_DIR "/kv2cli astro ") + arguments + " <'" +
                              inputPath + "' >'" + outPath + "' 2>'" + errPath + "'";
  const int status = std::system(command.c_str());
  CliRun run;
  // A run ended by a signal has no exit status and is reported as -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = kv2::test::readFile(outPath);
  run.err = kv2::test::readFile(errPath);
  return run;
}

// Splits on '\n' only; a closing newline adds no empty last entry, a '\r' stays in the line, and
// "" gives no lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

// The number after "\"key\": " in a JSON line, or NaN.
double jsonNumber(const std::string& line, const std::string& key) {
  // The "+ 4" skips the key's two quotes, the colon and the blank before the number.
  const size_t at = line.find("\"" + key + "\": ");
  // NaN never equals anything, so a key missing from both lines still fails the EXPECT_EQ
  // comparisons below.
  if (at == std::string::npos) return std::nan("");
  return std::strtod(line.c_str() + at + key.size() + 4, nullptr);
}

TEST_F(AstroCommand, BatchConvertsEachLineAndGoesOnPastABadOne) {
  kv2::test::TempDir dir;
  const std::string csv = dir.file("stars.csv");
  // Line 3 has no valid month, line 5 a field too many; the header's blanks
  // and the CRLF ending are tolerated.
  kv2::test::writeFile(csv,
                       "utc, ra ,dec\r\n"
                       "2024-08-12 14:30:00,279.2347,38.7837\r\n"
                       "2024-13-12 14:30:00,279.2347,38.7837\n"
                       "\"2024-08-12 15:30:00\",101.2871,-16.7161\n"
                       "2024-08-12 15:30:00,1,2,3\n"
                       "2024-08-12 16:30:00,,\n");
  const std::string fixed = "to-horizontal --lng 139.7 --lat 35.7 --ra 10 --dec 20 ";
  struct Case {
    const char* how;
    std::string arguments;
  } cases[] = {
      {"file", fixed + "--batch '" + csv + "'"},
      {"standard input", fixed + "--batch -"},
  };
  for (const Case& c : cases) {
    // The file case gets /dev/null on standard input, so an answer there can only come from
    // reading the named file.
    const CliRun run =
        kv2cliWithInput(c.arguments, c.how == std::string("file") ? "/dev/null" : csv);
    // Two failed lines make the whole batch end with status 2, yet every line is still answered.
    EXPECT_EQ(run.status, 2) << c.how << "\n" << run.out << run.err;
    const std::vector<std::string> out = lines(run.out);
    ASSERT_EQ(out.size(), 5u) << c.how << "\n" << run.out;
    const int wantLine[] = {2, 3, 4, 5, 6};
    for (size_t i = 0; i < out.size(); ++i)
      EXPECT_EQ(jsonNumber(out[i], "line"), wantLine[i]) << c.how << "\n" << out[i];
    EXPECT_NE(out[1].find("\"error\": \"date or time out of range"), std::string::npos) << out[1];
    EXPECT_NE(out[3].find("\"error\": \"4 fields where the header names 3\""), std::string::npos)
        << out[3];
    EXPECT_NE(run.err.find("line 3: date or time out of range"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("line 5: 4 fields"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("2 of 5 lines did not convert"), std::string::npos) << run.err;
    // Each good line answers as the single conversion does; empty cells keep
    // the command line's values.
    const struct {
      size_t row;
      const char* single;
    } good[] = {
        {0, "--utc '2024-08-12 14:30:00' --ra 279.2347 --dec 38.7837"},
        {2, "--utc '2024-08-12 15:30:00' --ra 101.2871 --dec -16.7161"},
        {4, "--utc '2024-08-12 16:30:00' --ra 10 --dec 20"},
    };
    for (const auto& g : good) {
      const CliRun single =
          kv2cli(std::string("astro to-horizontal --lng 139.7 --lat 35.7 --json ") + g.single);
      ASSERT_EQ(single.status, 0) << single.out;
      // Each number is parsed back from the printed text and compared exactly, so the batch and
      // the single conversion must print the same digits.
      for (const char* key : {"az_deg", "el_deg", "lst_deg"})
        EXPECT_EQ(jsonNumber(out[g.row], key), jsonNumber(single.out, key))
            << c.how << " " << key << "\n"
            << out[g.row];
    }
  }
}

// profile and json are command options but are refused as columns; an empty file has no header,
// and a missing file cannot be read at all.
TEST_F(AstroCommand, BatchRefusesAHeaderOfUnknownOptions) {
  kv2::test::TempDir dir;
  struct Case {
    const char* header;
    const char* reason;
  } cases[] = {
      {"utc,colour\n", "line 1: 'colour' is not an option a batch column can give"},
      {"utc,profile\n", "line 1: 'profile' is not an option a batch column can give"},
      {"utc,json\n", "line 1: 'json' is not an option a batch column can give"},
      {"", "holds no header line"},
  };
  for (const Case& c : cases) {
    kv2::test::writeFile(dir.file("in.csv"), c.header);
    const CliRun run = kv2cli("astro time --batch '" + dir.file("in.csv") + "'");
    EXPECT_EQ(run.status, 2) << c.header;
    EXPECT_NE(run.out.find(c.reason), std::string::npos) << c.header << "\n" << run.out;
  }
  const CliRun missing = kv2cli("astro time --batch '" + dir.file("none.csv") + "'");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.out.find("cannot read"), std::string::npos) << missing.out;
}

// Before 2000 the sidereal angle of the formula comes out negative; west of
// Greenwich the local one does too. Both are given within 0..360 and agree
// with their hours.
TEST_F(AstroCommand, SiderealTimeIsWithinAFullTurn) {
  struct Case {
    const char* arguments;
    const char* degrees;
    const char* hms;
  } cases[] = {
      {"time --utc '1900-01-01 00:00:00' --lng -170", "gmst_deg", "gmst_hms"},
      {"time --utc '1900-01-01 00:00:00' --lng -170", "lst_deg", "lst_hms"},
      {"time --utc '1985-06-01 00:00:00' --lng -179", "lst_deg", "lst_hms"},
      {"time --utc '2024-08-12 14:30:00' --lng 139.7", "lst_deg", "lst_hms"},
  };
  // Worked number: 18h41m50.548s is (18 + 41/60 + 50.548/3600) × 15 = 280.4606 degrees; the 1e-5
  // tolerance covers seconds printed to three decimals, since 0.0005 s is about 2e-6 degrees.
  for (const Case& c : cases) {
    const CliRun run = kv2cli(std::string("astro ") + c.arguments);
    ASSERT_EQ(run.status, 0) << c.arguments << "\n" << run.out;
    const double deg = std::strtod(field(run.out, c.degrees).c_str(), nullptr);
    EXPECT_GE(deg, 0.0) << c.arguments << "\n" << run.out;
    EXPECT_LT(deg, 360.0) << c.arguments << "\n" << run.out;
    int h = 0, m = 0;
    double s = 0;
    // All three fields must parse, or the comparison below would be made against zeros.
    ASSERT_EQ(std::sscanf(field(run.out, c.hms).c_str(), "%dh%dm%lfs", &h, &m, &s), 3);
    EXPECT_NEAR(deg, (h + m / 60.0 + s / 3600.0) * 15.0, 1e-5) << c.arguments << "\n" << run.out;
  }
}

}  // namespace
