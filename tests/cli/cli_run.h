// Runs the built kv2cli as a user would from a shell and keeps what it
// printed and how it ended.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/program_home.h"
#include "tests/support/recording_ui.h"

namespace kv2::test {

struct CliRun {
  int status = -1;  // exit status, -1 when it did not exit normally
  std::string out;  // standard output (with standard error when merged)
  std::string err;  // standard error when kept apart
};

// arguments are shell words after "kv2cli"; standard input is empty. With
// timeLimitSeconds the run is killed after that time (status 124), so that a
// run that hangs fails its test instead of stalling it.
inline CliRun runKv2cli(const std::string& arguments, bool mergeErrors = true,
                        int timeLimitSeconds = 0) {
  TempDir scratch;
  const std::string outPath = scratch.file("stdout"), errPath = scratch.file("stderr");
  const std::string limit =
      timeLimitSeconds > 0 ? "timeout -k 5 " + std::to_string(timeLimitSeconds) + " " : "";
  const std::string command = limit + std::string(KV2_BUILD_DIR "/kv2cli ") + arguments + " >'" +
                              outPath + "' " + (mergeErrors ? "2>&1" : "2>'" + errPath + "'") +
                              " </dev/null";
  CliRun run;
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = readFile(outPath);
  if (!mergeErrors) run.err = readFile(errPath);
  return run;
}

// The analysis records ("...A.XML") of a night directory by file name, with
// their text.
inline std::map<std::string, std::string> analysisRecords(const std::string& night) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(night)) {
    const std::string name = e.path().filename().string();
    if (name.size() > 5 && name.compare(name.size() - 5, 5, "A.XML") == 0)
      out[name] = readFile(e.path().string());
  }
  return out;
}

}  // namespace kv2::test
