// WriteEcsv: the ECSV export of the current clip, with the profile in force
// and the per-frame data of its analysis record.
#include "astro/calibration/photometric_fit.h"
#include "astro/calibration/profile_file.h"
#include "core/storage/cell_table.h"
#include "reports/ecsv_export.h"
#include "reports/reports_layer_state.h"

namespace kv2 {

int WriteEcsv(ReportsLayerState& state, std::set<std::string>* taken) {
  const int clip = state.currentClip;
  if (clip < 0 || !state.clips || clip >= state.clips->lineCount() ||
      !state.clips->IsLinePresent(clip)) {
    return 0;
  }
  profileToRecord(state.settings, *state.clips, clip);
  std::vector<ObjectFrames> frames(static_cast<size_t>(state.framePaths.objectCount));
  for (int k = 0; k < state.framePaths.objectCount; ++k)
    for (int j = 0; j < state.framePaths.frameCount[static_cast<size_t>(k)]; ++j)
      frames[static_cast<size_t>(k)].push_back(&state.framePaths.frame(k, j));
  const PhotometricLine line = photometricLineOf(state.settings);
  return writeEcsvFiles(*state.clips, *state.objects, clip, frames, line.k, line.c, taken);
}

}  // namespace kv2
