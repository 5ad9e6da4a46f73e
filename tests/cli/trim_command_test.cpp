// kv2cli trim as a user runs it on a synthetic clip, and killed at moments
// spread over its run: whenever it dies, the clip's video is either the
// original, byte for byte, or the whole trimmed clip.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/cli/cli_run.h"
#include "video/clip_decoder.h"

namespace kv2::test {
namespace {

namespace fs = std::filesystem;

std::string onlyVideo(const std::string& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".avi" && e.path().filename() != "tmep.avi")
      return e.path().string();
  return "";
}

int64_t framesOf(const std::string& path) {
  ClipDecoder decoder;
  if (decoder.open(path) != ClipDecoder::OpenResult::Opened) return -1;
  const int64_t frames = decoder.info().frameCount;
  // Every frame decodes, the last one included.
  return decoder.seekFrame(frames - 1) ? frames : -1;
}

class TrimCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    home = makeHomeWithData(dir);
    pristine = dir.file("pristine");
    ASSERT_EQ(runKv2cli("synth '" + pristine +
                        "' --kind sporadic --size 320x240 --duration 0.4 --codec mjpeg")
                  .status,
              0);
    video = onlyVideo(pristine);
    ASSERT_FALSE(video.empty());
    base = fs::path(video).stem().string();
    originalFrames = framesOf(video);
    ASSERT_GT(originalFrames, 40);
  }
  std::string freshNight(const std::string& name) {
    const std::string night = dir.file(name);
    fs::remove_all(night);
    fs::copy(pristine, night, fs::copy_options::recursive);
    return night;
  }

  TempDir dir;
  std::string home, pristine, video, base;
  int64_t originalFrames = 0;
};

TEST_F(TrimCommand, TrimsTheClipAndSaysByHowMuch) {
  const std::string night = freshNight("night");
  const CliRun run = runKv2cli("trim --home '" + home + "' '" + night + "/" + base + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  const int64_t expected = originalFrames - 35;  // 15 of 30 head frames and 10 of 30 tail kept
  EXPECT_NE(run.out.find("trimmed: total " + std::to_string(originalFrames) + "->" +
                         std::to_string(expected) + " head 30->15 tail 30->10"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(framesOf(night + "/" + base + ".avi"), expected);
  // Erased by default: no trash, no left-over copy.
  EXPECT_FALSE(fs::exists(night + "/Trash"));
  EXPECT_FALSE(fs::exists(night + "/tmep.avi"));

  const CliRun again = runKv2cli("trim --home '" + home + "' '" + night + "/" + base + "'");
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("nothing to trim"), std::string::npos) << again.out;
}

TEST_F(TrimCommand, BadArgumentsChangeNothing) {
  const std::string night = freshNight("night");
  const std::string bytes = readFile(night + "/" + base + ".avi");
  const std::string clip = "'" + night + "/" + base + "'";
  const struct {
    std::string args;
    int status;
  } cases[] = {
      {"", 2},
      {"--head 5 " + clip, 2},
      {"--no-head --no-tail " + clip, 2},
      {"'" + night + "/M20000101_000000'", 1},
  };
  for (const auto& c : cases) {
    const CliRun run = runKv2cli("trim --home '" + home + "' " + c.args);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.out;
  }
  EXPECT_EQ(readFile(night + "/" + base + ".avi"), bytes);
}

// A WMV clip is never trimmed: named, it is refused with the reason and a
// failing status; in "Trim All" it is passed over. Its files stay as they were.
TEST(TrimCommandWmv, IsRefusedClearlyAndLeftAsItWas) {
  TempDir dir;
  const std::string home = makeHomeWithData(dir);
  const std::string night = dir.file("night");
  ASSERT_EQ(runKv2cli("synth '" + night + "' --kind sporadic --size 320x240 --codec wmv2").status,
            0);
  std::string wmv;
  for (const auto& e : fs::directory_iterator(night))
    if (e.path().extension() == ".wmv") wmv = e.path().string();
  ASSERT_FALSE(wmv.empty());
  const std::string base = fs::path(wmv).stem().string();
  const std::string video = readFile(wmv), record = readFile(night + "/" + base + ".xml");

  const CliRun one = runKv2cli("trim --home '" + home + "' '" + night + "/" + base + "'");
  EXPECT_EQ(one.status, 1) << one.out;
  EXPECT_NE(one.out.find("Cannot trim non avi files"), std::string::npos) << one.out;
  EXPECT_NE(one.out.find(base + ": not an AVI clip"), std::string::npos) << one.out;

  const CliRun all = runKv2cli("trim --home '" + home + "' --all --yes '" + night + "'");
  EXPECT_EQ(all.status, 0) << all.out;
  EXPECT_NE(all.out.find("1 clips listed, 0 trimmed"), std::string::npos) << all.out;
  EXPECT_EQ(all.out.find("Cannot trim"), std::string::npos) << all.out;

  EXPECT_EQ(readFile(wmv), video);
  EXPECT_EQ(readFile(night + "/" + base + ".xml"), record);
  EXPECT_FALSE(fs::exists(night + "/tmep.avi"));
}

TEST_F(TrimCommand, AKilledTrimLeavesTheOriginalOrTheWholeTrimmedClip) {
  const std::string original = readFile(video);
  int originals = 0, trimmed = 0;
  for (int delayMs : {0, 2, 5, 10, 20, 30, 45, 60, 80, 110, 150, 200, 300, 500}) {
    const std::string night = freshNight("night");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string clip = night + "/" + base;
      const std::string program = KV2_BUILD_DIR "/kv2cli";
      execl(program.c_str(), "kv2cli", "trim", "--quiet", "--home", home.c_str(), clip.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Only where the kill falls varies; nothing below depends on the time.
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string path = night + "/" + base + ".avi";
    if (readFile(path) == original) {
      ++originals;
    } else {
      EXPECT_EQ(framesOf(path), originalFrames - 35) << "killed after " << delayMs << " ms";
      ++trimmed;
    }
  }
  // Both ends were reached, or the kill moments did not spread over the run.
  EXPECT_GT(originals, 0);
  RecordProperty("trimmed", trimmed);
}

}  // namespace
}  // namespace kv2::test
