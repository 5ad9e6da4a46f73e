// A flash in one head frame (a cloud lit once) must not hide the meteor that
// follows: with the default settings the flash is set aside and the meteor
// is found and measured; with the flash counted, as the setting allows, the
// detection level is the flash's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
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

// The detection level in the log's header line ("DL=n"), NaN when absent.
double detectionLevel(const std::string& log) {
  const size_t at = log.find(" DL=");
  if (at == std::string::npos) return std::nan("");
  return std::atof(log.c_str() + at + 4);
}

struct AnalysedFlashClip {
  test::TempDir dir;
  std::string home, clips, record, log;
  CliRun run;
  explicit AnalysedFlashClip(int flashAside) {
    home = test::makeHomeWithData(dir);
    static Settings settings;  // large: not on the stack
    setSettingsDefaults(settings, home, home);
    settings.a_flashaside = flashAside;
    CAppUty file;
    EXPECT_EQ(writeSettings(settings, file, home), 1);
    clips = dir.file("clips");
    EXPECT_EQ(runCli("synth '" + clips + "' --kind shower --stream PER --mag -4 --head 30 " +
                     "--head-flash 12 --tail 10 --quiet --home '" + home + "'")
                  .status,
              0);
    run = runCli("analyze --quiet --log --home '" + home + "' '" + clips + "'");
    const auto records = test::analysisRecords(clips);
    if (records.size() == 1) record = records.begin()->second;
    // The analysis log, <base>.txt beside the clip.
    for (const auto& e : std::filesystem::directory_iterator(clips))
      if (e.path().extension() == ".txt") log += test::readFile(e.path().string());
  }
};

TEST(HeadFlash, AOneFrameFlashIsSetAsideAndTheMeteorFound) {
  const AnalysedFlashClip aside(1);
  ASSERT_FALSE(aside.record.empty()) << aside.run.err << aside.run.out;
  EXPECT_NE(aside.record.find("PER"), std::string::npos) << aside.record;
  EXPECT_NE(aside.log.find("kv2_flash set aside"), std::string::npos) << aside.log;

  const AnalysedFlashClip counted(0);
  ASSERT_FALSE(counted.record.empty()) << counted.run.err << counted.run.out;
  EXPECT_EQ(counted.log.find("kv2_flash"), std::string::npos) << counted.log;
  // The flash lifts the level far above the noise's: fewer of the meteor's
  // frames stand above it.
  EXPECT_GT(detectionLevel(counted.log), detectionLevel(aside.log) + 100) << aside.log << "\n"
                                                                          << counted.log;
}

}  // namespace
}  // namespace kv2
