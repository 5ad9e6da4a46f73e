// The commands of the clip-directory list: use, delete, add and the two
// choosers of a line.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/clip_list.h"
#include "tests/core/clip_state_fixture.h"

namespace kv2 {
namespace {

// Records what each chooser was asked with.
class ChooserUi : public test::RecordingUi {
 public:
  // Each chooser logs its title and starting point before RecordingUi returns the next queued
  // choice, or nothing once the queue is empty.
  std::string chooseFolder(const std::string& title, const std::string& start) override {
    asked.push_back(title + " @ " + start);
    return RecordingUi::chooseFolder(title, start);
  }
  std::string chooseOpenFile(const FileChoice& choice) override {
    // A file choice logs title, start directory and filter, as in "Default Profile file @
    // <home>/PROF *.XML".
    asked.push_back(choice.title + " @ " + choice.directory + " " + choice.filter);
    return RecordingUi::chooseOpenFile(choice);
  }
  std::vector<std::string> asked;
};

class ClipDirectoriesTest : public test::ClipStateTest {
 protected:
  void SetUp() override {
    ClipStateTest::SetUp();
    // The commands open their dialogs through these hooks; TearDown removes them before the base
    // fixture goes.
    setUiHooks(&chooser);
    freshLines();
  }
  // Lines /clips/a (in use), /clips/b (deleted) and /clips/c (in use).
  void freshLines() {
    FreeTable(state().clipDirs);
    state().clipDirs = CreateTable(clipDirectorySchema);
    for (const char* dir : {"/clips/a", "/clips/b", "/clips/c"}) appendClipDirectory(dirs(), dir);
    dirs().DeleteLine(1);
  }
  void TearDown() override {
    setUiHooks(nullptr);
    ClipStateTest::TearDown();
  }
  CKTABLE& dirs() { return *state().clipDirs; }
  // One character per line: use 1 or 0, '-' for a deleted line.
  std::string uses() {
    std::string out;
    for (int line = 0; line < dirs().lineCount(); ++line)
      out += !dirs().IsLinePresent(line) ? '-' : dirs().GetUnsigned(line, DirCol::use) ? '1' : '0';
    return out;
  }

  ChooserUi chooser;
};

TEST_F(ClipDirectoriesTest, UseCommandsTouchPresentLinesOnly) {
  struct Case {
    const char* name;
    std::function<int(CKTABLE&)> command;
    int result;
    const char* uses;
  } cases[] = {
      {"toggle a line in use", [](CKTABLE& d) { return toggleDirectoryUse(d, 0); }, 1, "0-1"},
      {"toggle a deleted line", [](CKTABLE& d) { return toggleDirectoryUse(d, 1); }, 0, "1-1"},
      {"toggle past the table", [](CKTABLE& d) { return toggleDirectoryUse(d, 3); }, 0, "1-1"},
      {"toggle no line", [](CKTABLE& d) { return toggleDirectoryUse(d, -1); }, 0, "1-1"},
      {"only this", [](CKTABLE& d) { return useOnlyDirectory(d, 2); }, 1, "0-1"},
      {"only a deleted line", [](CKTABLE& d) { return useOnlyDirectory(d, 1); }, 0, "1-1"},
      {"delete", [](CKTABLE& d) { return deleteClipDirectory(d, 0); }, 1, "--1"},
      {"delete a deleted line", [](CKTABLE& d) { return deleteClipDirectory(d, 1); }, 0, "1-1"},
      {"all off",
       [](CKTABLE& d) {
         setAllDirectoriesUse(d, 0);
         return 1;
       },
       1, "0-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lines are rebuilt per case, so one command's change never carries into the next.
    freshLines();
    EXPECT_EQ(c.command(dirs()), c.result);
    EXPECT_EQ(uses(), c.uses);
  }
}

TEST_F(ClipDirectoriesTest, AddAppendsTheChosenFolderInUse) {
  // A path longer than a text cell takes is cut, not fatal.
  const std::string longPath = "/media/" + std::string(2000, 'n');
  chooser.queueChoice(longPath);
  EXPECT_EQ(AddClipDirectory(state()), 3);
  EXPECT_EQ(uses(), "1-11");
  EXPECT_EQ(dirs().GetTextOrEmpty(3, DirCol::dir), longPath.substr(0, kMaxTextLength));
  // Adding also creates the PROF folder under home.
  EXPECT_TRUE(std::filesystem::is_directory(home.file("PROF")));
  // A new line has no folder yet, so the dialog starts from an empty path.
  EXPECT_EQ(chooser.asked, std::vector<std::string>{"Clip Input Directory @ "});
  // Cancelled: nothing added.
  EXPECT_EQ(AddClipDirectory(state()), -1);
  EXPECT_EQ(dirs().lineCount(), 4);
}

TEST_F(ClipDirectoriesTest, ChoosersStoreTheFolderAndTheProfileName) {
  chooser.queueChoice("/data/clips2");
  // The dialog starts at the line's current folder, /clips/c, and the chosen folder replaces it.
  EXPECT_EQ(chooseClipDirectory(state(), 2), 1);
  EXPECT_STREQ(dirs().GetTextOrEmpty(2, DirCol::dir), "/data/clips2");
  chooser.queueChoice(home.file("PROF/watec 12mm.XML"));
  // Only the file name of the chosen profile is stored, not its PROF path.
  EXPECT_EQ(chooseDirectoryProfile(state(), 2), 1);
  EXPECT_STREQ(dirs().GetTextOrEmpty(2, DirCol::profile), "watec 12mm.XML");
  // Cancelled choosers keep what was there; a deleted line asks nothing.
  EXPECT_EQ(chooseClipDirectory(state(), 2), 0);
  EXPECT_EQ(chooseDirectoryProfile(state(), 2), 0);
  EXPECT_EQ(chooseClipDirectory(state(), 1), 0);
  EXPECT_EQ(chooseDirectoryProfile(state(), 1), 0);
  EXPECT_STREQ(dirs().GetTextOrEmpty(2, DirCol::dir), "/data/clips2");
  EXPECT_STREQ(dirs().GetTextOrEmpty(2, DirCol::profile), "watec 12mm.XML");
  const std::string profiles = "Default Profile file @ " + home.file("PROF") + " *.XML";
  EXPECT_EQ(chooser.asked,
            (std::vector<std::string>{"Clip Input Directory @ /clips/c", profiles,
                                      "Clip Input Directory @ /data/clips2", profiles}));
}

}  // namespace
}  // namespace kv2
