// The period summary ("> Mcsv"): one CSV row per classified object of every
// listed clip, named after the earliest clip, the days covered and the
// station, written into the output directory.
#pragma once

#include <cstdio>
#include <string>

namespace kv2 {

struct ReportsLayerState;

// What the clip table says about the period: present clips, the earliest
// clip line and the span of capture times, and how many clips carry another
// station id than the profile's.
struct ClipPeriod {
  int clipCount = 0;
  int earliestLine = -1;
  double earliestMjd = 0;
  double latestMjd = 0;
  int otherStations = 0;
  // Integer part of (latest - earliest + 0.999).
  int dayCount() const;
};
ClipPeriod scanClipPeriod(ReportsLayerState& state);

// The proposed file name (without directory): M<date>_<hour>_<days>_<lid>
// then _<group>, _<sid> (all clips of the profile's station) or nothing.
std::string periodSummaryFileName(ReportsLayerState& state, const ClipPeriod& period, int group);

// Writes the header and the rows to an open stream.
void writePeriodSummaryRows(std::FILE* out, ReportsLayerState& state, int group, bool ctrlHeld);

// "> Mcsv" (group 0) and the pointing sweep (group 1, 2, ...): proposes
// the name in AP.outdir, asks for the file ("Save M*CSV file"), asks before
// overwriting and writes the file whole. ctrlHeld marks the rows with "X"
// (group 0 only). Returns 1 when written, 0 otherwise (no clips, cancelled,
// or "Cannot open %s").
int WritePeriodSummary(ReportsLayerState& state, int group, bool ctrlHeld = false);

}  // namespace kv2
