// The dates of the first of each month of 1900-2099 with the solar longitude
// at their 0h, for turning a solar longitude of a year into a date.
#pragma once

#include <array>

namespace kv2 {

struct SolarMonthTable {
  static constexpr int kFirstYear = 1900;
  static constexpr int kYears = 200;
  // MJD of 0h on the 1st of each month, January..December.
  std::array<std::array<double, 12>, kYears> mjd{};
  // Solar longitude (deg) at 0h on the 1st, April..December, January..March of
  // the same calendar year, so a row increases from about 11 to about 340.
  std::array<std::array<double, 12>, kYears> longitude{};
  bool built = false;
};

// Fills the table (2,400 solar longitudes).
void buildSolarMonthTable(SolarMonthTable* table);

// The date (month, day) in year 1900..2099 on which the Sun reaches solar
// longitude x (deg, J2000.0): the day whose 0h longitude is the last not past x.
// Returns 0 for a year outside the table or an unbuilt table, else 1.
int dateFromSolarLongitude(const SolarMonthTable& table, int year, double x, int* month, int* day);

}  // namespace kv2
