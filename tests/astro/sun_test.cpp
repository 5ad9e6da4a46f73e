/*
 * Tests the Sun position model, the turning of ecliptic points into equatorial coordinates and the
 * solar-month table that maps a solar longitude back to a calendar date. The table is built once
 * per suite in SetUpTestSuite, shared read-only by the three table tests and freed in
 * TearDownTestSuite. Every date goes through mjdFromCalendar, so these checks also depend on that
 * conversion.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "astro/solar_month_table.h"
#include "astro/sun_newcomb.h"
#include "astro/time_scales.h"

namespace kv2 {
namespace {

// Adding 2400000.5 to the MJD gives the Julian date at 0h of that day.
double jdOf(int y, int m, int d) { return mjdFromCalendar(y, m, d, 0, 0, 0.0f) + 2400000.5; }

TEST(Sun, SeasonsAndFrame) {
  // Equinoxes and solstices of 2024 (UT of the geometric event within a few minutes).
  const double march = std::remainder(solarLongitude(jdOf(2024, 3, 20) + 3.1 / 24), 360.0);
  // std::remainder folds a longitude just below 360 into a small negative value, so 359.67
  // compares as -0.33.
  EXPECT_NEAR(march, -0.33, 0.02);  // J2000 ecliptic: the equinox of date moved 0.34 degrees
  const SunPosition sun = sunPosition(jdOf(2024, 6, 20) + 20.9 / 24);
  EXPECT_NEAR(sun.longitudeRad * 57.29577951308232, 89.67, 0.02);
  EXPECT_NEAR(std::hypot(sun.x, sun.y, sun.z), 1.0163, 0.0005);  // near aphelion
  EXPECT_NEAR(sun.obliquityRad * 57.29577951308232, 23.436, 0.001);
  // A day before the equinox the longitude stays inside 0..360 instead of going negative.
  EXPECT_GE(solarLongitude(jdOf(2024, 3, 19)), 0.0);
  EXPECT_LT(solarLongitude(jdOf(2024, 3, 19)), 360.0);
}

TEST(Sun, EclipticPointsAtApexAndAntihelion) {
  double ra, dec;
  const double jd = jdOf(2024, 6, 21) + 0.5;
  eclipticPointToEquatorial(jd, 0.0, &ra, &dec);
  EXPECT_NEAR(dec, 23.44, 0.02);  // the Sun at the solstice
  EXPECT_NEAR(ra, 90.0, 0.7);
  eclipticPointToEquatorial(jd, 180.0, &ra, &dec);  // anti-helion
  EXPECT_NEAR(dec, -23.44, 0.02);
  eclipticPointToEquatorial(jd, 90.0, &ra, &dec);  // apex: on the equator near RA 0
  EXPECT_NEAR(dec, 0.0, 0.3);
  EXPECT_NEAR(std::remainder(ra, 360.0), 0.0, 0.7);
}

class SolarMonthTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    table_ = new SolarMonthTable;
    buildSolarMonthTable(table_);
  }
  static void TearDownTestSuite() { delete table_; }
  static SolarMonthTable* table_;
};
// The static pointer needs a definition outside the class; it stays null until SetUpTestSuite
// runs.
SolarMonthTable* SolarMonthTableTest::table_ = nullptr;

TEST_F(SolarMonthTableTest, RowsRiseFromAprilToMarch) {
  // Within a row the longitudes rise strictly from April (above 9 degrees) to March (below 342),
  // so no row wraps through 0.
  for (int row = 0; row < SolarMonthTable::kYears; ++row) {
    EXPECT_GT(table_->longitude[row][0], 9.0);
    EXPECT_LT(table_->longitude[row][11], 342.0);
    for (int s = 1; s < 12; ++s)
      ASSERT_GT(table_->longitude[row][s], table_->longitude[row][s - 1]);
  }
  // The row is the year minus 1900; in mjd, column 0 holds 1 January and column 11 holds 1
  // December.
  EXPECT_EQ(table_->mjd[2000 - 1900][0], mjdFromCalendar(2000, 1, 1, 0, 0, 0.0f));
  EXPECT_EQ(table_->mjd[2099 - 1900][11], mjdFromCalendar(2099, 12, 1, 0, 0, 0.0f));
}

TEST_F(SolarMonthTableTest, DateOfEverySolarLongitudeIsTheDayThatContainsIt) {
  for (int year : {1900, 1967, 2024, 2099}) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= daysInMonth(year, m); ++d) {
        // A longitude reached during the day (a quarter of a day after 0h).
        const double x = solarLongitude(jdOf(year, m, d) + 0.25);
        int month, day;
        ASSERT_EQ(dateFromSolarLongitude(*table_, year, x, &month, &day), 1);
        EXPECT_EQ(month * 100 + day, m * 100 + d) << year << " lon " << x;
      }
    }
  }
}

TEST_F(SolarMonthTableTest, LongitudeBeforeFirstOfAprilIsLateMarch) {
  int month, day;
  // The Sun moves about a degree a day, so 5 degrees falls some five days after the March equinox.
  ASSERT_EQ(dateFromSolarLongitude(*table_, 2024, 5.0, &month, &day), 1);
  EXPECT_EQ(month, 3);
  EXPECT_GE(day, 24);
  // Perseids maximum near 140 degrees: 12 August.
  ASSERT_EQ(dateFromSolarLongitude(*table_, 2024, 140.0, &month, &day), 1);
  EXPECT_EQ(month * 100 + day, 812);
  // Years outside the table's 1900..2099 rows return 0.
  EXPECT_EQ(dateFromSolarLongitude(*table_, 2100, 140.0, &month, &day), 0);
  EXPECT_EQ(dateFromSolarLongitude(*table_, 1899, 140.0, &month, &day), 0);
}

}  // namespace
}  // namespace kv2
