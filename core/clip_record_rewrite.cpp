/*
 * Writes a clip's analysis record again from the clip and object tables. The current clip goes
 * through WriteAnalysisRecord. Any other clip reads its per-frame paths back from its record on
 * disk and writes with the photometric line of the profile held in its own clip line.
 * RewriteObjectRecord finds the clip through the object's cline column.
 */
#include "core/clip_record_rewrite.h"

#include <string>

#include "astro/calibration/photometric_fit.h"
#include "astro/calibration/profile_file.h"
#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/clip_file_ops.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "core/storage/xml_record.h"

namespace kv2 {

namespace {
bool present(CKTABLE* table, int line) {
  return table && line >= 0 && line < table->lineCount() && table->IsLinePresent(line);
}
}  // namespace

int RewriteClipRecord(AppState& state, int clipLine) {
  if (!present(state.clips, clipLine) || !state.objects) return 0;
  CKTABLE& clips = *state.clips;
  std::string directory, base;
  if (!clipLocation(clips, clipLine, &directory, &base)) return 0;
  if (clipLine == state.currentClip) return WriteAnalysisRecord(state);
  // Another clip: its per-frame data stay as its record holds them, and its
  // magnitudes follow its own profile, not the one in force.
  FramePaths paths;
  std::string text;
  const std::string path = analysisRecordPath(clips, clipLine);
  // When the record cannot be read, paths stays empty and the record is written with no per-frame
  // paths.
  if (ReadRecordFile(path, text) == RecordFile::Read)
    ReadFramePathsText(text.data(), text.size(), paths);
  // A copy is used so that the settings in force are not changed by the clip's stored profile.
  Settings recordSettings = state.settings;
  profileFromRecord(recordSettings, clips, clipLine);
  return WriteAnalysisRecordFile(path, clips, *state.objects, clipLine, paths,
                                 photometricLineOf(recordSettings));
}

int RewriteObjectRecord(AppState& state, int objectLine) {
  if (!present(state.objects, objectLine)) return 0;
  return RewriteClipRecord(state, state.objects->GetInt(objectLine, ObjCol::cline));
}

}  // namespace kv2
