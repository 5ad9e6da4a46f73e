// The desktop program end to end: it starts up on a program directory, shows
// the asked page, writes the window as PNG and shuts down.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/recording_ui.h"
#include "tools/synth/synth_clip.h"

namespace kv2 {
namespace {

namespace fs = std::filesystem;

// Runs the built kv2 with Qt's offscreen platform and its output discarded, and returns its exit
// code, or -1 when it did not exit normally, for example when a signal ended it. The arguments go
// into the shell line as they are, so every caller wraps paths and page names in single quotes
// itself.
int runKv2(const std::string& arguments) {
  const std::string command = "QT_QPA_PLATFORM=offscreen '" + std::string(KV2_BUILD_DIR) +
                              "/kv2' " + arguments + " >/dev/null 2>&1";
  // std::system gives a wait status, not the exit code; WIFEXITED and WEXITSTATUS take the code
  // out of it.
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Kv2ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the binary there is nothing to run, so each test is skipped rather than failed.
    if (!fs::exists(fs::path(KV2_BUILD_DIR) / "kv2")) GTEST_SKIP() << "kv2 is not built";
    // Each test gets its own copy of the shipped data as the program's home, so the tests below
    // can delete or add files there without touching the sources.
    fs::copy(fs::path(KV2_SOURCE_DIR) / "data", home.path(), fs::copy_options::recursive);
  }
  test::TempDir home;
};

TEST_F(Kv2ProgramTest, ScreenshotOfAPage) {
  const std::string png = home.file("trail.png");
  // The page caption holds a space, hence the quotes inside the argument.
  ASSERT_EQ(runKv2("--home '" + home.path() + "' --screenshot '" + png + "' --page 'Trail Map'"),
            0);
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  EXPECT_GE(image.width(), 768);
  EXPECT_GE(image.height(), 580);
  // The shut-down wrote the settings and the user tables.
  EXPECT_TRUE(fs::exists(home.file("KV2_PARAM.KVS")));
}

TEST_F(Kv2ProgramTest, ReadAndAnalyzeOptionsWorkOnTheDirectoriesInUse) {
  synth::SynthContext context;
  synth::loadContext("", "", context);
  synth::SetOptions options;
  options.preset = "test";
  // Clips are written into the night directory, and this count is checked again after the analyze
  // run.
  const int clips = synth::generateSet(options, context, home.file("night"));
  ASSERT_GT(clips, 0);
  // The command lines below name no clip directory, so this row is how the read and analyze runs
  // find the night directory.
  test::writeFile(home.file("KV2_DIR.csv"),
                  "_Version,_use,_dir,_profile\n101,1,_" + home.file("night") + ",_\n");
  const std::string plain = home.file("plain.png"), read = home.file("read.png");
  ASSERT_EQ(runKv2("--home '" + home.path() + "' --screenshot '" + plain + "'"), 0);
  // The first run's shut-down writes this settings file. Removing it lets the second run start
  // from the same state, and the equal-size check depends on that.
  fs::remove(home.file("KV2_PARAM.KVS"));  // the same window both times
  ASSERT_EQ(runKv2("--home '" + home.path() + "' --screenshot '" + read + "' --read"), 0);
  const QImage before(QString::fromStdString(plain)), after(QString::fromStdString(read));
  ASSERT_FALSE(before.isNull());
  ASSERT_EQ(before.size(), after.size());
  EXPECT_NE(before, after);  // the clip list is filled

  ASSERT_EQ(runKv2("--home '" + home.path() + "' --screenshot '" + home.file("analysed.png") +
                   "' --analyze"),
            0);
  // One analysis record whose name ends in A.XML is expected per generated clip; each bool adds as
  // 0 or 1.
  int records = 0;
  for (const auto& entry : fs::directory_iterator(home.file("night")))
    records += entry.path().filename().string().ends_with("A.XML");
  EXPECT_EQ(records, clips);
}

TEST_F(Kv2ProgramTest, UnknownPageAndFailedStartUpAreErrors) {
  // An unknown page ends with exit code 2 and a failed start-up with 1, and neither leaves a
  // screenshot behind.
  EXPECT_EQ(runKv2("--home '" + home.path() + "' --screenshot '" + home.file("x.png") +
                   "' --page 'no such page'"),
            2);
  EXPECT_FALSE(fs::exists(home.file("x.png")));
  // Without its star catalogue the program cannot start.
  fs::remove(home.file("Smap2000S.csv"));
  EXPECT_EQ(runKv2("--home '" + home.path() + "' --screenshot '" + home.file("y.png") + "'"), 1);
  EXPECT_FALSE(fs::exists(home.file("y.png")));
}

TEST_F(Kv2ProgramTest, ClipOptionOpensTheClipInTheViewAtTheFrame) {
  synth::SynthContext context;
  synth::loadContext("", "", context);
  synth::SetOptions options;
  options.preset = "test";
  std::vector<synth::ClipSpec> specs;
  std::string error;
  ASSERT_TRUE(synth::presetClips(options, context, specs, error)) << error;
  synth::ClipResult clip;
  fs::create_directories(home.file("night"));
  // One clip from the first preset spec. A result of 1, together with the filled baseName and
  // frames, is what the runs below rely on.
  ASSERT_EQ(synth::generateClip(specs.front(), context, home.file("night"), clip), 1);
  // The base path without an extension names the still image; with .avi appended it names the
  // video.
  const std::string base = home.file("night") + "/" + clip.baseName;
  auto shot = [&](const std::string& name, const std::string& more) {
    const std::string png = home.file(name);
    const int status = runKv2("--home '" + home.path() + "' --screenshot '" + png + "' " + more);
    return std::make_pair(status, png);
  };
  // The still image, and two frames of the video: the picture differs, the
  // window around it does not move.
  const auto still = shot("still.png", "--clip '" + base + "'");
  const auto first = shot("first.png", "--clip '" + base + "' --frame 0");
  // Frames count from 0, so a clip of 10 frames gives --frame 9. This run also names the View page
  // outright, and it must still give the same window size.
  const auto last = shot("last.png", "--clip '" + base + ".avi' --frame " +
                                         std::to_string(clip.frames - 1) + " --page View");
  for (const auto& [status, png] : {still, first, last}) {
    ASSERT_EQ(status, 0) << png;
    ASSERT_TRUE(fs::exists(png)) << png;
  }
  const QImage a(QString::fromStdString(still.second)), b(QString::fromStdString(first.second)),
      c(QString::fromStdString(last.second));
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(b.size(), c.size());
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);

  // No such clip, a frame that is no number, a frame without a clip: errors, no picture.
  for (const std::string& bad : {"--clip '" + home.file("night") + "/M20000101_000000'",
                                 "--clip '" + base + "' --frame x", std::string("--frame 3")}) {
    const auto [status, png] = shot("bad.png", bad);
    EXPECT_EQ(status, 2) << bad;
    EXPECT_FALSE(fs::exists(png)) << bad;
  }
}

}  // namespace
}  // namespace kv2
