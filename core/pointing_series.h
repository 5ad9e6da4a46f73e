// The pointing sensitivity series: the current clip analysed 27 times with
// the profile's azimuth, elevation and rotation each offset by -0.3, 0 and
// +0.3 degrees (all combinations, az outermost, rot innermost), a period
// summary written after each run with the run's number as its group, and
// the three values restored afterwards. Shows how much the results of a
// clip depend on the pointing.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kv2 {

struct AppState;

inline constexpr double kPointingOffsetDeg = 0.3;
inline constexpr int kPointingRuns = 27;

struct PointingRun {
  int number = 0;  // 1 .. 27
  double dAz = 0, dEv = 0, dRot = 0;
  int analysed = 0;        // what the analysis returned (1: record written)
  int summaryWritten = 0;  // what the summary writer returned
  std::string className;   // the clip's class after the run
  double mag = 0;          // the clip's mag after the run
};

struct PointingSeriesSteps {
  // Analyses the current clip (analyzeClip); returns 1 when its record was written.
  std::function<int(AppState&)> analyze;
  // Writes the period summary with the run number as group (WritePeriodSummary).
  std::function<int(AppState&, int group)> writeSummary;
};

// Runs the series on the current clip; stops early when the progress
// dialog's Stop was pressed. Nothing runs without a current clip. The
// profile's p_az, p_ev and p_rot are the starting values again at the end.
std::vector<PointingRun> runPointingSeries(AppState& state, const PointingSeriesSteps& steps);

// One line per run: number, offsets, class, mag and whether the record and
// the summary were written.
std::string pointingSeriesReport(const std::vector<PointingRun>& runs);

}  // namespace kv2
