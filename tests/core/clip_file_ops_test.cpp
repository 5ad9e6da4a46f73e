/*
 * Tests the clip file operations against a real directory under the fixture's home: removing a
 * clip's files into a trash folder, the desktop trash or nowhere; deleting a clip or one of its
 * objects with its analysis record rewritten; and copying, moving and deleting listed clips picked
 * by dispatch criteria. ClipFileOpsTest points XDG_DATA_HOME into the fixture, and scan() enters
 * the night directory in the clip-directory table before scanning it, so later re-scans by the
 * code find the same folder. DeleteObjectTest builds a clip with three chained objects and a
 * record on disk; DispatchTest adds four classed clips and a destination, and FullDisk replaces
 * the transfer hooks with a destination that runs out of room.
 */
#include "core/clip_file_ops.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/clip_scan.h"
#include "core/storage/xml_record.h"
#include "tests/core/clip_state_fixture.h"

namespace kv2 {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// symlink_status looks at a link itself, not its target, so a link counts as present even when it
// leads nowhere; the error code keeps a missing path from throwing.
bool exists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

class ClipFileOpsTest : public test::ClipStateTest {
 protected:
  void SetUp() override {
    ClipStateTest::SetUp();
    dir = home.file("night");
    fs::create_directories(dir);
    // The desktop's trash of these tests lives in the fixture.
    const char* old = getenv("XDG_DATA_HOME");
    // Both the old value and whether it was set at all are kept, so TearDown can restore it or
    // unset it.
    savedDataHome = old ? old : "";
    hadDataHome = old != nullptr;
    setenv("XDG_DATA_HOME", home.file("data").c_str(), 1);
  }
  void TearDown() override {
    if (hadDataHome)
      setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    ClipStateTest::TearDown();
  }

  // The files of a clip in the night directory.
  void clipFiles(const std::string& base) {
    // Each clip has three files sharing its base: the video, the thumbnail with T and the record
    // with A. The counts of 3 below rely on exactly these.
    writeFile(dir + "/" + base + ".avi", "video of " + base);
    writeFile(dir + "/" + base + "T.jpg", "thumb");
    writeFile(dir + "/" + base + "A.XML",
              "<?xml version=\"1.0\"?>\n<korvane_record version=\"201\"></korvane_record>\n");
  }
  // Scans the night directory (listed for later re-reads) and returns the clip lines in order.
  std::vector<int> scan() {
    if (clipDirs().lineCount() == 0) {
      const int line = clipDirs().AppendLine();
      clipDirs().SetInt(line, DirCol::use, 1);
      clipDirs().SetText(line, DirCol::dir, dir.c_str());
    }
    // Both tables are emptied first, so the lines returned come from this scan alone.
    clips().Clear();
    objects().Clear();
    ScanClipDirectory(state(), dir);
    return clipLines();
  }
  CKTABLE& clipDirs() { return *appState().clipDirs; }

