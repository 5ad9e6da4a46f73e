// The classification and trajectory work on the program's state: the class
// and trajectory of a new object row at the end of a run, the selection of an
// object, re-classing one object or every clip, the choice of a stream or of
// an E-class by hand, and setting a point of the trajectory from a pixel.
#pragma once

#include <cstdio>
#include <functional>

#include "analysis/clip_sky.h"
#include "analysis/stream_matching.h"
#include "analysis/trajectory.h"

namespace kv2 {

struct AnalysisLayerState;

// The sky of the clip in force: the clip time of the astronomy state, the
// station of the current profile and the solar longitude at the clip time.
ClipSky clipSky(AnalysisLayerState& state);
PointHeights pointHeights(const AnalysisLayerState& state);

// Classes and places the new object row `row` of the current clip at the
// end of a run: type class, stream matching over all streams (log lines to
// log when not null), the start point, the end point on the radiant when a
// stream was chosen, and the entry-velocity estimate. Returns 1 when a
// stream was chosen. The field-order test comes after it.
int classifyAndPlaceObject(AnalysisLayerState& state, int row, FILE* log);

// Makes object row `row` current and fills the stream table's working
// columns for it: dsol of every stream at the clip's solar longitude, valid
// 1, and the object's own stream marked with its dr, dv and Vo.
void selectObject(AnalysisLayerState& state, int row);

// What re-classing needs from the clip list and the analysis record; the
// application fills them with its clip selection, the analysis driver's clip
// summary and its analysis record.
struct ReclassHooks {
  std::function<void(AnalysisLayerState&, int clipLine)> loadClip;
  std::function<void(AnalysisLayerState&, int clipLine)> clipSummary;
  // Saves the current clip's analysis record; 1 when written.
  std::function<int(AnalysisLayerState&)> saveRecord;
};
// Slots that make a clip current with its clip time and do nothing else.
ReclassHooks defaultReclassHooks();

// Re-class of one object: type class, stream matching over all streams (the
// trajectory follows a chosen stream), the clip's summary and its record.
// Returns 1 when a stream was chosen.
int reclassObject(AnalysisLayerState& state, int row);

// Re-class of every clip of the clip table, clip by clip, each record saved.
// Returns the number of clips re-classed.
int reclassAll(AnalysisLayerState& state);

// The user chose stream row streamRow (0: sporadic) for the current object:
// the object is marked classified by hand and matched against that stream
// alone, its trajectory placed, the summary and record updated. Returns 1
// when the stream passed.
int chooseStream(AnalysisLayerState& state, int streamRow);

// The user chose E-class row eClassRow for the current object. Returns 1
// when the class was set.
int chooseEClass(AnalysisLayerState& state, int eClassRow);

// The user clicked pixel (x, y) as the start (1) or end (2) point of the
// current object. Returns 1 when set.
int setPointFromPixel(AnalysisLayerState& state, int which, double x, double y);

}  // namespace kv2
