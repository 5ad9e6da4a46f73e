// The date window of the directory scan as the Main page edits it: the start
// day stays a real date while its fields are spun, and the "latest" mode
// derives the start from the current time.
#pragma once

#include <ctime>

namespace kv2 {

// After a spin of the year, month or day field: a day beyond its month's
// length becomes 1 of the next month (carrying into the year) when the day
// itself was stepped up, otherwise the month's last day.
void fixDayAfterSpin(int& year, int& month, int& day, bool dayWasSteppedUp);

// "latest": local time now, plus hours, minus days; its date.
void latestStartDate(std::time_t now, int hours, int days, int& year, int& month, int& day);

}  // namespace kv2