  std::string dir;
  std::string savedDataHome;
  bool hadDataHome = false;
};

struct RemovalCase {
  const char* name;
  int trashdir, usetrash;
  const char* placeOfRemoved;  // under the fixture's home; null: erased
};

TEST_F(ClipFileOpsTest, EachRemovalModeTakesEveryFileOfTheClipAndNothingElse) {
  // trashdir moves the files into a Trash folder inside the clip's own directory, usetrash alone
  // uses the desktop trash under XDG_DATA_HOME, and with neither the files are erased.
  const RemovalCase cases[] = {
      {"trash folder", 1, 1, "night/Trash"},  // the folder wins over the trash can
      {"trash can", 0, 1, "data/Trash/files"},
      {"erase", 0, 0, nullptr},
  };
  for (const RemovalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The directory and the desktop trash are rebuilt per case, so no file left by an earlier mode
    // is found.
    fs::remove_all(dir);
    fs::remove_all(home.file("data"));
    fs::create_directories(dir);
    clipFiles("M20100812_231504");
    clipFiles("M20100812_231505");
    // A folder that begins with the base name is no file of the clip.
    fs::create_directories(dir + "/M20100812_231504_keep");
    scan();
    state().settings.trashdir = c.trashdir;
    state().settings.usetrash = c.usetrash;
    int closed = 0;
    // The hook counts how often RemoveClipFiles closes the replay; one removal must close it once.
    clipHooks().closeReplay = [&closed](AppState&) { ++closed; };

    // 3 counts the video, thumbnail and record; the _keep folder and the other clip's files are
    // neither taken nor counted.
    EXPECT_EQ(RemoveClipFiles(state(), clipNamed("M20100812_231504")), 3);
    EXPECT_EQ(closed, 1);
    for (const char* suffix : {".avi", "T.jpg", "A.XML"}) {
      const std::string name = std::string("M20100812_231504") + suffix;
      EXPECT_FALSE(exists(dir + "/" + name)) << name;
      EXPECT_TRUE(exists(dir + "/M20100812_231505" + suffix));
      if (c.placeOfRemoved) {
        EXPECT_TRUE(exists(home.file(c.placeOfRemoved) + "/" + name)) << name;
      }
    }
    EXPECT_TRUE(fs::is_directory(dir + "/M20100812_231504_keep"));
    EXPECT_EQ(readFile(dir + "/M20100812_231505.avi"), "video of M20100812_231505");
  }
}

TEST_F(ClipFileOpsTest, TheTrashCanRecordsWhereEachFileCameFrom) {
  clipFiles("M20100812_231504");
  scan();
  state().settings.usetrash = 1;
  EXPECT_EQ(RemoveClipFiles(state(), clipNamed("M20100812_231504")), 3);
  // Each trashed file gets an info file whose Path is its canonical original path, followed by a
  // DeletionDate line; only this prefix is compared, since the date changes per run.
  const std::string info = readFile(home.file("data/Trash/info/M20100812_231504.avi.trashinfo"));
  const std::string real = fs::canonical(dir).string();
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + real + "/M20100812_231504.avi\nDeletionDate=", 0),
            0u)
      << info;
}

