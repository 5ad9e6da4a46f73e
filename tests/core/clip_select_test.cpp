/*
 * Checks clip selection and the helpers around it. SelectClip reads a scanned clip's capture
 * record into the application state and drops the calibration links and fit points left by the
 * previous clip. It passes the window title, the click-log path and the chosen video to clip
 * hooks, which the fixture replaces with recorders. A negative index clears the selection: -2
 * keeps the clip time and -1 resets it. Further tests cover sameTimeGroups and SameTimeCheck for
 * clips recorded within a second, and the date helpers normaliseSpunDate and setLatestStartDate.
 */
#include "core/clip_select.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "astro/calibration/bmp_file.h"
#include "astro/calibration/photometric_fit.h"
#include "core/app_state.h"
#include "core/clip_list.h"
#include "core/clip_scan.h"
#include "tests/core/clip_state_fixture.h"

namespace kv2 {
namespace {

using test::writeFile;

class ClipSelectTest : public test::ClipStateTest {
 protected:
  void SetUp() override {
    // The base SetUp resets the application state and the clip hooks, so it must run before the
    // recorders are installed, or it would remove them again.
    ClipStateTest::SetUp();
    dir = home.file("night");
    std::filesystem::create_directories(dir);
    // Each hook appends what it receives to a member vector, so tests can check exactly what
    // SelectClip handed out and how often.
    ClipHooks& hooks = clipHooks();
    hooks.setWindowTitle = [this](const std::string& title) { titles.push_back(title); };
    hooks.readClickLog = [this](AppState&, const std::string& path) { clickLogs.push_back(path); };
    hooks.setClipVideo = [this](AppState&, const ClipVideo& video) { videos.push_back(video); };
  }

  // A scanned clip with a 4 x 2 still image, a video and a capture record
  // holding its own profile, time and offset.
  int scannedClip() {
    // Holds 4 x 2 pixels at 3 bytes each (24 bits), all set to 90, so a test can check the width
    // and the first byte of the loaded image.
    const std::vector<uint8_t> pixels(4 * 2 * 3, 90);
    WriteBmp24(pixels.data(), dir + "/M20100812_231504P.bmp", 4, 2);
    // Both a .wmv and an .avi exist for the same base name, so the test can check which video
    // selection picks.
    writeFile(dir + "/M20100812_231504.wmv", "w");
    writeFile(dir + "/M20100812_231504.avi", "a");
    writeFile(dir + "/M20100812_231504.xml",
              "<halcyra_record y=\"2010\" mo=\"8\" d=\"12\" h=\"23\" m=\"15\" s=\"4.5\" "
              "tz=\"0\" yx=\"1.0\" az=\"45\" cx=\"4\" cy=\"2\" lng=\"10\"></halcyra_record>");
    ScanClipDirectory(state(), dir);
    // Gives -1 when the scan did not list the clip, which the tests guard with ASSERT_GE.
    return clipNamed("M20100812_231504");
  }

