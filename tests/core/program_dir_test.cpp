// Choosing the program directory and filling the user's data directory.
#include "core/storage/program_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::ScopedRecordingUi;
using test::TempDir;

// Writes the minimal set the tests treat as a data directory: the star and leap-second tables,
// J14.jx.csv and PROF/default.XML, each with contents a test can recognise after copying.
void makeDataDir(const std::string& dir) {
  std::filesystem::create_directories(dir + "/PROF");
  test::writeFile(dir + "/Smap2000S.csv", "ra,dec,mag,bv\n");
  test::writeFile(dir + "/ZUZa_LSec.csv", "_Version,_Y,_M,_D,_LS,_dls\n");
  test::writeFile(dir + "/J14.jx.csv", "shipped\n");
  test::writeFile(dir + "/PROF/default.XML", "<p/>\n");
}

// Lays out one temporary root. Only the working directory is created; the user data directory and
// the two shipped directories exist only once a test makes them. installed is listed before
// source.
struct Dirs {
  TempDir root;
  ProgramDirSources sources;
  Dirs() {
    sources.workingDir = root.file("work");
    sources.userDataDir = root.file("user/share/kv2");
    sources.shippedDataDirs = {root.file("installed"), root.file("source")};
    std::filesystem::create_directories(sources.workingDir);
  }
};

// homeOption wins over envHome when both exist. With homeOption cleared, envHome is taken even
// though the working directory holds the data files.
TEST(ProgramDir, GivenHomeComesFirstThenTheEnvironment) {
  ScopedRecordingUi ui;
  Dirs d;
  makeDataDir(d.sources.workingDir);
  std::filesystem::create_directories(d.root.file("opt"));
  std::filesystem::create_directories(d.root.file("env"));
  std::string dir;
  d.sources.envHome = d.root.file("env");
  d.sources.homeOption = d.root.file("opt");
  ASSERT_EQ(resolveProgramDir(d.sources, dir), 1);
  EXPECT_EQ(dir, d.root.file("opt"));
  d.sources.homeOption.clear();
  ASSERT_EQ(resolveProgramDir(d.sources, dir), 1);
  EXPECT_EQ(dir, d.root.file("env"));
  // A given home is taken as it is: nothing is copied into it.
  EXPECT_FALSE(holdsDataFiles(dir));
}

// A given home that does not exist returns 0, leaves dir untouched and reports one message naming
// the path.
TEST(ProgramDir, MissingGivenHomeIsAnError) {
  ScopedRecordingUi ui;
  Dirs d;
  d.sources.homeOption = d.root.file("nowhere");
  std::string dir = "unchanged";
  EXPECT_EQ(resolveProgramDir(d.sources, dir), 0);
  EXPECT_EQ(dir, "unchanged");
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "Program directory " + d.root.file("nowhere") + " does not exist");
}

TEST(ProgramDir, WorkingDirectoryWithTheDataFilesIsUsed) {
  ScopedRecordingUi ui;
  Dirs d;
  makeDataDir(d.sources.workingDir);
  std::string dir;
  ASSERT_EQ(resolveProgramDir(d.sources, dir), 1);
  EXPECT_EQ(dir, d.sources.workingDir);
  // When the working directory qualifies, the user data directory is not even created.
  EXPECT_FALSE(std::filesystem::exists(d.sources.userDataDir));
}

TEST(ProgramDir, UserDataDirectoryIsCreatedAndFilledFromTheFirstShippedData) {
  ScopedRecordingUi ui;
  Dirs d;
  // installed comes first but is absent, so the files come from source, the second entry, with no
  // message shown.
  makeDataDir(d.root.file("source"));  // the installed folder does not exist
  std::string dir;
  ASSERT_EQ(resolveProgramDir(d.sources, dir), 1);
  EXPECT_EQ(dir, d.sources.userDataDir);
  EXPECT_TRUE(holdsDataFiles(dir));
  EXPECT_EQ(test::readFile(dir + "/PROF/default.XML"), "<p/>\n");
  EXPECT_TRUE(ui.ui.messages.empty());
}

// Files already in the user data directory keep their contents; only missing ones are copied from
// installed.
TEST(ProgramDir, FillingNeverReplacesTheUsersFiles) {
  ScopedRecordingUi ui;
  Dirs d;
  makeDataDir(d.root.file("installed"));
  std::filesystem::create_directories(d.sources.userDataDir + "/PROF");
  test::writeFile(d.sources.userDataDir + "/J14.jx.csv", "mine\n");
  test::writeFile(d.sources.userDataDir + "/PROF/default.XML", "my profile\n");
  std::string dir;
  ASSERT_EQ(resolveProgramDir(d.sources, dir), 1);
  EXPECT_TRUE(holdsDataFiles(dir));
  EXPECT_EQ(test::readFile(dir + "/J14.jx.csv"), "mine\n");
  EXPECT_EQ(test::readFile(dir + "/PROF/default.XML"), "my profile\n");
  // A second fill finds nothing left to copy.
  EXPECT_EQ(fillFromShippedData(dir, d.root.file("installed")), 0);
  // No file with the .part extension may be left anywhere under the directory after filling.
  for (auto& entry : std::filesystem::recursive_directory_iterator(dir))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

// The order tested: an existing XDG_DOCUMENTS_DIR first. Failing that, HOME/Documents if it
// exists, else HOME itself. With the variable unset, the XDG_DOCUMENTS_DIR line in
// XDG_CONFIG_HOME/user-dirs.dirs, with $HOME expanded, beats HOME/Documents.
TEST(ProgramDir, DocumentsDirectoryFollowsTheEnvironment) {
  TempDir docs;
  setenv("XDG_DOCUMENTS_DIR", docs.path().c_str(), 1);
  EXPECT_EQ(documentsDirectory(), docs.path());
  TempDir home;
  setenv("XDG_DOCUMENTS_DIR", (home.path() + "/none").c_str(), 1);
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() + "/cfg").c_str(), 1);
  EXPECT_EQ(documentsDirectory(), home.path());
  std::filesystem::create_directories(home.path() + "/Documents");
  EXPECT_EQ(documentsDirectory(), home.path() + "/Documents");
  unsetenv("XDG_DOCUMENTS_DIR");
  std::filesystem::create_directories(home.path() + "/cfg");
  std::filesystem::create_directories(home.path() + "/Dokumente");
  test::writeFile(home.path() + "/cfg/user-dirs.dirs",
                  "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(documentsDirectory(), home.path() + "/Dokumente");
}

}  // namespace
}  // namespace kv2