TEST_F(ClipFileOpsTest, AFileAlreadyInTheTrashFolderStaysAndSoDoesTheNewOne) {
  clipFiles("M20100812_231504");
  fs::create_directories(dir + "/Trash");
  writeFile(dir + "/Trash/M20100812_231504.avi", "deleted earlier");
  scan();
  state().settings.trashdir = 1;
  const int clip = clipNamed("M20100812_231504");
  // The video's name is already taken in the Trash folder, so that file stays in the night
  // directory and only the other two move, giving 2, with no message shown.
  EXPECT_EQ(RemoveClipFiles(state(), clip), 2);
  EXPECT_EQ(readFile(dir + "/Trash/M20100812_231504.avi"), "deleted earlier");
  EXPECT_EQ(readFile(dir + "/M20100812_231504.avi"), "video of M20100812_231504");
  EXPECT_TRUE(exists(dir + "/Trash/M20100812_231504T.jpg"));
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(ClipFileOpsTest, ATrashFolderThatIsALinkTakesNothing) {
  clipFiles("M20100812_231504");
  fs::create_directories(home.file("elsewhere"));
  fs::create_directory_symlink(home.file("elsewhere"), dir + "/Trash");
  scan();
  state().settings.trashdir = 1;
  // A Trash entry that is a symbolic link is not followed: nothing is moved and the result is 0.
  EXPECT_EQ(RemoveClipFiles(state(), clipNamed("M20100812_231504")), 0);
  EXPECT_TRUE(fs::is_empty(home.file("elsewhere")));
  EXPECT_TRUE(exists(dir + "/M20100812_231504.avi"));
}

TEST_F(ClipFileOpsTest, DeletingAClipTakesItsFilesObjectsAndLine) {
  clipFiles("M20100812_231504");
  clipFiles("M20100812_231505");
  scan();
  const int clip = clipNamed("M20100812_231504");
  const int other = clipNamed("M20100812_231505");
  // Two objects of the clip and one of the other clip.
  const int first = objects().AppendLine();
  const int second = objects().AppendLine();
  const int foreign = objects().AppendLine();
  clips().SetInt(clip, ClipCol::oline, first);
  objects().SetInt(first, ObjCol::olinenext, second);
  objects().SetInt(second, ObjCol::olinenext, -1);
  clips().SetInt(other, ClipCol::oline, foreign);
  objects().SetInt(foreign, ObjCol::olinenext, -1);
  // The deleted clip and one of its objects are made current, so both must be reset to -1.
  state().currentClip = clip;
  state().currentObject = second;

  EXPECT_EQ(DeleteClip(state(), clip), 1);
  EXPECT_FALSE(clips().IsLinePresent(clip));
  EXPECT_FALSE(objects().IsLinePresent(first));
  EXPECT_FALSE(objects().IsLinePresent(second));
  EXPECT_TRUE(objects().IsLinePresent(foreign));
  EXPECT_EQ(state().currentClip, -1);
  EXPECT_EQ(state().currentObject, -1);
  EXPECT_FALSE(exists(dir + "/M20100812_231504.avi"));
  EXPECT_TRUE(exists(dir + "/M20100812_231505.avi"));
  EXPECT_EQ(clipLines(), std::vector<int>{other});
}

TEST_F(ClipFileOpsTest, AClipNameOrDirectoryLeadingElsewhereIsRefused) {
  // A file beside the night directory that a hostile line aims at.
  writeFile(home.file("victim.avi"), "keep");
  fs::create_directories(dir + "/sub");
  writeFile(dir + "/sub/M1.avi", "keep");
  const struct {
    std::string directory, name;
  } cases[] = {
      {dir, "../victim"},
      {dir, "sub/M1"},
      {dir + "/..", "victim"},
      {dir, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory + " | " + c.name);
    ui.ui.messages.clear();
    const int line = clips().AppendLine();
    clips().SetText(line, ClipCol::directory, c.directory.c_str());
    clips().SetText(line, ClipCol::clip_name, c.name.c_str());
    clips().SetInt(line, ClipCol::oline, -1);
    // RemoveClipFiles refuses with -1 and DeleteClip with 0, leaving the line present; two
    // messages follow, the first saying the files were not touched.
    EXPECT_EQ(RemoveClipFiles(state(), line), -1);
    EXPECT_EQ(DeleteClip(state(), line), 0);
    EXPECT_TRUE(clips().IsLinePresent(line));
    ASSERT_EQ(ui.ui.messages.size(), 2u);
    EXPECT_NE(ui.ui.messages[0].find("not touched"), std::string::npos) << ui.ui.messages[0];
  }
  EXPECT_EQ(readFile(home.file("victim.avi")), "keep");
  EXPECT_EQ(readFile(dir + "/sub/M1.avi"), "keep");
}

// A clip with three analysed objects, each with its own frames; the second
// is the brightest.
class DeleteObjectTest : public ClipFileOpsTest {
 protected:
  void SetUp() override {
    ClipFileOpsTest::SetUp();
    clip = clips().AppendLine();
    clips().SetText(clip, ClipCol::directory, dir.c_str());
    clips().SetText(clip, ClipCol::clip_name, "M20100812_231504");
    clips().SetInt(clip, ClipCol::oline, -1);
    // o holds the object count, which DeleteObject lowers.
    clips().SetInt(clip, ClipCol::o, 3);
    // A smaller magnitude is brighter, so the second object at -1.5 is the brightest; once it
    // goes, 1.0 of the third beats 2.0 of the first.
    const float mags[] = {2.0f, -1.5f, 1.0f};
    const char* classes[] = {"spo", "PER", "__noise"};
    int before = -1;
    for (int k = 0; k < 3; ++k) {
      const int line = objects().AppendLine();
      lines.push_back(line);
      objects().SetInt(line, ObjCol::cline, clip);
      objects().SetInt(line, ObjCol::olinenext, -1);
      objects().SetFloat(line, ObjCol::mag, mags[k]);
      objects().SetFloat(line, ObjCol::sec, 0.5f + k);
      objects().SetFloat(line, ObjCol::cdeg, 10.0f * (k + 1));
      objects().SetText(line, ObjCol::class_, classes[k]);
      // The first object heads the clip's chain through oline; each later one is linked from the
      // one before it.
      if (before < 0)
        clips().SetInt(clip, ClipCol::oline, line);
      else
        objects().SetInt(before, ObjCol::olinenext, line);
      before = line;
      // Object k gets k+1 frames numbered 100(k+1)+j, so the paths read back as {100}, {200, 201}
      // and {300, 301, 302}.
      for (int j = 0; j <= k; ++j) {
        FieldObject* f = state().framePaths.readBackSlot(k, j);
        f->fno = 100 * (k + 1) + j;
        f->Lsum = 500;
        state().framePaths.append(k, f);
      }
    }
    // The clip's summary starts as that of the brightest object, which is what a rewrite after a
    // deletion has to recompute.
    clips().SetFloat(clip, ClipCol::mag, -1.5f);
    clips().SetText(clip, ClipCol::class_, "PER");
    // The record is written once here; the tests then read every change from the file on disk.
    ASSERT_EQ(WriteAnalysisRecordFile(analysisRecordPath(clips(), clip), clips(), objects(), clip,
                                      state().framePaths, PhotometricLine{}),
              1);
  }

  // The frame numbers of each object path in the record on disk.
  std::vector<std::vector<int>> recordedPaths() {
    const std::string text = readFile(analysisRecordPath(clips(), clip));
    FramePaths paths;
    // Only the frame paths are parsed from the record, giving the frame numbers of each object in
    // the order written.
    ReadFramePathsText(text.data(), text.size(), paths);
    std::vector<std::vector<int>> out(paths.objectCount);
    for (int k = 0; k < paths.objectCount; ++k)
      for (int j = 0; j < paths.frameCount[k]; ++j) out[k].push_back(paths.frame(k, j).fno);
    return out;
  }
  // The objects and class of the record read into a fresh clip line.
  void readBack(int* count, std::string* cls) {
    // A new clip line takes the read, so the fields of the original clip line are not overwritten.
    const int line = clips().AppendLine();
    clips().SetInt(line, ClipCol::oline, -1);
    *count = ReadAnalysisRecord(clips(), objects(), analysisRecordPath(clips(), clip), line);
    *cls = clips().GetTextOrEmpty(line, ClipCol::class_);
  }

  int clip = -1;
  std::vector<int> lines;
};

TEST_F(DeleteObjectTest, DeletingTheCurrentClipsBrightestObjectRewritesRecordAndSummary) {
  state().currentClip = clip;
  state().currentObject = lines[1];
  // The current object was the one deleted, so it becomes lines[0], the object before it in the
  // chain.
  EXPECT_EQ(DeleteObject(state(), lines[1]), 1);

  EXPECT_FALSE(objects().IsLinePresent(lines[1]));
  EXPECT_EQ(objects().GetInt(lines[0], ObjCol::olinenext), lines[2]);
  EXPECT_EQ(clips().GetInt(clip, ClipCol::o), 2);
  EXPECT_EQ(state().currentObject, lines[0]);
  // The summary now comes from the brighter of the two left.
  EXPECT_FLOAT_EQ(clips().GetFloat(clip, ClipCol::mag), 1.0f);
  EXPECT_STREQ(clips().GetTextOrEmpty(clip, ClipCol::class_), "__noise");
  // cdegmax is the largest cdeg left: of 10 and 30, 30.
  EXPECT_FLOAT_EQ(clips().GetFloat(clip, ClipCol::cdegmax), 30.0f);
  // The paths in memory lost the deleted object's path too, because this clip is the current one.
  EXPECT_EQ(state().framePaths.objectCount, 2);

  EXPECT_EQ(recordedPaths(), (std::vector<std::vector<int>>{{100}, {300, 301, 302}}));
  int count = 0;
  std::string cls;
  readBack(&count, &cls);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(cls, "__noise");
}

TEST_F(DeleteObjectTest, AnotherClipsObjectKeepsTheFramesOfItsRecord) {
  // The clip is not loaded: its per-frame data come from its record.
  state().currentClip = -1;
  state().framePaths.clear();
  EXPECT_EQ(DeleteObject(state(), lines[0]), 1);
  EXPECT_EQ(clips().GetInt(clip, ClipCol::oline), lines[1]);
  // Deleting the head moves oline to lines[1]; the record keeps the paths of the other two as read
  // from disk.
  EXPECT_EQ(recordedPaths(), (std::vector<std::vector<int>>{{200, 201}, {300, 301, 302}}));
  // Down to no object at all: the record keeps the clip alone.
  EXPECT_EQ(DeleteObject(state(), lines[1]), 1);
  EXPECT_EQ(DeleteObject(state(), lines[2]), 1);
  // Once the last object goes, the chain head is -1, the count 0 and the class empty, and the
  // record reads back with no object.
  EXPECT_EQ(clips().GetInt(clip, ClipCol::oline), -1);
  EXPECT_EQ(clips().GetInt(clip, ClipCol::o), 0);
  EXPECT_STREQ(clips().GetTextOrEmpty(clip, ClipCol::class_), "");
  int count = -1;
  std::string cls;
  readBack(&count, &cls);
  EXPECT_EQ(count, 0);
}

TEST_F(DeleteObjectTest, AnObjectOutsideAnyChainChangesNothing) {
  const int stray = objects().AppendLine();
  objects().SetInt(stray, ObjCol::cline, clip);
  const std::string before = readFile(analysisRecordPath(clips(), clip));
  // The stray line names the clip in cline but is in no chain, so DeleteObject returns 0 and the
  // record file stays byte for byte the same.
  EXPECT_EQ(DeleteObject(state(), stray), 0);
  EXPECT_TRUE(objects().IsLinePresent(stray));
  EXPECT_EQ(clips().GetInt(clip, ClipCol::o), 3);
  EXPECT_EQ(readFile(analysisRecordPath(clips(), clip)), before);
}

// Four clips: a non-meteor, a targeted E-class, a meteor and one of an
// E-class that is not targeted.
class DispatchTest : public ClipFileOpsTest {
 protected:
  void SetUp() override {
    ClipFileOpsTest::SetUp();
    appState().eClasses = CreateTable(eClassSchema);
    // _plane is a targeted E-class and _bird is not.
    addEClass("_plane", 1);
    addEClass("_bird", 0);
    for (const char* base : kBases) clipFiles(base);
    destination = home.file("dest");
    fs::create_directories(destination);
    // deldir is the destination of moves and copies; snprintf keeps the path within the fixed
    // buffer.
    std::snprintf(state().settings.deldir, sizeof state().settings.deldir, "%s",
                  destination.c_str());
    listAndClass();
    status = [this](const std::string& text) { statusTexts.push_back(text); };
  }
  void addEClass(const char* name, uint32_t target) {
    const int line = appState().eClasses->AppendLine();
    appState().eClasses->SetText(line, EClassCol::e_class, name);
    appState().eClasses->SetUnsigned(line, EClassCol::target, target);
  }
  void listAndClass() {
    // The scan's order is dropped: listed is rebuilt in kBases order, so entry k is clip k as long
    // as that clip is still in the night directory.
    listed = scan();
    const char* classes[] = {"__noise", "_plane", "spo", "_bird"};
    listed.clear();
    for (int k = 0; k < 4; ++k) {
      const int line = clipNamed(kBases[k]);
      if (line < 0) continue;  // moved away earlier
      clips().SetText(line, ClipCol::class_, classes[k]);
      listed.push_back(line);
    }
  }
  bool inNight(const std::string& base) { return exists(dir + "/" + base + ".avi"); }
  bool inDestination(const std::string& base) {
    return exists(destination + "/" + base + ".avi") &&
           exists(destination + "/" + base + "T.jpg") && exists(destination + "/" + base + "A.XML");
  }

  static constexpr const char* kBases[4] = {"M20100812_231504", "M20100812_231600",
                                            "M20100812_231700", "M20100812_231800"};
  std::string destination;
  std::vector<int> listed;
  std::vector<std::string> statusTexts;
  StatusLine status;
};

TEST_F(DispatchTest, TargetsFollowTheCheckedCriteria) {
  DispatchCriteria none;
  DispatchCriteria nonClassified;
  nonClassified.nonClassified = true;
  DispatchCriteria eClass;
  eClass.eClass = true;
  DispatchCriteria both = nonClassified;
  both.eClass = true;
  const struct {
    DispatchCriteria criteria;
    std::vector<bool> targets;
  } cases[] = {
      {none, {false, false, false, false}},
      {nonClassified, {true, false, false, false}},
      {eClass, {false, true, false, false}},
      {both, {true, true, false, false}},
  };
  for (const auto& c : cases) {
    std::vector<bool> targets;
    for (int line : listed) targets.push_back(isDispatchTarget(state(), line, c.criteria));
    EXPECT_EQ(targets, c.targets);
  }
  clips().SetFloat(listed[0], ClipCol::MB, 1.5f);
  clips().SetFloat(listed[1], ClipCol::MB, 2.0f);
  // The two targets give 1 + 1 clips and 1.5 + 2.0 = 3.5 MB; with no criterion nothing counts.
  EXPECT_EQ(targetCountText(CountTargets(state(), listed, both)), " 2 clips  3.5 MB");
  EXPECT_EQ(targetCountText(CountTargets(state(), listed, none)), " 0 clips  0.0 MB");
  // An unclassified clip and a clip of a time interval.
  clips().SetText(listed[2], ClipCol::class_, "");
  EXPECT_TRUE(isDispatchTarget(state(), listed[2], nonClassified));
  // A name with "=" marks a clip of a time interval, which the timeInterval criterion picks and
  // the plain name does not.
  clips().SetText(listed[3], ClipCol::clip_name, "M20100812_231800=231805");
  DispatchCriteria interval;
  interval.timeInterval = true;
  EXPECT_TRUE(isDispatchTarget(state(), listed[3], interval));
  EXPECT_FALSE(isDispatchTarget(state(), listed[0], interval));
}

TEST_F(DispatchTest, MovingAndCopyingTakeTheTargetClipsOnly) {
  DispatchCriteria criteria;
  criteria.nonClassified = true;
  criteria.eClass = true;
  EXPECT_EQ(CopyClips(state(), listed, criteria, status), 2);
  for (int k : {0, 1}) {
    EXPECT_TRUE(inNight(kBases[k]));
    EXPECT_TRUE(inDestination(kBases[k]));
  }
  EXPECT_FALSE(exists(destination + "/" + std::string(kBases[2]) + ".avi"));
  // The first status shows 0 clips and 0.0MB done before the first clip; an empty text clears the
  // line at the end.
  ASSERT_GE(statusTexts.size(), 3u);
  EXPECT_EQ(statusTexts[0], "0 0.0MB done\nM20100812_231504* --  clip  Copying");
  EXPECT_EQ(statusTexts.back(), "");

  // The copies are there now: moving asks once, then replaces.
  fs::remove_all(destination);
  fs::create_directories(destination);
  listAndClass();
  statusTexts.clear();
  EXPECT_EQ(MoveClips(state(), listed, criteria, status), 2);
  for (int k : {0, 1}) {
    EXPECT_FALSE(inNight(kBases[k]));
    EXPECT_TRUE(inDestination(kBases[k]));
  }
  EXPECT_TRUE(inNight(kBases[2]) && inNight(kBases[3]));
  EXPECT_EQ(statusTexts[0], "0 0.0MB done\nM20100812_231504* --  clip  Moving");
  // The destination was emptied before the move, so no overwrite question came up.
  EXPECT_TRUE(ui.ui.questions.empty());
  // The scan at the end lists what is left.
  EXPECT_EQ(clipLines().size(), 2u);
}

TEST_F(DispatchTest, DecliningTheOverwriteStopsBeforeTheClipThatWouldReplaceAFile) {
  DispatchCriteria criteria;
  criteria.nonClassified = true;
  criteria.eClass = true;
  // Only the second clip's video exists already, so the first clip moves and the question comes at
  // the second.
  writeFile(destination + "/M20100812_231600.avi", "older copy");
  ui.ui.setDefaultAnswer(Answer::No);
  // Answering No stops the move there: one clip done, the older video kept and the second clip
  // still in the night directory.
  EXPECT_EQ(MoveClips(state(), listed, criteria, status), 1);
  EXPECT_EQ(ui.ui.questions,
            std::vector<std::string>{"Destination file already exists overwrite?"});
  EXPECT_TRUE(inDestination(kBases[0]));
  EXPECT_EQ(readFile(destination + "/M20100812_231600.avi"), "older copy");
  EXPECT_TRUE(inNight(kBases[1]));

  // Allowed once, the rest of the operation replaces without asking again.
  writeFile(destination + "/M20100812_231600T.jpg", "older thumb");
  listAndClass();
  ui.ui.questions.clear();
  ui.ui.setDefaultAnswer(Answer::Yes);
  // One Yes covers every later file of the same call: a single question, and both the video and
  // the thumbnail are replaced.
  EXPECT_EQ(CopyClips(state(), listed, criteria, status), 1);
  EXPECT_EQ(ui.ui.questions.size(), 1u);
  EXPECT_EQ(readFile(destination + "/M20100812_231600.avi"), "video of M20100812_231600");
  EXPECT_EQ(readFile(destination + "/M20100812_231600T.jpg"), "thumb");
}

// The names at the destination that begin with base (temporary files too).
std::vector<std::string> namesStartingWith(const std::string& directory, const std::string& base) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(base, 0) == 0) names.push_back(name);
  }
  // Directory order is unspecified, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  return names;
}

