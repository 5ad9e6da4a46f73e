// What kv2cli analyze and calibrate print while they work: one line per clip
// in a pipe, one line rewritten in place on a terminal, and the texts of
// every frame only with --verbose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/cli/cli_run.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::CliRun;
using test::runKv2cli;

int lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

class ProgressOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    home = test::makeHomeWithData(dir);
    night = dir.file("night");
    for (const char* time : {"2026-08-12T21:00:00", "2026-08-12T21:30:00"})
      ASSERT_EQ(runKv2cli("synth '" + night + "' --kind sporadic --quiet --time " + time).status,
                0);
  }
  std::string analyze(const std::string& options) const {
    return "analyze " + options + " --home '" + home + "' '" + night + "'";
  }
  test::TempDir dir;
  std::string home, night;
};

TEST_F(ProgressOutput, APipeGetsOneLinePerClipAndVerboseAddsTheFrames) {
  const CliRun piped = test::runKv2cli(analyze(""), /*mergeErrors=*/false);
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err.find("try="), std::string::npos) << piped.err;
  EXPECT_NE(piped.err.find("clip 2 of 2 M20260812_213000"), std::string::npos) << piped.err;
  EXPECT_EQ(lines(piped.err), 3) << piped.err;  // the batch, then each clip
  EXPECT_EQ(piped.err.find('\r'), std::string::npos);

  const CliRun verbose = test::runKv2cli(analyze("--verbose"), /*mergeErrors=*/false);
  ASSERT_EQ(verbose.status, 0) << verbose.err;
  EXPECT_NE(verbose.err.find("\ntry=1 dl="), std::string::npos) << verbose.err;
  EXPECT_GT(lines(verbose.err), 20);
}

TEST_F(ProgressOutput, ATerminalGetsOneLineRewrittenInPlace) {
  if (!std::filesystem::exists("/usr/bin/script")) GTEST_SKIP() << "no script(1) for a terminal";
  const std::string log = dir.file("terminal");
  // script(1) runs the command on a pseudo-terminal and keeps what it showed.
  const std::string command = "/usr/bin/script -qec \"" KV2_BUILD_DIR "/kv2cli " + analyze("") +
                              "\" '" + log + "' >/dev/null 2>&1 </dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string shown = test::readFile(log);
  EXPECT_EQ(shown.find("try="), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r\033[Kclip 1 of 2"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r\033[Kclip 2 of 2"), std::string::npos) << shown;
  // The progress line ends before the summary starts on its own line.
  const size_t last = shown.find("\r\033[Kclip 2 of 2");
  EXPECT_NE(shown.find("left\r\n", last), std::string::npos) << shown;
  EXPECT_NE(shown.find("\nclips "), std::string::npos) << shown;
}

}  // namespace
}  // namespace kv2
