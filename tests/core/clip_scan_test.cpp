/*
 * Drives ScanClipDirectory and ReadDirectories against real files written under the fixture's home
 * directory, then checks the lines they leave in the clips table. A scan groups files by directory
 * and base name into one line and takes the time from the name and the size and media marks from
 * the files. It then lets the capture record, and over it the analysis record, fill further
 * columns. A record value out of range is refused with a message, and the clip is flagged in MT.
 * The last test checks clipNameTime, which reads the fixed-width date in a clip name.
 */
#include "core/clip_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/clip_list.h"
#include "core/storage/clip_files.h"
#include "tests/core/clip_state_fixture.h"

namespace kv2 {
namespace {

using test::writeFile;

class ClipScanTest : public test::ClipStateTest {
 protected:
  // Creates the directory under the fixture's home if needed and returns its path, so each test
  // can write clip files straight into it.
  std::string clipDir(const std::string& sub = "night") {
    const std::string dir = home.file(sub);
    std::filesystem::create_directories(dir);
    return dir;
  }
  // Reads the eight-character media marks of a line, or an empty string when the column is unset.
  std::string media(int line) { return clips().GetTextOrEmpty(line, ClipCol::media); }
};

// The two files total 1048576 + 524288 bytes, which MB shows as 1.5. The time columns come from
// the name 20100812_231504, and a new line with no objects or error yet holds -1 in oline and
// errm.
TEST_F(ClipScanTest, VideoAndPeakImageMakeOneClip) {
  const std::string dir = clipDir();
  writeFile(dir + "/M20100812_231504.avi", std::string(1048576, 'v'));
  writeFile(dir + "/M20100812_231504P.bmp", std::string(524288, 'b'));
  EXPECT_EQ(ScanClipDirectory(state(), dir), 1);
  ASSERT_EQ(clipLines().size(), 1u);
  const int line = clipLines()[0];
  EXPECT_STREQ(clips().GetTextOrEmpty(line, ClipCol::clip_name), "M20100812_231504");
  EXPECT_STREQ(clips().GetTextOrEmpty(line, ClipCol::directory), dir.c_str());
  EXPECT_EQ(media(line), "AB      ");
  EXPECT_EQ(clips().GetUnsigned(line, ClipCol::MT), 0x11u);
  EXPECT_FLOAT_EQ(clips().GetFloat(line, ClipCol::MB), 1.5f);
  EXPECT_EQ(clips().GetInt(line, ClipCol::y), 2010);
  EXPECT_EQ(clips().GetInt(line, ClipCol::mo), 8);
  EXPECT_EQ(clips().GetInt(line, ClipCol::d), 12);
  EXPECT_EQ(clips().GetInt(line, ClipCol::h), 23);
  EXPECT_EQ(clips().GetInt(line, ClipCol::m), 15);
  EXPECT_FLOAT_EQ(clips().GetFloat(line, ClipCol::s), 4.0f);
  EXPECT_EQ(clips().GetInt(line, ClipCol::oline), -1);
  EXPECT_FLOAT_EQ(clips().GetFloat(line, ClipCol::errm), -1.0f);
  // The profile in force fills the profile columns of a new line.
  EXPECT_FLOAT_EQ(clips().GetFloat(line, ClipCol::yx), 1.0f);
  EXPECT_EQ(clips().GetInt(line, ClipCol::cx), state().settings.cx);
  EXPECT_FLOAT_EQ(clips().GetFloat(line, ClipCol::fps), 29.97f);
}

// The S.JPG still fills slot 1 as J and the _clicks.csv file marks slot 7 as other. The L.csv log,
// the name with a leading dot and notes.txt add neither a line nor a mark. MT is the OR of the six
// kinds' flags.
TEST_F(ClipScanTest, EveryKindMarksItsPlaceAndLogsStayOut) {
  const std::string dir = clipDir();
  for (const char* name :
       {"M20100812_231504.wmv", "M20100812_231504S.JPG", "M20100812_231504M.BMP",
        "M20100812_231504N.BMP", "M20100812_231504T.jpg", "M20100812_231504_clicks.csv",
        "M20100812L.csv", ".M20100812_231504.avi", "notes.txt"}) {
    writeFile(dir + "/" + name, "x");
  }
  ScanClipDirectory(state(), dir);
  ASSERT_EQ(clipLines().size(), 1u);
  const int line = clipLines()[0];
  EXPECT_EQ(media(line), "WJMN  t*");
  EXPECT_EQ(clips().GetUnsigned(line, ClipCol::MT),
            0x2u | 0x80u | 0x2000u | 0x1000u | 0x40000u | 0x80000u);
}

// The Trash subdirectory is not entered, while cam2 is. The same base name in cam2 makes a second
// line, so lines are told apart by directory as well as by name.
TEST_F(ClipScanTest, TrashIsSkippedAndSubdirectoriesListTheirOwnClips) {
  const std::string dir = clipDir();
  clipDir("night/Trash");
  clipDir("night/cam2");
  writeFile(dir + "/M20100812_231504.avi", "a");
  writeFile(dir + "/Trash/M20100812_231600.avi", "a");
  writeFile(dir + "/cam2/M20100812_231504.avi", "a");
  writeFile(dir + "/cam2/M20100812_231504P.bmp", "a");
  ScanClipDirectory(state(), dir);
  ASSERT_EQ(clipLines().size(), 2u);
  std::vector<std::string> dirs;
  for (int line : clipLines()) {
    EXPECT_STREQ(clips().GetTextOrEmpty(line, ClipCol::clip_name), "M20100812_231504");
    dirs.push_back(clips().GetTextOrEmpty(line, ClipCol::directory));
  }
  EXPECT_NE(std::find(dirs.begin(), dirs.end(), dir + "/cam2"), dirs.end());
}

TEST_F(ClipScanTest, DateWindowIncludesItsEndAndUndatedNamesNeedAll) {
  const std::string dir = clipDir();
  writeFile(dir + "/M20100812_120000.avi", "a");  // window start
  writeFile(dir + "/M20100813_120000.avi", "a");  // window end
  writeFile(dir + "/M20100813_120001.avi", "a");  // a second later
  writeFile(dir + "/M20100812_115959.avi", "a");  // a second early
  writeFile(dir + "/M_test.avi", "a");
  writeFile(dir + "/M_notes.txt", "a");
  Settings& s = state().settings;
  // With dirrange set, the window runs one day from the Y, M, D, H start, and both ends are
  // included. The clips named at the start and at the end are listed, and those one second outside
  // either end are not.
  s.Y = 2010, s.M = 8, s.D = 12, s.H = 12, s.days = 1;

  s.dirrange = 1;
  ScanClipDirectory(state(), dir);
  EXPECT_GE(clipNamed("M20100812_120000"), 0);
  EXPECT_GE(clipNamed("M20100813_120000"), 0);
  EXPECT_EQ(clipNamed("M20100813_120001"), -1);
  EXPECT_EQ(clipNamed("M20100812_115959"), -1);
  EXPECT_EQ(clipNamed("M_test"), -1);
  EXPECT_EQ(clipLines().size(), 2u);
  // The undated video is counted as skipped for its name; the window's
  // misses are clips of other dates, not counted.
  ASSERT_EQ(state().skippedVideos.size(), 1u);
  EXPECT_EQ(state().skippedVideos[0].count, 1);
  EXPECT_EQ(state().skippedVideos[0].example, "M_test.avi");
  // Cleared so that the check after the second scan sees only what that scan counted.
  state().skippedVideos.clear();

  // Emptied so that the second scan's line count starts from zero.
  clips().Clear();
  s.dirrange = 0;
  ScanClipDirectory(state(), dir);
  // Without the window, all four dated clips and M_test are listed. M_notes gets no line, because
  // its only file is of kind Other.
  EXPECT_EQ(clipLines().size(), 5u);
  EXPECT_GE(clipNamed("M_test"), 0);
  EXPECT_EQ(clipNamed("M_notes"), -1);
  EXPECT_TRUE(state().skippedVideos.empty());
}

// The record's clip_name, directory and oline are ignored, so the line keeps its own name, place
// and -1. Its frames, cx, drop and fps are taken, and slot 4 shows the capture record.
TEST_F(ClipScanTest, CaptureRecordFillsTheLineButCannotRenameOrMoveIt) {
  const std::string dir = clipDir();
  writeFile(dir + "/M20100812_231504.avi", "a");
  writeFile(dir + "/M20100812_231504.xml",
            "<?xml version=\"1.0\" ?>\n<halcyra_record clip_name=\"Mother\" directory=\"/tmp\" "
            "oline=\"7\" frames=\"120\" head=\"30\" fps=\"25.0\" cx=\"720\" drop=\"3\">\n"
            "</halcyra_record>\n");
  writeFile(dir + "/M20100812_231504P.bmp", "a");
  ScanClipDirectory(state(), dir);
  ASSERT_EQ(clipLines().size(), 1u);
  const int line = clipLines()[0];
  EXPECT_STREQ(clips().GetTextOrEmpty(line, ClipCol::clip_name), "M20100812_231504");
  EXPECT_STREQ(clips().GetTextOrEmpty(line, ClipCol::directory), dir.c_str());
  EXPECT_EQ(clips().GetInt(line, ClipCol::oline), -1);
  EXPECT_EQ(clips().GetInt(line, ClipCol::frames), 120);
  EXPECT_EQ(clips().GetInt(line, ClipCol::cx), 720);
  EXPECT_EQ(clips().GetInt(line, ClipCol::drop), 3);
  EXPECT_FLOAT_EQ(clips().GetFloat(line, ClipCol::fps), 25.0f);
  EXPECT_EQ(media(line), "AB  x   ");
}

// Frames and memo come from the analysis record, while head, which that record lacks, still comes
// from the capture record. The analysis record's file name goes into the profile column, and its
// one object's class and mag are copied to the line. With no video, slot 0 stays blank.
TEST_F(ClipScanTest, AnalysisRecordWinsOverTheCaptureRecord) {
  const std::string dir = clipDir();
  writeFile(dir + "/M20100812_231504.xml",
            "<halcyra_record frames=\"120\" head=\"30\" memo=\"capture\"></halcyra_record>");
  writeFile(dir + "/M20100812_231504A.XML",
            "<korvane_record version=\"201\" frames=\"90\" memo=\"analysed\" o=\"1\">\n"
            "\t<kv2_objects>\n<kv2_object fs=\"10\" fe=\"20\" mag=\"-1.5\" class=\"spo\">\n"
            "</kv2_object>\n\t</kv2_objects>\n</korvane_record>\n");
  ScanClipDirectory(state(), dir);
  ASSERT_EQ(clipLines().size(), 1u);
  const int line = clipLines()[0];
  EXPECT_EQ(clips().GetInt(line, ClipCol::frames), 90);
  EXPECT_EQ(clips().GetInt(line, ClipCol::head), 30);  // the analysis record lacks it
  EXPECT_STREQ(clips().GetTextOrEmpty(line, ClipCol::memo), "analysed");
  EXPECT_STREQ(clips().GetTextOrEmpty(line, ClipCol::profile), "M20100812_231504A.XML");
  EXPECT_EQ(clips().GetInt(line, ClipCol::o), 1);
  EXPECT_STREQ(clips().GetTextOrEmpty(line, ClipCol::class_), "spo");
  EXPECT_FLOAT_EQ(clips().GetFloat(line, ClipCol::mag), -1.5f);
  EXPECT_EQ(media(line), "    xX  ");
}

// A record value the time conversions cannot take (a second of "inf" made
// them loop for ever) is refused: said with the file, the key and the
// value; the clip keeps the time it had before that record and is marked
// passed over, and a good clip beside it is untouched.
TEST_F(ClipScanTest, ARecordValueOutOfRangeIsSaidAndPassesTheClipOver) {
  // Each case writes a good clip with a sound capture record, and a second clip whose record
  // carries the case's attributes.
  struct Case {
    const char* record;  // ".xml" capture record or "A.XML" analysis record
    std::string attributes;
    // The expected text after the file path. Values appear as parsed, not as written: 1e30 read as
    // a float prints as 1.00000002e+30, and 99999999999 saturates to 2147483647 before its range
    // check. Several faults in one record are joined by commas.
    std::string said;
  } cases[] = {
      {".xml", "s=\"inf\"", "s=\"inf\" is no finite number"},
      {".xml", "s=\"nan\"", "s=\"nan\" is no finite number"},
      {".xml", "s=\"1e308\"", "s=\"1e308\" is no finite number"},
      {"A.XML", "s=\"-1e308\"", "s=\"-1e308\" is no finite number"},
      {"A.XML", "s=\"inf\" h=\"3\" m=\"61\"",
       "s=\"inf\" is no finite number, m=\"61\" lies outside 0 to 59"},
      {".xml", "s=\"1e30\"", "s=\"1.00000002e+30\" lies outside 0 to 61"},
      {".xml", "y=\"99999999999\"", "y=\"2147483647\" lies outside 1 to 9999"},
      {".xml", "mo=\"0\" d=\"12\"", "mo=\"0\" lies outside 1 to 12"},
      {"A.XML", "tz=\"-90000\"", "tz=\"-90000\" lies outside -86400 to 86400"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    // A fresh directory per case, together with cleared messages and clips, keeps one case's files
    // and lines out of the next.
    const std::string dir = clipDir("night" + std::to_string(n++));
    ui.ui.messages.clear();
    clips().Clear();
    writeFile(dir + "/M20100812_231504.avi", "a");
    writeFile(dir + "/M20100812_231504.xml",
              "<halcyra_record h=\"23\" s=\"4.5\" fps=\"25\"></halcyra_record>");
    writeFile(dir + "/M20100812_235958.avi", "a");
    const std::string bad = dir + "/M20100812_235958" + c.record;
    writeFile(bad, std::string(c.record) == ".xml"
                       ? "<halcyra_record " + c.attributes + " fps=\"30\"></halcyra_record>"
                       : "<korvane_record version=\"201\" " + c.attributes +
                             " fps=\"30\">\n</korvane_record>\n");
    // Both clips stay listed: a refused value passes the clip over but does not drop its line.
    ASSERT_EQ(ScanClipDirectory(state(), dir), 2);
    const int good = clipNamed("M20100812_231504");
    const int passed = clipNamed("M20100812_235958");
    EXPECT_FLOAT_EQ(clips().GetFloat(good, ClipCol::s), 4.5f);
    EXPECT_EQ(clips().GetUnsigned(good, ClipCol::MT) & kFlagRefusedValue, 0u);
    // Only the clip whose record was refused carries kFlagRefusedValue.
    EXPECT_EQ(clips().GetUnsigned(passed, ClipCol::MT) & kFlagRefusedValue, kFlagRefusedValue);
    // The time of its name, whatever the record held.
    EXPECT_EQ(clips().GetInt(passed, ClipCol::y), 2010);
    EXPECT_EQ(clips().GetInt(passed, ClipCol::mo), 8);
    EXPECT_EQ(clips().GetInt(passed, ClipCol::h), 23);
    EXPECT_EQ(clips().GetInt(passed, ClipCol::m), 59);
    // The time is 23:59:58 from the name, even in cases where the record set h or s.
    EXPECT_FLOAT_EQ(clips().GetFloat(passed, ClipCol::s), 58.0f);
    EXPECT_EQ(clips().GetInt(passed, ClipCol::tz), clips().GetInt(good, ClipCol::tz));
    ASSERT_EQ(ui.ui.messages.size(), 1u);
    // One message per refused record: the path, every refused value, then the clip name and the
    // note that it is passed over.
    EXPECT_EQ(ui.ui.messages[0],
              bad + ": " + c.said + "; M20100812_235958 is passed over until the record is mended");
  }
}

// An object value of an analysis record counts as the clip's record.
TEST_F(ClipScanTest, AnObjectValueThatIsNoFiniteNumberPassesTheClipOverToo) {
  const std::string dir = clipDir();
  writeFile(dir + "/M20100812_231504A.XML",
            "<korvane_record version=\"201\" o=\"1\">\n\t<kv2_objects>\n"
            "<kv2_object fs=\"10\" mag=\"nan\" class=\"spo\">\n</kv2_object>\n"
            "\t</kv2_objects>\n</korvane_record>\n");
  ScanClipDirectory(state(), dir);
  ASSERT_EQ(clipLines().size(), 1u);
  const int line = clipLines()[0];
  EXPECT_EQ(clips().GetUnsigned(line, ClipCol::MT) & kFlagRefusedValue, kFlagRefusedValue);
  ASSERT_EQ(clips().GetInt(line, ClipCol::o), 1);
  // The NaN mag is not stored. The object line the clip points to through oline holds another
  // value, while o still counts the object.
  EXPECT_FALSE(std::isnan(objects().GetFloat(clips().GetInt(line, ClipCol::oline), ObjCol::mag)));
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_NE(ui.ui.messages[0].find("mag=\"nan\" is no finite number"), std::string::npos);
}

// The analysis record's values win over the capture record's: a value
// refused in the capture record no longer counts once a whole analysis
// record is read, and the clip is analysed as usual.
TEST_F(ClipScanTest, AWholeAnalysisRecordStandsOverARefusedCaptureRecord) {
  // The capture record's s=inf is still reported. Because the analysis record is read whole, its
  // s=7.5 stands and the clip is not flagged.
  const std::string dir = clipDir();
  writeFile(dir + "/M20100812_231504.xml", "<halcyra_record s=\"inf\"></halcyra_record>");
  writeFile(dir + "/M20100812_231504A.XML",
            "<korvane_record version=\"201\" s=\"7.5\">\n</korvane_record>\n");
  ScanClipDirectory(state(), dir);
  ASSERT_EQ(clipLines().size(), 1u);
  const int line = clipLines()[0];
  EXPECT_EQ(clips().GetUnsigned(line, ClipCol::MT) & kFlagRefusedValue, 0u);
  EXPECT_FLOAT_EQ(clips().GetFloat(line, ClipCol::s), 7.5f);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], dir +
                                   "/M20100812_231504.xml: s=\"inf\" is no finite number; "
                                   "not taken: the analysis record's values stand");
}

// An empty path and a missing directory both return -1, and each leaves one message.
TEST_F(ClipScanTest, MissingDirectoriesAreReported) {
  EXPECT_EQ(ScanClipDirectory(state(), ""), -1);
  EXPECT_EQ(ScanClipDirectory(state(), home.file("none")), -1);
  ASSERT_EQ(ui.ui.messages.size(), 2u);
  EXPECT_EQ(ui.ui.messages[0], "Input Directory is null\nPlease assign directory");
  EXPECT_EQ(ui.ui.messages[1], "Cannot read directory " + home.file("none"));
}

// Directories come from the clipDirs table, and only lines with use set are scanned, so the
// missing directory c is neither read nor reported. The profile named on b's line is read from
// PROF under home and fills its clip's profile columns. a's clip keeps the az of the profile in
// force, 180.
TEST_F(ClipScanTest, ReadDirectoriesScansUsedDirectoriesWithTheirProfiles) {
  const std::string a = clipDir("a");
  const std::string b = clipDir("b");
  writeFile(a + "/M20100812_231504.avi", "a");
  writeFile(b + "/M20100813_010000.avi", "a");
  std::filesystem::create_directories(home.file("PROF"));
  writeFile(home.file("PROF/p_cam2.XML"),
            "<korvane_record version=\"200\" yx=\"1.0\" az=\"90.5\" vx=\"40\"></korvane_record>");
  CKTABLE& dirs = *state().clipDirs;
  for (const std::string& d : {a, b, home.file("c")}) {
    const int line = dirs.AppendLine();
    dirs.SetInt(line, DirCol::use, d == home.file("c") ? 0 : 1);
    dirs.SetText(line, DirCol::dir, d.c_str());
    if (d == b) dirs.SetText(line, DirCol::profile, "p_cam2.XML");
  }
  // An earlier scan's lines and objects go.
  clips().AppendLine();
  objects().AppendLine();
  // Returns 2 here, one clip from each used directory. The line and object appended above are
  // removed before scanning.
  EXPECT_EQ(ReadDirectories(state()), 2);
  ASSERT_EQ(clipLines().size(), 2u);
  EXPECT_EQ(objects().lineCount(), 0);
  const int first = clipNamed("M20100812_231504");
  const int second = clipNamed("M20100813_010000");
  EXPECT_FLOAT_EQ(clips().GetFloat(first, ClipCol::az), 180.0f);
  EXPECT_FLOAT_EQ(clips().GetFloat(second, ClipCol::az), 90.5f);
  EXPECT_STREQ(clips().GetTextOrEmpty(second, ClipCol::profile), "p_cam2.XML");
  // The first clip is selected: its record's profile is in force.
  EXPECT_EQ(state().currentClip, first);
  EXPECT_FLOAT_EQ(state().settings.profile.p_az, 180.0f);
  EXPECT_TRUE(ui.ui.messages.empty());
}

// clipNameTime expects M, eight date digits, an underscore and six time digits. Anything may
// follow, so the _CAM1 suffix passes. A non-digit among the digits, another separator, or a name
// with no digits fails.
TEST(ClipNameTime, OnlyFixedWidthDigitsMakeADate) {
  int y, mo, d, h, m, s;
  EXPECT_TRUE(clipNameTime("M20100812_231504", &y, &mo, &d, &h, &m, &s));
  // Packing the parts as YYYYMMDD and HHMMSS compares all six against the name in one check each.
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20100812);
  EXPECT_EQ(h * 10000 + m * 100 + s, 231504);
  EXPECT_TRUE(clipNameTime("M20100812_231504_CAM1", &y, &mo, &d, &h, &m, &s));
  EXPECT_FALSE(clipNameTime("M_test", &y, &mo, &d, &h, &m, &s));
  EXPECT_FALSE(clipNameTime("M2010081-_231504", &y, &mo, &d, &h, &m, &s));
  EXPECT_FALSE(clipNameTime("M20100812-231504", &y, &mo, &d, &h, &m, &s));
}

}  // namespace
}  // namespace kv2