// A destination that runs full: it takes capacity bytes, then writes fail
// with ENOSPC. It reports its free space truly, or says nothing (a file
// system whose free space is unknown or taken by someone else meanwhile).
struct FullDisk {
  long long capacity = 0;
  long long used = 0;
  bool reportsFree = true;
  void install(AppState& state) {
    state.transferHooks.write = [this](std::FILE* out, const char* data, std::size_t n) {
      // Room left is clamped at 0; a short write sets ENOSPC as a full disk does, which the code
      // reports as "No space left on device".
      const std::size_t room = static_cast<std::size_t>(std::max(0LL, capacity - used));
      const std::size_t taken = std::fwrite(data, 1, std::min(n, room), out);
      used += static_cast<long long>(taken);
      if (taken < n) errno = ENOSPC;
      return taken;
    };
    state.transferHooks.freeBytes = [this](const std::string&) {
      // -1 reports unknown free space, so the lack of room shows only while writing.
      return reportsFree ? capacity - used : -1LL;
    };
    // Another file system: a move copies, as it does onto a card.
    state.transferHooks.link = [](const std::string&, const std::string&) { return EXDEV; };
  }
};

long long sizeOfClip(const std::string& directory, const std::string& base) {
  long long total = 0;
  // Sums every file clipFileNames gives for the base, the bytes a transfer of that clip writes.
  for (const std::string& name : clipFileNames(directory, base))
    total += static_cast<long long>(fs::file_size(directory + "/" + name));
  return total;
}

