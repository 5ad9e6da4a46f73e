// Whether a finished run's video fell short of the clip's record, the test
// that keeps the earlier analysis record of a cut video.
#include <gtest/gtest.h>

#include "analysis/analysis_run.h"
#include "core/analysis_run_lifecycle.h"

namespace kv2 {
namespace {

TEST(ShortVideo, AVideoEndingInsideTheRecordedEventIsShort) {
  struct Case {
    const char* what;
    bool inter;
    int steps, lastField, recordedFrames, tail;
    bool cut;
    ShortVideo expected;
  };
  // The record says 120 frames with 30 after the event: the event ends at
  // frame 90 (field 180).
  const Case cases[] = {
      {"no step: ends before the event", false, 0, 20, 120, 30, false, ShortVideo::BeforeEvent},
      {"cut at a third of the event", false, 12, 40, 120, 30, false, ShortVideo::InsideEvent},
      {"cut just before the event's end", false, 50, 86, 120, 30, false, ShortVideo::InsideEvent},
      {"whole video, run to its planned end", false, 60, 95, 120, 30, false, ShortVideo::None},
      {"no tail: ends a frame before the count", false, 80, 118, 120, 0, false, ShortVideo::None},
      {"fields: cut inside the event", true, 12, 90, 120, 30, false, ShortVideo::InsideEvent},
      {"fields: no tail, last field", true, 80, 238, 120, 0, false, ShortVideo::None},
      {"a limit cut the run", false, 12, 40, 120, 30, true, ShortVideo::None},
      {"the record gives no frame count", false, 12, 40, 0, 30, false, ShortVideo::None},
      {"the count stood in for an unknown one", false, 12, 40, 999999, 30, false, ShortVideo::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnalysisRun run;
    run.params.inter = c.inter ? 1 : 0;
    run.steps = c.steps;
    run.fieldNo = c.lastField;
    // As the run's bounds are set from the clip.
    run.plannedEnd = c.inter ? 2 * (c.recordedFrames - c.tail) + 10 : c.recordedFrames - c.tail + 5;
    EXPECT_EQ(shortVideoOf(run, c.recordedFrames, c.cut), c.expected);
  }
}

}  // namespace
}  // namespace kv2
