// "TimeAdjust": shifting the capture time of clips by a number of seconds in
// every place that stores it — the clip line and its analysis record, the
// capture record and the capture program's CSV lists. No time-zone
// conversion takes place.
#pragma once

#include <vector>

namespace kv2 {

struct AppState;

// The clock time of a clip after a shift.
struct ShiftedTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double second = 0;
};
ShiftedTime shiftClockTime(int year, int month, int day, int hour, int minute, double second,
                           double shiftSeconds);

// Selects clip line `line` and shifts its time by shiftSeconds. Returns 1
// when the line is a clip; 0, said, for a clip marked kFlagRefusedValue.
int AdjustClipTime(AppState& state, int line, double shiftSeconds);

// After the user agrees, shifts every listed clip by state.timeShiftSeconds
// and re-reads the clip directories. Returns the number of clips adjusted,
// -1 when the user declined.
int AdjustListedClipTimes(AppState& state, const std::vector<int>& listed);

}  // namespace kv2