TEST_F(DispatchTest, AClipThatDoesNotFitStaysWholeWhereItWasAndIsNamed) {
  DispatchCriteria criteria;
  criteria.nonClassified = true;
  criteria.eClass = true;
  const std::string first = kBases[0], second = kBases[1];
  // The second clip's video and record fit, its thumbnail does not.
  const long long room = sizeOfClip(dir, first) + sizeOfClip(dir, second) - 2;
  const struct {
    const char* name;
    bool move;
    bool reportsFree;
    bool olderCopy;  // an older video of the second clip is at the destination
    const char* reason;
  } cases[] = {
      {"move, free space known", true, true, false, "needs "},
      {"copy, free space known", false, true, false, "needs "},
      {"move, disk fills while writing", true, false, false,
       "writing M20100812_231600T.jpg failed: No space left on device"},
      {"copy, disk fills while writing", false, false, false,
       "writing M20100812_231600T.jpg failed: No space left on device"},
      {"move over an older copy, disk fills", true, false, true,
       "writing M20100812_231600T.jpg failed: No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(destination);
    fs::create_directories(destination);
    for (const char* base : kBases) clipFiles(base);
    if (c.olderCopy) writeFile(destination + "/" + second + ".avi", "older copy");
    listAndClass();
    ui.ui.messages.clear();
    ui.ui.setDefaultAnswer(Answer::Yes);
    FullDisk disk;
    disk.capacity = room;
    disk.reportsFree = c.reportsFree;
    disk.install(state());

    ClipTransferReport report;
    // The report counts targets and clips done, and names each failed clip with its reason.
    const int done = c.move ? MoveClips(state(), listed, criteria, status, &report)
                            : CopyClips(state(), listed, criteria, status, &report);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(report.targets, 2);
    EXPECT_EQ(report.done, 1);
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].clip, second);
    EXPECT_NE(report.failed[0].reason.find(c.reason), std::string::npos) << report.failed[0].reason;

    // The first clip went whole.
    EXPECT_TRUE(inDestination(first));
    EXPECT_EQ(inNight(first), !c.move);
    // The second stays whole where it was and left nothing at the destination.
    EXPECT_EQ(readFile(dir + "/" + second + ".avi"), "video of " + second);
    EXPECT_EQ(readFile(dir + "/" + second + "T.jpg"), "thumb");
    EXPECT_TRUE(exists(dir + "/" + second + "A.XML"));
    // A failed clip leaves no partial or temporary file at the destination, and an older copy
    // there stays untouched.
    EXPECT_EQ(namesStartingWith(destination, second),
              c.olderCopy ? std::vector<std::string>{second + ".avi"} : std::vector<std::string>{});
    if (c.olderCopy) {
      EXPECT_EQ(readFile(destination + "/" + second + ".avi"), "older copy");
    }
    const std::string verb = c.move ? "moved" : "copied";
    ASSERT_EQ(ui.ui.messages.size(), 1u);
    EXPECT_EQ(ui.ui.messages[0],
              "1 of 2 clips were not " + verb + ":\n" + second + ": " + report.failed[0].reason);
    // The hooks are reset so the next case and later tests use the real file operations.
    state().transferHooks = {};
  }
}

