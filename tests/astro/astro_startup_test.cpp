// The astronomy state through the program's start-up, on the shipped data
// files, and the shipped ground maps read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "astro/astro_state.h"
#include "astro/ground_map.h"
#include "core/app_state.h"
#include "core/startup.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

// KV2_SOURCE_DIR is set at build time; both tests read the shipped data from the source tree.
const std::string kDataDir = std::string(KV2_SOURCE_DIR) + "/data";

TEST(ShippedGroundMaps, LandAndWaterWhereTheyBelong) {
  test::ScopedRecordingUi ui;
  struct Place {
    const char* map;
    double lng, lat;
    bool land;
  } places[] = {
      {"GMe136n34_16.DAT", 139.7, 35.7, true},   // Tokyo
      {"GMe136n34_16.DAT", 150.0, 30.0, false},  // the Pacific
      {"GMe010n49_16.DAT", 2.35, 48.86, true},   // Paris
      {"GMe010n49_16.DAT", -4.5, 45.5, false},   // the Bay of Biscay
  };
  for (const Place& p : places) {
    GroundMap map;
    ASSERT_TRUE(loadGroundMap(kDataDir + "/" + p.map, &map)) << p.map;
    // A negative class counts as a failed lookup; zero means water and any positive class land.
    const int cls = groundClassAt(map, p.lng, p.lat);
    ASSERT_GE(cls, 0) << p.map << " " << p.lng << " " << p.lat;
    EXPECT_EQ(cls != 0, p.land) << p.map << " " << p.lng << " " << p.lat;
  }
  // Loading and lookups that succeed must not report anything to the UI.
  EXPECT_TRUE(ui.ui.messages.empty());
}

class AstroStartup : public ::testing::Test {
 protected:
  // Global state and start-up hooks are reset first, then every shipped data file is copied into a
  // temporary home, so start-up reads and writes a private directory rather than the source tree.
  void SetUp() override {
    resetAppState();
    resetStartupHooks();
    for (const auto& entry : std::filesystem::directory_iterator(kDataDir))
      std::filesystem::copy(entry.path(), home.file(entry.path().filename().string()));
  }
  void TearDown() override {
    resetAppState();
    resetStartupHooks();
  }
  test::TempDir home;
};

TEST_F(AstroStartup, FillsLeapSecondsClipTimeSolarMonthsAndGroundMap) {
  test::ScopedRecordingUi ui;
  bool ran = false;
  // The checks run inside the callback that StartUp is given, while the state it built is live;
  // ran proves the callback was reached.
  const int result = StartUp(home.path(), nullptr, [&] {
    ran = true;
    const AstroState& astro = appState().astro;
    ASSERT_GE(astro.leapSeconds.entries.size(), 29u);
    // The table holds the newest entry first and the oldest (10 s) last.
    EXPECT_EQ(astro.leapSeconds.entries.front().taiMinusUtc, 37.0f);
    EXPECT_EQ(astro.leapSeconds.entries.back().taiMinusUtc, 10.0f);
    // 2000-01-01 00:00:00 UTC: TAI - UTC was 32 s.
    EXPECT_DOUBLE_EQ(astro.clipTime.jdUt, 2451544.5);
    // TT - UTC = 32 + 32.184 = 64.184 s, so TT is 64.184 / 86400 day past MJD 51544.0.
    EXPECT_NEAR(astro.clipTime.mjdTt, 51544.0 + 64.184 / 86400, 1e-9);
    EXPECT_TRUE(astro.solarMonths.built);
    EXPECT_EQ(astro.groundMap.cx, 2048);
    // The loaded map's width must also be copied into the application state.
    EXPECT_EQ(appState().groundMapWidth, 2048);
    EXPECT_GT(groundClassAt(astro.groundMap, 139.7, 35.7), 0);
  });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace kv2
