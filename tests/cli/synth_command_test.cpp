// kv2cli synth: the real program writing the test preset and refusing bad
// arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::TempDir;

// status is the program's exit code, or -1 when it did not exit normally; err is everything it
// wrote to standard error.
struct SynthRun {
  int status = -1;
  std::string err;
};

// The arguments go into a shell command as they are, so callers wrap paths in single quotes
// themselves. Standard output is discarded and standard error goes to a file in a scratch
// directory that each call makes for itself.
SynthRun runSynth(const std::string& arguments) {
  TempDir scratch;
  const std::string errPath = scratch.file("stderr");
  const std::string command =
      std::string(KV2_BUILD_DIR "/kv2cli synth ") + arguments + " >/dev/null 2>'" + errPath + "'";
  SynthRun run;
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = test::readFile(errPath);
  return run;
}

TEST(CliSynth, WritesTheTestPresetWithProgress) {
  TempDir out;
  SynthRun run = runSynth("'" + out.path() + "/night' --preset test --seed 3");
  ASSERT_EQ(run.status, 0) << run.err;
  // The test preset makes five clips, and the progress line on standard error ends at 5/5.
  EXPECT_NE(run.err.find("synth: 5/5 "), std::string::npos) << run.err;
  int videos = 0, records = 0, truths = 0;
  // Each clip should leave one video, one record and one truth file; a ".truth.json" name ends in
  // .json, so it never counts as a record.
  for (const auto& entry : std::filesystem::directory_iterator(out.path() + "/night")) {
    const std::string name = entry.path().filename().string();
    videos += entry.path().extension() == ".avi";
    records += entry.path().extension() == ".xml";
    truths += name.find(".truth.json") != std::string::npos;
  }
  EXPECT_EQ(videos, 5);
  EXPECT_EQ(records, 5);
  EXPECT_EQ(truths, 5);
}

TEST(CliSynth, RefusesBadArguments) {
  TempDir out;
  struct Case {
    std::string arguments;
    int status;
    const char* text;
  };
  // Status 2 marks arguments that do not parse, 1 a well-formed request the program refuses, as
  // with an unknown preset or a size it does not support. The text only has to appear somewhere in
  // standard error.
  const Case cases[] = {
      {"", 2, "one output directory"},
      {"'" + out.path() + "' --preset weekly", 1, "unknown preset weekly"},
      {"'" + out.path() + "' --seed -4", 2, "--seed"},
      {"'" + out.path() + "' --kind shower", 2, "--stream"},
      {"'" + out.path() + "' --kind comet", 2, "--kind"},
      {"'" + out.path() + "' --kind flash --size 640x", 2, "--size"},
      {"'" + out.path() + "' --kind flash --interlace both", 2, "--interlace"},
      {"'" + out.path() + "' --kind flash --size 2000x1000", 1, "not supported"},
  };
  for (const Case& c : cases) {
    SynthRun run = runSynth(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
    EXPECT_NE(run.err.find(c.text), std::string::npos) << c.arguments << "\n" << run.err;
  }
  // None of the refused runs may leave anything in the output directory.
  EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

}  // namespace
}  // namespace kv2
