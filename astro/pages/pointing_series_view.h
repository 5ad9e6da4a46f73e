// The pointing sensitivity series as the desktop runs it ("analyze" with the
// Ctrl key held on the Profile/Analyze page): the 27 analyses of the current
// clip with the program's analysis and period summary, then a window that
// lists each run's offsets and results.
#pragma once

#include <vector>

#include "core/pointing_series.h"

class QDialog;
class QWidget;

namespace kv2 {

// The steps the desktop runs: analyzeClip and WritePeriodSummary.
PointingSeriesSteps desktopPointingSteps();

// Runs the series (steps empty: the desktop's) and opens the results window
// over parent (not waiting for it to close). Returns the runs.
std::vector<PointingRun> runPointingSeriesShown(QWidget* parent,
                                                const PointingSeriesSteps& steps = {});

// The results window: one line per run (its object name "pointingSeries").
QDialog* pointingSeriesDialog(QWidget* parent, const std::vector<PointingRun>& runs);

}  // namespace kv2