TEST_F(DispatchTest, AMoveWithinOneFileSystemLinksAndRemovesTheSourcesAtTheEnd) {
  DispatchCriteria criteria;
  criteria.nonClassified = true;
  // Linking the clip's last file fails: the files linked before it go again.
  int links = 0;
  // The third link fails with EACCES, and the reason names the thumbnail; every other call makes a
  // real hard link.
  state().transferHooks.link = [&links](const std::string& from, const std::string& to) {
    if (++links == 3) return EACCES;
    return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  };
  ClipTransferReport report;
  EXPECT_EQ(MoveClips(state(), listed, criteria, status, &report), 0);
  ASSERT_EQ(report.failed.size(), 1u);
  EXPECT_EQ(report.failed[0].reason,
            "cannot place M20100812_231504T.jpg at the destination: Permission denied");
  // The files linked before the failure are taken away again and all three sources stay.
  EXPECT_TRUE(namesStartingWith(destination, kBases[0]).empty());
  EXPECT_EQ(namesStartingWith(dir, kBases[0]).size(), 3u);

  state().transferHooks = {};
  listAndClass();
  // With real links the move completes and the sources go only after every file is placed.
  EXPECT_EQ(MoveClips(state(), listed, criteria, status, &report), 1);
  EXPECT_TRUE(report.failed.empty());
  EXPECT_TRUE(inDestination(kBases[0]));
  EXPECT_TRUE(namesStartingWith(dir, kBases[0]).empty());
  EXPECT_EQ(readFile(destination + "/" + std::string(kBases[0]) + ".avi"),
            "video of " + std::string(kBases[0]));
}

