// kv2cli probe prints what the pipeline sees in a clip.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/recording_ui.h"
#include "tests/video/test_clips.h"

namespace kv2::test {
namespace {

std::string runCli(const std::string& arguments, int& status) {
  const std::string command = std::string(KV2_BUILD_DIR) + "/kv2cli " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[512];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
  status = pipe ? pclose(pipe) : -1;
  return output;
}

TEST(ProbeCommand, PrintsContainerCodecSizeRateFramesAndDuration) {
  TempDir dir;
  ClipFrames frames;
  frames.count = 15;
  frames.rate = "30000/1001";
  const std::string clip = makeClip(dir.path(), findCodec("mpeg4_xvid"), frames);
  int status = 0;
  const std::string output = runCli("probe '" + clip + "'", status);
  EXPECT_EQ(status, 0);
  for (const char* line :
       {"container: avi (AVI (Audio Video Interleaved))\n", "codec: mpeg4 (XVID)\n",
        "size: 640 x 480\n", "frame rate: 29.970 fps\n", "frames: 15\n", "duration: 0.501 s\n"})
    EXPECT_NE(output.find(line), std::string::npos) << line << "in\n" << output;
}

TEST(ProbeCommand, FailsClearlyOnAFileThatIsNoClip) {
  TempDir dir;
  writeFile(dir.file("x.avi"), "not a clip");
  int status = 0;
  const std::string output = runCli("probe '" + dir.file("x.avi") + "'", status);
  EXPECT_NE(status, 0);
  EXPECT_NE(output.find("Cannot open"), std::string::npos) << output;
}

}  // namespace
}  // namespace kv2::test
