// kv2cli probe prints what the pipeline sees in a clip.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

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

// Copying the streams of an flv or mp4 clip into an AVI leaves the frames on
// every second tick of the AVI's rate; the clip still plays at its own rate.
TEST(ProbeCommand, RemuxedAviKeepsTheFrameRateOfItsSource) {
  const struct {
    const char* name;
    ClipSpec source;
  } cases[] = {
      {"flv", {"flv", {"-c:v", "flv1"}, "flv"}},
      {"mp4", {"mp4", {"-c:v", "mpeg4"}, "mp4"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ClipFrames frames;
    frames.width = 320;
    frames.height = 240;
    frames.count = 30;
    frames.rate = "30000/1001";
    const std::string source = makeClip(dir.path(), c.source, frames);
    ASSERT_FALSE(source.empty()) << c.name;
    const std::string remuxed = dir.file("M20260812_210000.avi");
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -i '" + source + "' -c copy '" + remuxed +
                           "' </dev/null")
                              .c_str()),
              0)
        << c.name;
    int status = 0;
    const std::string output = runCli("probe '" + remuxed + "'", status);
    EXPECT_EQ(status, 0) << output;
    for (const char* line : {"frame rate: 29.970 fps\n", "frames: 30\n", "duration: 1.001 s\n"})
      EXPECT_NE(output.find(line), std::string::npos) << c.name << ": " << line << "in\n" << output;
  }
}

// A frame wider than the program takes is refused when the clip is opened,
// before a frame of it is decoded.
TEST(ProbeCommand, RefusesAFrameSizeBeyondTheLargestSupported) {
  TempDir dir;
  ClipFrames frames;
  frames.width = 8200;
  frames.height = 64;
  frames.count = 2;
  const std::string clip = makeClip(dir.path(), findCodec("mjpeg"), frames);
  ASSERT_FALSE(clip.empty());
  int status = 0;
  const std::string output = runCli("probe '" + clip + "'", status);
  EXPECT_NE(status, 0);
  EXPECT_NE(output.find("Frame size 8200x64 of " + clip +
                        " is larger than the largest supported, 8192x4320"),
            std::string::npos)
      << output;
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