TEST_F(DispatchTest, AMissingDestinationStopsBeforeAnything) {
  DispatchCriteria criteria;
  criteria.nonClassified = true;
  const std::string missing = home.file("nowhere");
  std::snprintf(state().settings.deldir, sizeof state().settings.deldir, "%s", missing.c_str());
  // -1 comes before any status text or file change, with the missing path in the message.
  EXPECT_EQ(MoveClips(state(), listed, criteria, status), -1);
  EXPECT_EQ(ui.ui.messages,
            std::vector<std::string>{"destination directiry does not exist\n" + missing});
  EXPECT_TRUE(inNight(kBases[0]));
  EXPECT_TRUE(statusTexts.empty());
}

TEST_F(DispatchTest, DeletingListedFilesTakesTargetsWholeAndOthersCheckedFilesOnly) {
  DispatchCriteria criteria;
  criteria.nonClassified = true;
  criteria.thumbnails = true;
  ui.ui.setDefaultAnswer(Answer::No);
  // Declining the confirmation deletes nothing and returns 0.
  EXPECT_EQ(DeleteListedClipFiles(state(), listed, criteria, status), 0);
  EXPECT_TRUE(inNight(kBases[0]));

  ui.ui.setDefaultAnswer(Answer::Yes);
  // Targets lose all their files; the other listed clips lose only the kinds checked in the
  // criteria, here the thumbnails.
  EXPECT_EQ(DeleteListedClipFiles(state(), listed, criteria, status), 1);
  EXPECT_EQ(ui.ui.questions.back(), "Delete files from listed clips ok?");
  EXPECT_FALSE(inNight(kBases[0]));
  EXPECT_FALSE(exists(dir + "/" + std::string(kBases[0]) + "A.XML"));
  for (int k : {1, 2, 3}) {
    const std::string base = kBases[k];
    EXPECT_TRUE(inNight(base));
    EXPECT_FALSE(exists(dir + "/" + base + "T.jpg"));
    EXPECT_TRUE(exists(dir + "/" + base + "A.XML"));  // "*A.XML files" not checked
  }
  EXPECT_NE(
      std::find(statusTexts.begin(), statusTexts.end(), "M20100812_231504* --  clip  deleting"),
      statusTexts.end());
  EXPECT_NE(std::find(statusTexts.begin(), statusTexts.end(), "M20100812_231600T.jpg deleting"),
            statusTexts.end());
}

}  // namespace
}  // namespace kv2
