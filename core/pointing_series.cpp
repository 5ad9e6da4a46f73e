/*
 * Sweeps the profile's pointing angles over a 3x3x3 grid of offsets. At each point it runs the
 * caller's analyze and summary steps and records the clip's class and mag. The profile in
 * state.settings is changed in place before each run, so the steps see the offset pointing. The
 * three starting values are put back after the loops, also when the series stopped early.
 */
#include "core/pointing_series.h"

#include <cstdio>

#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "platform/ui_hooks.h"

namespace kv2 {

std::vector<PointingRun> runPointingSeries(AppState& state, const PointingSeriesSteps& steps) {
  std::vector<PointingRun> runs;
  if (state.currentClip < 0 || !state.clips || !steps.analyze) return runs;
  CameraProfile& p = state.settings.profile;
  const float az = p.p_az, ev = p.p_ev, rot = p.p_rot;
  const double offsets[] = {-kPointingOffsetDeg, 0.0, kPointingOffsetDeg};
  int number = 0;
  for (double dAz : offsets)
    for (double dEv : offsets)
      for (double dRot : offsets) {
        // break leaves only the innermost loop. Each later inner loop breaks again at its start,
        // so no further run is made.
        if (runControl().stopAll) break;
        PointingRun run;
        run.number = ++number;
        run.dAz = dAz;
        run.dEv = dEv;
        run.dRot = dRot;
        // Offsets are added to the saved starting values, not to the last run's. Run 1 therefore
        // uses az - 0.3, ev - 0.3 and rot - 0.3.
        p.p_az = static_cast<float>(az + dAz);
        p.p_ev = static_cast<float>(ev + dEv);
        p.p_rot = static_cast<float>(rot + dRot);
        run.analysed = steps.analyze(state);
        if (steps.writeSummary) run.summaryWritten = steps.writeSummary(state, run.number);
        // Checked again after the steps; without a current clip, the class stays empty and mag
        // stays 0.
        if (state.currentClip >= 0) {
          run.className = state.clips->GetTextOrEmpty(state.currentClip, ClipCol::class_);
          run.mag = state.clips->GetFloat(state.currentClip, ClipCol::mag);
        }
        runs.push_back(run);
      }
  p.p_az = az;
  p.p_ev = ev;
  p.p_rot = rot;
  return runs;
}

std::string pointingSeriesReport(const std::vector<PointingRun>& runs) {
  std::string text = " n    daz    dev   drot  class      mag  record summary\n";
  for (const PointingRun& r : runs) {
    char line[160];
    // %-8.8s pads or cuts the class name to exactly 8 characters.
    std::snprintf(line, sizeof line, "%2d %+6.1f %+6.1f %+6.1f  %-8.8s %5.2f  %-6s %s\n", r.number,
                  r.dAz, r.dEv, r.dRot, r.className.c_str(), r.mag, r.analysed ? "yes" : "no",
                  r.summaryWritten ? "yes" : "no");
    text += line;
  }
  return text;
}

}  // namespace kv2
