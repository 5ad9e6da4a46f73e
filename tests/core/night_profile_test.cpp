// Which calibrated clip lends its profile to a clip that could not be
// calibrated, and reading a record's calibration status back.
#include "core/night_profile.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/analysis_record.h"

namespace kv2 {
namespace {

NightClip clip(bool calibrated, double seconds, const char* camera = "night|640x480") {
  NightClip c;
  c.calibrated = calibrated;
  c.refused = !calibrated;
  c.seconds = seconds;
  c.camera = camera;
  return c;
}

TEST(NightProfile, TheNearestCalibratedClipOfTheSameCameraLends) {
  struct Case {
    const char* what;
    std::vector<NightClip> clips;
    int expected;  // donor of clip 0
  };
  const Case cases[] = {
      {"nearest in time, later or earlier",
       {clip(false, 1000), clip(true, 100), clip(true, 1300), clip(true, 5000)},
       2},
      {"another camera is passed over",
       {clip(false, 1000), clip(true, 1010, "other|640x480"), clip(true, 1500)},
       2},
      {"another frame size is passed over",
       {clip(false, 1000), clip(true, 1010, "night|720x480"), clip(true, 400)},
       2},
      {"refused clips lend nothing", {clip(false, 1000), clip(false, 1001)}, -1},
      {"of two as near, the earlier", {clip(false, 1000), clip(true, 1200), clip(true, 800)}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(nearestCalibratedClip(c.clips, 0), c.expected) << c.what;
}

TEST(NightProfile, ARecordsCalibrationStatusIsReadBack) {
  const RecordCalibration night = recordCalibrationOf(
      "<korvane_record y=\"2026\">\n\t<kv2_calib status=\"night profile\" reason=\"too few "
      "stars\" from=\"M20260812_220000\"/>\n");
  EXPECT_EQ(night.status, "night profile");
  EXPECT_EQ(night.reason, "too few stars");
  EXPECT_EQ(recordCalibrationOf("<korvane_record y=\"2026\">").status, "");
  // A cut record (no closing bracket) gives nothing rather than a piece.
  EXPECT_EQ(recordCalibrationOf("<kv2_calib status=\"calibrated").status, "");
}

}  // namespace
}  // namespace kv2