  std::string dir;
  std::vector<std::string> titles, clickLogs;
  std::vector<ClipVideo> videos;
};

TEST_F(ClipSelectTest, SelectingAppliesTheRecordAndLoadsTheClipFiles) {
  const int clip = scannedClip();
  ASSERT_GE(clip, 0);
  // Two objects of the clip and one of nobody.
  const int stray = objects().AppendLine();
  objects().SetInt(stray, ObjCol::disp, 1);
  const int first = objects().AppendLine();
  const int second = objects().AppendLine();
  // A clip's objects form a chain that starts at ClipCol::oline and follows olinenext until it
  // reaches -1.
  objects().SetInt(first, ObjCol::olinenext, second);
  objects().SetInt(second, ObjCol::olinenext, -1);
  clips().SetInt(clip, ClipCol::oline, first);
  clips().SetUnsigned(clip, ClipCol::disp, 2);
  // Selection is expected to reset this override to -1.
  state().analysisStartOverride = 12;
  // What the previous clip left: a star link, a fitted photometric line.
  state().calibration.links.emplace_back();
  state().calibration.fitPoints.emplace_back();
  state().calibration.line = PhotometricLine{-1.0, 1.0};

  SelectClip(state(), clip, true);
  EXPECT_EQ(state().currentClip, clip);
  EXPECT_EQ(state().analysisStartOverride, -1);
  EXPECT_FLOAT_EQ(state().settings.profile.p_az, 45.0f);
  EXPECT_EQ(state().settings.cx, 4);
  const ClipTime& t = state().astro.clipTime;
  EXPECT_EQ(t.year * 10000 + t.month * 100 + t.day, 20100812);
  EXPECT_FLOAT_EQ(t.second, 4.5f);
  EXPECT_EQ(t.offset, 0);
  EXPECT_GT(t.jdUt, 2455420.0);
  EXPECT_EQ(state().astro.lens.radial.R, 2.0);
  // The links belong to the previous clip; the line is the record's.
  EXPECT_TRUE(state().calibration.links.empty());
  EXPECT_TRUE(state().calibration.fitPoints.empty());
  const PhotometricLine recordLine = photometricLineOf(state().settings);
  EXPECT_DOUBLE_EQ(state().calibration.line.k, recordLine.k);
  EXPECT_DOUBLE_EQ(state().calibration.line.c, recordLine.c);
  ASSERT_EQ(titles.size(), 1u);
  // The title is the fixed prefix followed by the clip's directory and base name, with no
  // extension.
  EXPECT_EQ(titles[0], "KorvaneV2 " + dir + "/M20100812_231504");
  // The peak-hold image is the still image; the mask layer follows it.
  EXPECT_EQ(state().stillImage.header.biWidth, 4);
  EXPECT_EQ(state().stillImage.pixels[0], 90);
  EXPECT_EQ(state().maskLayer.header.biWidth, 4);
  ASSERT_EQ(clickLogs.size(), 1u);
  EXPECT_EQ(clickLogs[0], dir + "/M20100812_231504_clicks.csv");
  ASSERT_EQ(videos.size(), 1u);
  EXPECT_EQ(videos[0].videoPath, dir + "/M20100812_231504.avi");  // .avi before .wmv
  EXPECT_EQ(videos[0].videoKind, 'a');
  EXPECT_EQ(state().clipVideo.directory, dir);
  EXPECT_EQ(objects().GetInt(stray, ObjCol::disp), 0);
  EXPECT_EQ(objects().GetInt(first, ObjCol::disp), 1);
  EXPECT_EQ(objects().GetUnsigned(second, ObjCol::sel), 2u);
  EXPECT_EQ(state().currentObject, first);
}

TEST_F(ClipSelectTest, NoClipClearsEverythingAndMinusTwoKeepsTheTime) {
  const int clip = scannedClip();
  SelectClip(state(), clip, false);
  // -2 clears the current clip, the current object, the video and the title suffix, but leaves the
  // clip time from the earlier selection, so the year is still 2010.
  SelectClip(state(), -2, false);
  EXPECT_EQ(state().astro.clipTime.year, 2010);
  EXPECT_EQ(state().currentClip, -1);
  EXPECT_EQ(state().currentObject, -1);
  EXPECT_EQ(state().clipVideo.videoKind, 0);
  EXPECT_TRUE(state().clipVideo.videoPath.empty());
  EXPECT_EQ(titles.back(), "KorvaneV2");

  // -1 instead puts the clip time back to its default date and offset.
  SelectClip(state(), -1, false);
  const ClipTime& t = state().astro.clipTime;
  EXPECT_EQ(t.year * 10000 + t.month * 100 + t.day, 20070101);
  EXPECT_EQ(t.hour + t.minute, 0);
  EXPECT_EQ(t.offset, 32400);
  EXPECT_EQ(state().currentClip, -1);
}

TEST_F(ClipSelectTest, SameTimeCheckGroupsClipsWithinASecond) {
  for (const char* name : {"M20100812_231504", "M20100812_231505", "M20100812_231507",
                           "M20100812_231508", "M20100812_231508_CAM2"}) {
    writeFile(dir + "/" + name + ".avi", "a");
  }
  ScanClipDirectory(state(), dir);
  // 04 and 05 (moved to 4.5 s) close their group before 07; 07 and 08 are a
  // second apart; 08 and 08_CAM2 are still open at the end of the list.
  clips().SetFloat(clipNamed("M20100812_231505"), ClipCol::s, 4.5f);
  // The two groups end in different line breaks, CRLF for the group closed inside the list and LF
  // for the group still open at its end, and the test pins both forms.
  const std::vector<std::string> groups = sameTimeGroups(clips());
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], "1lines =time @ M20100812_231504\r\n2lines =time @ M20100812_231505\r\n");
  EXPECT_EQ(groups[1], "1lines =time @ M20100812_231508\n2lines =time @ M20100812_231508_CAM2\n");
  // Returns the number of groups and posts one message for each group, so two of each are expected
  // here.
  EXPECT_EQ(SameTimeCheck(state()), 2);
  EXPECT_EQ(ui.ui.messages.size(), 2u);
}

TEST(ClipDates, SpunDaysAndTheLatestWindow) {
  int y = 2010, m = 2, d = 29;
  // 2010 is not a leap year, so 29 February rolls forward to 1 March; with the flag false, 31
  // February 2012 is instead pulled back to 29 February of that leap year.
  normaliseSpunDate(&y, &m, &d, true);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20100301);
  y = 2010, m = 12, d = 32;
  normaliseSpunDate(&y, &m, &d, true);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20110101);
  y = 2012, m = 2, d = 31;
  normaliseSpunDate(&y, &m, &d, false);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20120229);

  Settings s;
  s.H = 12;
  s.days = 1;
  std::tm noon{};
  // Uses std::tm fields: tm_year counts from 1900 and tm_mon from zero, so this is 12 August 2010.
  // tm_isdst -1 lets mktime decide whether daylight saving applies.
  noon.tm_year = 110, noon.tm_mon = 7, noon.tm_mday = 12, noon.tm_hour = 9;
  noon.tm_isdst = -1;
  setLatestStartDate(s, std::mktime(&noon));  // 09:00 + 12 h - 1 day
  EXPECT_EQ(s.Y * 10000 + s.M * 100 + s.D, 20100811);
  // 13:00 + 12 h is 01:00 on 13 August, and one day earlier gives 12 August.
  noon.tm_hour = 13;
  setLatestStartDate(s, std::mktime(&noon));
  EXPECT_EQ(s.Y * 10000 + s.M * 100 + s.D, 20100812);
  // The hour setting is only read, and keeps its value.
  EXPECT_EQ(s.H, 12);
}

}  // namespace
}  // namespace kv2
