// The profile page's commands in the engine: "read P" from a chosen file,
// "add a obj", the pointing sweep of Ctrl + "analyze" and the limits of the
// step arrows.
#include "core/profile_commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/profile_edits.h"
#include "core/profile_store.h"
#include "tests/core/clip_state_fixture.h"

namespace kv2 {
namespace {

class ProfileCommandsTest : public test::ClipStateTest {};

TEST_F(ProfileCommandsTest, ReadPTakesTheChosenFileAndItsName) {
  Settings saved = state().settings;
  saved.profile.p_az = 123.25f;
  saved.profile.p_lng = 10.5f;
  std::filesystem::create_directories(home.file("PROF"));
  ASSERT_TRUE(writeProfile(home.file("PROF/east.XML"), saved, nullptr));
  // Cancelled: nothing changes.
  EXPECT_EQ(readChosenProfile(state()), 0);
  EXPECT_FLOAT_EQ(state().settings.profile.p_az, 180.0f);
  ui.ui.queueChoice(home.file("PROF/east.XML"));
  EXPECT_EQ(readChosenProfile(state()), 1);
  EXPECT_FLOAT_EQ(state().settings.profile.p_az, 123.25f);
  EXPECT_EQ(state().currentProfileName, "east.XML");
  // A file without a profile keeps the profile but still names itself.
  test::writeFile(home.file("PROF/other.XML"), "<korvane_record tz=\"0\"/>");
  ui.ui.queueChoice(home.file("PROF/other.XML"));
  EXPECT_EQ(readChosenProfile(state()), 0);
  EXPECT_FLOAT_EQ(state().settings.profile.p_az, 123.25f);
  EXPECT_EQ(state().currentProfileName, "other.XML");
}

TEST_F(ProfileCommandsTest, AddedObjectJoinsTheCurrentClipsChain) {
  EXPECT_EQ(addObjectToClip(state()), -1);  // no clip
  const int clip = clips().AppendLine();
  clips().SetInt(clip, ClipCol::oline, -1);
  state().currentClip = clip;
  const int first = addObjectToClip(state());
  const int second = addObjectToClip(state());
  ASSERT_GE(first, 0);
  EXPECT_EQ(clips().GetInt(clip, ClipCol::oline), first);
  EXPECT_EQ(objects().GetInt(first, ObjCol::olinenext), second);
  EXPECT_EQ(state().currentObject, second);
}

TEST_F(ProfileCommandsTest, StepArrowsKeepTheirLimits) {
  state().settings.pstep = 0.1f;
  for (int i = 0; i < 5; ++i) stepCommonStep(state(), -1);
  EXPECT_NEAR(state().settings.pstep, 0.001, 1e-7);
  for (int i = 0; i < 7; ++i) stepCommonStep(state(), +1);
  EXPECT_NEAR(state().settings.pstep, 100.0, 1e-3);
  state().settings.profile.p_ddpix = 0.00001f;
  for (int i = 0; i < 5; ++i) stepConvergenceLimit(state(), -1);
  EXPECT_NEAR(state().settings.profile.p_ddpix, 0.0000001, 1e-11);
  for (int i = 0; i < 9; ++i) stepConvergenceLimit(state(), +1);
  EXPECT_NEAR(state().settings.profile.p_ddpix, 0.1, 1e-6);
}

}  // namespace
}  // namespace kv2
