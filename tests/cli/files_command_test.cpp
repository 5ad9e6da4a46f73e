// kv2cli move | copy | delete on an analysed synthetic night: the clips that
// match the criteria and only they are handled; --dry-run changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/cli/cli_run.h"

namespace kv2::test {
namespace {

namespace fs = std::filesystem;

// A missing directory gives an empty set, so a destination never created compares as empty. Only
// regular files count, so the directory made inside dest below is not listed.
std::set<std::string> namesIn(const std::string& dir) {
  std::set<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) names.insert(e.path().filename().string());
  return names;
}

// Each test gets its own temporary home and a synthetic night from seed 1, analysed in SetUp, so
// moves in one test cannot affect another.
class FilesCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    home = makeHomeWithData(dir);
    night = dir.file("night");
    ASSERT_EQ(runKv2cli("synth '" + night + "' --preset test --seed 1").status, 0);
    ASSERT_EQ(runKv2cli("analyze --home '" + home + "' '" + night + "'").status, 0);
  }
  // The base names of the night's clips whose record says the class.
  std::set<std::string> typeClassClips() {
    std::set<std::string> bases;
    // The first two finds only filter; the real test is on the first class=" after
    // <korvane_record, whose value must start with __.
    for (const auto& [name, text] : analysisRecords(night))
      if (text.find(" class=\"__") != std::string::npos &&
          text.find("<korvane_record") != std::string::npos) {
        const size_t clip = text.find(" class=\"", text.find("<korvane_record"));
        // Drops the last five characters: M20100812_231504A.XML gives M20100812_231504, the prefix
        // shared by that clip's files.
        if (text.compare(clip, 10, " class=\"__") == 0)
          bases.insert(name.substr(0, name.size() - 5));
      }
    return bases;
  }

  TempDir dir;
  std::string home, night;
};

TEST_F(FilesCommand, DryRunListsTheFilesAndChangesNothing) {
  const std::set<std::string> before = namesIn(night);
  const CliRun run =
      runKv2cli("delete --home '" + home + "' --non-classified --dry-run '" + night + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  // The listing says what would be deleted and ends with "nothing changed". The names are compared
  // as a whole set, so no file may appear or vanish.
  EXPECT_NE(run.out.find("would delete"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("nothing changed"), std::string::npos);
  EXPECT_EQ(namesIn(night), before);
}

TEST_F(FilesCommand, MoveTakesTheTypeClassClipsWholeAndOnlyThem) {
  const std::set<std::string> targets = typeClassClips();
  ASSERT_FALSE(targets.empty());
  const std::string dest = dir.file("dest");
  fs::create_directories(dest);
  const std::set<std::string> before = namesIn(night);
  const CliRun run =
      runKv2cli("move --home '" + home + "' --to '" + dest + "' --non-classified '" + night + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  std::set<std::string> expectedMoved, expectedLeft;
  // A file belongs to a target clip when its name starts with that clip's base. Each file goes
  // into exactly one of the two expected sets, so dest and night are both compared whole.
  for (const std::string& name : before) {
    bool moved = false;
    for (const std::string& base : targets) moved = moved || name.rfind(base, 0) == 0;
    (moved ? expectedMoved : expectedLeft).insert(name);
  }
  EXPECT_EQ(namesIn(dest), expectedMoved);
  EXPECT_EQ(namesIn(night), expectedLeft);
}

TEST_F(FilesCommand, AClipThatCannotGoWholeStaysWholeAndTheStatusSaysSo) {
  const std::set<std::string> targets = typeClassClips();
  ASSERT_FALSE(targets.empty());
  const std::string dest = dir.file("dest");
  const std::string blocked = *targets.begin();
  // A directory at the destination under the name of the clip's last file.
  std::set<std::string> blockedFiles;
  for (const std::string& name : namesIn(night))
    if (name.rfind(blocked, 0) == 0) blockedFiles.insert(name);
  // At least two files, so the clip has files besides the blocked one; the checks at the end show
  // that none of them reached dest either.
  ASSERT_GE(blockedFiles.size(), 2u);
  fs::create_directories(dest + "/" + *blockedFiles.rbegin());

  // copy runs first and move second against the same dest, so move meets the other clips already
  // copied there as well as the same blocking directory.
  for (const char* command : {"copy", "move"}) {
    SCOPED_TRACE(command);
    const CliRun run = runKv2cli(std::string(command) + " --yes --home '" + home + "' --to '" +
                                 dest + "' --non-classified '" + night + "'");
    EXPECT_EQ(run.status, 1) << run.out;
    const std::string verb = command == std::string("move") ? "moved" : "copied";
    // Every target but the blocked one is handled: with 3 targets the line reads "2 of 3 clips".
    EXPECT_NE(run.out.find(std::to_string(targets.size() - 1) + " of " +
                           std::to_string(targets.size()) + " clips"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("not " + verb + ": " + blocked + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(blocked + ": " + *blockedFiles.rbegin() +
                           " at the destination is a directory"),
              std::string::npos)
        << run.out;
    // Every file of the clip is where it was; none of it reached the destination.
    std::set<std::string> left;
    for (const std::string& name : namesIn(night))
      if (name.rfind(blocked, 0) == 0) left.insert(name);
    EXPECT_EQ(left, blockedFiles);
    // rfind at 0 is a prefix test: no name in dest may start with the blocked base.
    for (const std::string& name : namesIn(dest)) EXPECT_NE(name.rfind(blocked, 0), 0u) << name;
  }
}

// A missing --to, missing criteria or an unknown class are usage errors with status 2. A --to
// naming an absent directory parses, then fails at run time with 1.
TEST_F(FilesCommand, MissingDestinationOrCriteriaAreUsageErrors) {
  const std::set<std::string> before = namesIn(night);
  EXPECT_EQ(runKv2cli("move --home '" + home + "' --non-classified '" + night + "'").status, 2);
  EXPECT_EQ(runKv2cli("copy --home '" + home + "' --to /tmp '" + night + "'").status, 2);
  EXPECT_EQ(runKv2cli("delete --home '" + home + "' --eclass _nosuch '" + night + "'").status, 2);
  EXPECT_EQ(runKv2cli("move --home '" + home + "' --to '" + dir.file("absent") +
                      "' --non-classified '" + night + "'")
                .status,
            1);
  // None of the four runs may have touched the night.
  EXPECT_EQ(namesIn(night), before);
}

}  // namespace
}  // namespace kv2::test
