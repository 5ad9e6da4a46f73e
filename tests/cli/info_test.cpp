// kv2cli info: the real program over a small program directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/cli/cli_run.h"
#include "tests/core/program_dir_fixture.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::TempDir;

using test::CliRun;

// The home path is wrapped in single quotes so the shell passes it as one argument even if it
// holds spaces, and extra follows it unquoted. mergeErrors false keeps standard error apart from
// standard output, so each test can check which stream a message went to.
CliRun runInfo(const std::string& home, const std::string& extra = "") {
  return test::runKv2cli("info --home '" + home + "' " + extra, /*mergeErrors=*/false);
}

TEST(CliInfo, PrintsWhatWasLoadedAndWritesTheFilesOnShutDown) {
  TempDir home;
  test::makeProgramDir(home.path());
  // A directory table with one row whose use field is 1 for /clips/a; the listing below expects
  // that row as "  [x] /clips/a".
  test::writeFile(home.file("KV2_DIR.csv"), "_Version,_use,_dir,_profile\n101,1,_/clips/a,_\n");
  CliRun run = runInfo(home.path());
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* line :
       {"settings file: KV2_PARAM.KVS not found (defaults)", "leap-second rows: 3", "stars: 3",
        "stream catalogue: J14.jx.csv, 0 streams", "ground map: GMe136n34_16.DAT, 300 x 2",
        "E-classes: 0", "clip directories: 1", "  [x] /clips/a"}) {
    // Each expected line is searched for together with its newline, so a longer line that only
    // starts with the same text does not count as a match.
    EXPECT_NE(run.out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << run.out;
  }
  EXPECT_NE(run.out.find("program directory: " + home.path() + "\n"), std::string::npos);
  // The banner goes to standard error; the quiet run at 44 expects standard error to stay empty.
  EXPECT_NE(run.err.find("KorvaneV2 V3.03"), std::string::npos);
  // The settings file was missing at startup but exists after the run, so the second run at 43
  // reports it as found.
  EXPECT_TRUE(std::filesystem::exists(home.file("KV2_PARAM.KVS")));
  // No E-classes were loaded, so the E-class table is written back with its header and no rows.
  EXPECT_EQ(test::readFile(home.file("KV2_EClass.csv")), "_Version,_e-class,_target\n");

  run = runInfo(home.path(), "--quiet");
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("settings file: KV2_PARAM.KVS found\n"), std::string::npos);
  EXPECT_EQ(run.err, "");
}

TEST(CliInfo, MissingGroundMapEndsWithoutWritingAnything) {
  TempDir home;
  test::makeProgramDir(home.path());
  // Without the ground map, startup stops with status 1 before any output. Neither the settings
  // file nor the directory table is created, since they are written only when the program shuts
  // down.
  std::filesystem::remove(home.file("GMe136n34_16.DAT"));
  CliRun run = runInfo(home.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Cannot load Ground Map .... abort"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(std::filesystem::exists(home.file("KV2_PARAM.KVS")));
  EXPECT_FALSE(std::filesystem::exists(home.file("KV2_DIR.csv")));
}

TEST(CliInfo, BadLeapSecondTableIsFatal) {
  TempDir home;
  test::makeProgramDir(home.path());
  // The leap-second table is replaced with the text test::leapSeconds(0) builds, and the program
  // rejects it.
  test::writeFile(home.file("ZUZa_LSec.csv"), test::leapSeconds(0));
  CliRun run = runInfo(home.path());
  EXPECT_EQ(run.status, 247);
  EXPECT_NE(run.err.find("ZUZa_LeapSec.csv invalid"), std::string::npos) << run.err;
}

TEST(CliInfo, MissingHomeIsAnError) {
  TempDir scratch;
  // The home path names a directory that was never created inside the scratch directory.
  CliRun run = runInfo(scratch.file("nowhere"));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("does not exist"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace kv2
