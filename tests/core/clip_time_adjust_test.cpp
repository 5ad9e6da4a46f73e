// The clock time of a clip shifted by seconds, across the ends of minutes,
// days and years, and not at all for a zero shift.
#include "core/clip_time_adjust.h"

#include <gtest/gtest.h>

namespace kv2 {
namespace {

TEST(ShiftClockTime, CrossesMinuteDayAndYearEnds) {
  const struct {
    int y, mo, d, h, m;
    double s, shift;
    int ey, emo, ed, eh, em;
    double es;
  } cases[] = {
      {2010, 12, 31, 23, 59, 45.0, 30.0, 2011, 1, 1, 0, 0, 15.0},
      {2011, 1, 1, 0, 0, 15.0, -30.0, 2010, 12, 31, 23, 59, 45.0},
      {2024, 2, 28, 23, 59, 59.5, 1.0, 2024, 2, 29, 0, 0, 0.5},  // leap day
      {2026, 8, 12, 23, 15, 4.25, 0.0, 2026, 8, 12, 23, 15, 4.25},
      {2026, 8, 12, 23, 15, 4.0, -1000.0, 2026, 8, 12, 22, 58, 24.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.m
                                    << ":" << c.s << " " << c.shift);
    const ShiftedTime t = shiftClockTime(c.y, c.mo, c.d, c.h, c.m, c.s, c.shift);
    EXPECT_EQ(t.year, c.ey);
    EXPECT_EQ(t.month, c.emo);
    EXPECT_EQ(t.day, c.ed);
    EXPECT_EQ(t.hour, c.eh);
    EXPECT_EQ(t.minute, c.em);
    // Within the precision of the date conversion.
    EXPECT_NEAR(t.second, c.es, 0.002);
  }
}

}  // namespace
}  // namespace kv2
