/*
 * Tests moving files into the per-user trash under XDG_DATA_HOME, using the files/ and info/
 * layout with .trashinfo records. Each test points XDG_DATA_HOME at a temporary directory, so
 * homeTrashDirectory and every move land there. Files are moved out of a folder whose name holds a
 * space, and the checks look at what files/ and info/ hold afterwards. The fixture restores the
 * variable afterwards. A last test covers renameNoReplace on its own.
 */
#include "platform/recycle_bin.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/rename_no_replace.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

class RecycleBinTest : public ::testing::Test {
 protected:
  // Remembers whether XDG_DATA_HOME was set at all, so TearDown can unset it again rather than
  // leave an empty value.
  void SetUp() override {
    const char* old = getenv("XDG_DATA_HOME");
    hadDataHome = old != nullptr;
    if (old) saved = old;
    setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    // The canonical temp path is used because the Path line of the trashinfo is compared against
    // it; the space in "night clips" makes the percent-encoding visible.
    clips = fs::canonical(dir.path()).string() + "/night clips";
    fs::create_directories(clips);
  }
  void TearDown() override {
    if (hadDataHome)
      setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }
  // For example, trash("files/x") is <dir>/data/Trash/files/x.
  std::string trash(const std::string& name) { return dir.file("data/Trash/" + name); }

  test::TempDir dir;
  std::string clips, saved;
  bool hadDataHome = false;
};

TEST_F(RecycleBinTest, TrashedFilesKeepTheirNameAndOrigin) {
  EXPECT_EQ(homeTrashDirectory(), dir.file("data/Trash"));
  writeFile(clips + "/M1 A.XML", "first");
  ASSERT_TRUE(moveToRecycleBin(clips + "/M1 A.XML"));
  EXPECT_FALSE(fs::exists(clips + "/M1 A.XML"));
  EXPECT_EQ(readFile(trash("files/M1 A.XML")), "first");
  const std::string info = readFile(trash("info/M1 A.XML.trashinfo"));
  // rfind with position 0 only tests that info starts with this text, so the clock-dependent
  // DeletionDate value is left unchecked; each space is written as %20.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + fs::canonical(dir.path()).string() +
                           "/night%20clips/M1%20A.XML\nDeletionDate=",
                       0),
            0u)
      << info;

  // The same name again: the first stays, the second gets a numbered name.
  writeFile(clips + "/M1 A.XML", "second");
  // A second file of the same name gets ".2" in files/ and in its .trashinfo name, so neither
  // entry overwrites the first.
  ASSERT_TRUE(moveToRecycleBin(clips + "/M1 A.XML"));
  EXPECT_EQ(readFile(trash("files/M1 A.XML")), "first");
  EXPECT_EQ(readFile(trash("files/M1 A.XML.2")), "second");
  EXPECT_TRUE(fs::exists(trash("info/M1 A.XML.2.trashinfo")));
}

TEST_F(RecycleBinTest, FoldersAndMissingFilesStayOut) {
  fs::create_directories(clips + "/sub");
  // A directory is refused and stays in place; a missing file returns false and leaves no info
  // entry behind.
  EXPECT_FALSE(moveToRecycleBin(clips + "/sub"));
  EXPECT_TRUE(fs::is_directory(clips + "/sub"));
  EXPECT_FALSE(moveToRecycleBin(clips + "/missing.avi"));
  EXPECT_FALSE(fs::exists(trash("info/missing.avi.trashinfo")));
}

TEST(RenameNoReplaceTest, NeverReplacesATarget) {
  test::TempDir dir;
  writeFile(dir.file("a"), "a");
  writeFile(dir.file("b"), "b");
  // The result is an errno value: EEXIST leaves both files as they were, and 0 means the source is
  // gone and its content sits under the new name.
  EXPECT_EQ(renameNoReplace(dir.file("a"), dir.file("b")), EEXIST);
  EXPECT_EQ(readFile(dir.file("b")), "b");
  EXPECT_EQ(renameNoReplace(dir.file("a"), dir.file("c")), 0);
  EXPECT_EQ(readFile(dir.file("c")), "a");
  EXPECT_FALSE(fs::exists(dir.file("a")));
}

}  // namespace
}  // namespace kv2
