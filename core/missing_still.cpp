#include "core/missing_still.h"

#include "core/app_state.h"
#include "core/clip_select.h"
#include "core/storage/cell_table.h"
#include "core/storage/clip_files.h"
#include "core/storage/table_schemas.h"
#include "video/peak_hold.h"
#include "video/replay_thread.h"

namespace kv2 {

bool clipHasStill(const AppState& state, int line) {
  return state.clips && line >= 0 && line < state.clips->lineCount() &&
         state.clips->IsLinePresent(line) &&
         (state.clips->GetUnsigned(line, ClipCol::MT) & kFlagStills) != 0;
}

int makeMissingStill(AppState& state) {
  const int line = state.currentClip;
  if (clipHasStill(state, line)) return 1;
  if (line < 0 || !state.clips || !state.clips->IsLinePresent(line) || !state.replayThread ||
      !(state.clips->GetUnsigned(line, ClipCol::MT) & kFlagVideos))
    return 0;
  // Written straight to the clip's own P image: no chooser, and no earlier
  // file to keep, as the clip has none.
  if (!runPeakHold(state, *state.replayThread, state.peakHold, proposedPeakHoldPath(state)))
    return 0;
  // The image is the clip's now; a peak hold without its reload slot leaves
  // the loading to us.
  if (!state.peakHold.reloadClip) SelectClip(state, line, true);
  return clipHasStill(state, line) ? 1 : 0;
}

}  // namespace kv2
