/*
 * Tests how a camera profile is kept. profileToRecord and profileFromRecord copy a Settings
 * profile into a clip table line and back. saveProfileFile and loadProfileFile write and read an
 * XML profile file chosen through the recording UI, and proposeProfileName picks the file name
 * offered. The fixture gives a Settings values unlike the defaults and compares every field that
 * must survive a round trip. In these tests a record without yx counts as holding no profile and
 * loads return 0, yet the frame rate is still taken as a clip default. Saving asks before
 * overwriting and leaves no scratch line in the clip table.
 */
#include "astro/calibration/profile_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/storage/xml_record.h"
#include "tests/core/clip_state_fixture.h"

namespace kv2 {
namespace {

using test::readFile;
using test::writeFile;

class ProfileFileTest : public test::ClipStateTest {
 protected:
  // Gives every compared field a value unlike its default, including a memo with quotes that an
  // XML attribute must carry escaped, so any field a round trip drops shows up as a mismatch.
  void distinctProfile(Settings& s) {
    CameraProfile& p = s.profile;
    p.p_lng = 12.5f, p.p_lat = -33.25f, p.p_alt = 812.0f, p.p_tz = -3600;
    p.p_az = 271.5f, p.p_ev = 62.25f, p.p_rot = -12.5f, p.p_vx = 88.0f, p.p_yx = 1.125f;
    p.p_dx = 3.5f, p.p_dy = -2.25f, p.p_k4 = 0.01f, p.p_k3 = 0.02f, p.p_k2 = -0.04f;
    p.p_atc = 40.0f;
    std::strcpy(p.p_lid, "SITE");
    std::strcpy(p.p_sid, "CAM2");
    std::strcpy(p.p_oname, "observer");
    std::strcpy(p.p_cam, "camera");
    std::strcpy(p.p_lens, "lens");
    std::strcpy(p.p_cap, "capture");
    std::strcpy(p.p_memo, "memo \"quoted\"");
    s.cx = 720, s.cy = 576, s.p_inter = 0, s.p_bbf = 1, s.p_head = 45, s.p_tme = 0.5f;
    s.bvf = -0.2f, s.maxl = 240, s.maxm = 1.5f, s.minl = 40, s.minm = 4.5f;
    s.m_lx1 = 1, s.m_lx2 = 2, s.m_ly1 = 3, s.m_ly2 = 4;
  }
  void expectProfile(const Settings& a, const Settings& b) {
    // Compares the numeric profile fields as raw bytes from p_lng up to, but not including,
    // p_ddpix, so they must lie together in that order; p_ddpix and later fields are left out.
    EXPECT_EQ(std::memcmp(&a.profile.p_lng, &b.profile.p_lng,
                          offsetof(CameraProfile, p_ddpix) - offsetof(CameraProfile, p_lng)),
              0);
    for (auto field : {&CameraProfile::p_lid, &CameraProfile::p_sid, &CameraProfile::p_oname,
                       &CameraProfile::p_cam, &CameraProfile::p_lens, &CameraProfile::p_cap,
                       &CameraProfile::p_memo}) {
      EXPECT_STREQ(a.profile.*field, b.profile.*field);
    }
    EXPECT_EQ(a.cx, b.cx);
    EXPECT_EQ(a.cy, b.cy);
    EXPECT_EQ(a.p_inter, b.p_inter);
    EXPECT_EQ(a.p_bbf, b.p_bbf);
    EXPECT_EQ(a.p_head, b.p_head);
    EXPECT_EQ(a.p_tme, b.p_tme);
    EXPECT_EQ(a.bvf, b.bvf);
    EXPECT_EQ(a.maxl, b.maxl);
    EXPECT_EQ(a.maxm, b.maxm);
    EXPECT_EQ(a.minl, b.minl);
    EXPECT_EQ(a.minm, b.minm);
    // The four m_l* flags are folded into one number, e.g. 1, 2, 3, 4 gives 1234, so a single
    // check covers all of them.
    EXPECT_EQ(a.m_lx1 * 1000 + a.m_lx2 * 100 + a.m_ly1 * 10 + a.m_ly2,
              b.m_lx1 * 1000 + b.m_lx2 * 100 + b.m_ly1 * 10 + b.m_ly2);
  }
};

TEST_F(ProfileFileTest, RecordRoundTripCarriesEveryProfileField) {
  Settings saved = state().settings;
  distinctProfile(saved);
  const int line = clips().AppendLine();
  profileToRecord(saved, clips(), line);
  // Defaults, so every field that matches after loading must have come from the line.
  Settings loaded = state().settings;  // defaults
  ASSERT_EQ(profileFromRecord(loaded, clips(), line), 1);
  expectProfile(saved, loaded);
}

TEST_F(ProfileFileTest, LineWithoutProfileChangesNothing) {
  const int line = clips().AppendLine();
  profileToRecord(state().settings, clips(), line);
  // A yx of 0.0005 makes the line count as holding no profile, so its az of 12 is not taken and
  // p_az keeps the default 180.
  clips().SetFloat(line, ClipCol::yx, 0.0005f);
  clips().SetFloat(line, ClipCol::az, 12.0f);
  EXPECT_EQ(profileFromRecord(state().settings, clips(), line), 0);
  EXPECT_FLOAT_EQ(state().settings.profile.p_az, 180.0f);
}

TEST_F(ProfileFileTest, SavedFileLoadsBackAndNamesTheProfile) {
  distinctProfile(state().settings);
  const Settings saved = state().settings;
  const std::string path = home.file("PROF/p_SITE_CAM2_.XML");
  ui.ui.queueChoice(path);
  ASSERT_TRUE(saveProfileFile(state()));
  EXPECT_EQ(state().currentProfileName, "p_SITE_CAM2_.XML");
  // rfind at position 0 tests for a prefix: the file must open with the XML declaration and then
  // the record tag with version 200.
  EXPECT_EQ(
      readFile(path).rfind(std::string(kXmlDeclaration) + "<korvane_record version=\"200\"\n", 0),
      0u);
  EXPECT_EQ(clips().lineCount(), 0);  // the scratch line is gone

  // Reset to defaults so the load, not leftover state, has to restore each field.
  setSettingsDefaults(state().settings, home.path(), home.path());
  state().clipDefaults.fps = 25.0;
  ASSERT_EQ(loadProfileFile(state(), path), 1);
  expectProfile(saved, state().settings);
  // The profile file's zero frame rate does not replace the default.
  EXPECT_DOUBLE_EQ(state().clipDefaults.fps, 25.0);
  // The file's width cx of 720 gives R = 720 / 2 = 360.
  EXPECT_EQ(state().astro.lens.radial.R, 360.0);  // rebuilt for the file's width
  EXPECT_EQ(clips().lineCount(), 0);
}

TEST_F(ProfileFileTest, MissingAttributesKeepTheirValuesAndClipValuesBecomeDefaults) {
  std::filesystem::create_directories(home.file("PROF"));
  const std::string path = home.file("PROF/p.XML");
  writeFile(path,
            "<korvane_record version=\"200\" yx=\"1.0\" cx=\"1280\" cy=\"720\" az=\"10\" "
            "fps=\"59.94\" sipos=\"700\" sisize=\"20\"></korvane_record>");
  // The file has no k4 attribute, so this preset value must survive the load.
  state().settings.profile.p_k4 = 0.125f;
  ASSERT_EQ(loadProfileFile(state(), path), 1);
  EXPECT_FLOAT_EQ(state().settings.profile.p_k4, 0.125f);
  EXPECT_FLOAT_EQ(state().settings.profile.p_az, 10.0f);
  EXPECT_EQ(state().settings.cx, 1280);
  EXPECT_EQ(state().settings.cy, 720);
  EXPECT_NEAR(state().clipDefaults.fps, 59.94, 1e-5);
  // sipos and sisize land in the clip defaults as textTop and textRows.
  EXPECT_EQ(state().clipDefaults.textTop, 700);
  EXPECT_EQ(state().clipDefaults.textRows, 20);

  // No profile in the record (yx missing): profile unchanged, fps still taken.
  writeFile(path, "<korvane_record az=\"99\" fps=\"50\"></korvane_record>");
  ASSERT_EQ(loadProfileFile(state(), path), 0);
  EXPECT_FLOAT_EQ(state().settings.profile.p_az, 10.0f);
  EXPECT_DOUBLE_EQ(state().clipDefaults.fps, 50.0);

  // A frame size the buffers cannot hold keeps the current one.
  writeFile(path, "<korvane_record yx=\"1\" cx=\"100000\" cy=\"720\"></korvane_record>");
  // The width 100000 is refused, yet yx is present, so the load still returns 1.
  ASSERT_EQ(loadProfileFile(state(), path), 1);
  EXPECT_EQ(state().settings.cx, 1280);
  // A missing file returns 0, and no case above raised any message.
  EXPECT_EQ(loadProfileFile(state(), home.file("PROF/none.XML")), 0);
  EXPECT_TRUE(ui.ui.messages.empty());
}

// The chosen file exists and No is the default answer. One overwrite question is asked, the file
// keeps its contents and no profile name is recorded.
TEST_F(ProfileFileTest, OverwriteNeedsConsentAndCancelWritesNothing) {
  std::filesystem::create_directories(home.file("PROF"));
  const std::string path = home.file("PROF/old.XML");
  writeFile(path, "old");
  ui.ui.setDefaultAnswer(Answer::No);
  ui.ui.queueChoice(path);
  EXPECT_FALSE(saveProfileFile(state()));
  EXPECT_EQ(readFile(path), "old");
  ASSERT_EQ(ui.ui.questions.size(), 1u);
  EXPECT_EQ(ui.ui.questions[0], "file already exists overwrite?");
  EXPECT_TRUE(state().currentProfileName.empty());
}

// Proposals go under <home>/PROF. With no current name the result is p_<lid>_<sid>_.XML with '/'
// turned into '_'. An M<date>_<time>A.XML name gives p_<date>_<time>.XML. A name starting with p_
// is kept, and another M name gives p_.XML.
TEST(ProposeProfileName, FollowsTheCurrentName) {
  struct Case {
    const char* current;
    const char* lid;
    const char* sid;
    const char* proposed;
  } cases[] = {
      {"", "SITE", "CAM2", "/h/PROF/p_SITE_CAM2_.XML"},
      {"", "a/b", "", "/h/PROF/p_a_b__.XML"},
      {"M20100812_231504A.XML", "x", "y", "/h/PROF/p_20100812_231504.XML"},
      {"p_mine.XML", "x", "y", "/h/PROF/p_mine.XML"},
      {"Mx.XML", "x", "y", "/h/PROF/p_.XML"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(proposeProfileName("/h", c.current, c.lid, c.sid), c.proposed) << c.current;
  }
}

}  // namespace
}  // namespace kv2
