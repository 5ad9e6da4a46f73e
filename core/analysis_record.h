// The analysis record of a clip, "<directory>/<base name>A.XML": the clip's
// line of the clip table as the element "korvane_record" (version 201), one
// "kv2_object" element per object of the clip's chain with the object's line
// of the object table, and per object the "kv2_fdata2" lines of its analysed
// frames inside "kv2_objpath".
//
// The directory scan reads records back into the tables; selecting a clip
// reads its per-frame data again. Records are replaced whole or not at all.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "astro/calibration/calibration_state.h"
#include "core/storage/frame_paths.h"
#include "core/storage/xml_record.h"

namespace kv2 {

class CKTABLE;
struct AppState;

// Status of kv2_calib for a clip analysed with the profile of another clip
// of its night.
inline constexpr const char* kNightProfileStatus = "night profile";

// The status and reason of the kv2_calib element of a record's text: status
// empty when there is none.
struct RecordCalibration {
  std::string status;
  std::string reason;
};
RecordCalibration recordCalibrationOf(const std::string& text);

// Version attribute of the clip element of an analysis record.
inline constexpr int kAnalysisRecordVersion = 201;

// "<directory>/<clip_name>A.XML" of a clip line.
std::string analysisRecordPath(CKTABLE& clips, int clipLine);

// Writes the analysis record of the current clip: copies the current profile
// into the clip line first (so the record carries the profile it was
// analysed with), then writes the clip, its objects and state.framePaths.
// With AP.ecsv set the clip's ECSV export follows. Returns 1 when written; 0
// when there is no current clip or the file could not be written ("saveXML:
// cannot open %s" and "Cannot open %s").
//
// The analysis driver calls it after a run with state.framePaths holding, for
// object k of the chain (k = 0 for the clip's oline), references to that
// object's frame records in analysis order (FramePaths::append).
int WriteAnalysisRecord(AppState& state);

// The writer itself, for a given clip line, tables, photometric line (the
// per-frame magnitudes) and per-frame data. An object count o that the chain
// cannot satisfy is a broken invariant (FatalError) found before the file is
// touched.
//
// A run that a limit cut short says so in a kv2_cut element of the clip
// (limit "time" or "steps", the steps analysed and planned); readers skip it.
// A clip whose pointing was calibrated before the run says how that went in
// a kv2_calib element (status "calibrated" or "not calibrated", the reason
// and the evidence; or "night profile", the reason its own fit failed and
// the clip whose profile it took); readers skip it too.
struct RecordCut {
  const char* limit = nullptr;  // null: the run was not cut
  int step = 0;
  int planned = 0;
};
int WriteAnalysisRecordFile(const std::string& path, CKTABLE& clips, CKTABLE& objects, int clipLine,
                            const FramePaths& paths, const PhotometricLine& line,
                            const RecordCut& cut = {},
                            const CalibrationVerdict* calibration = nullptr);

// Reads an analysis record into a clip line and appends its objects to the
// object table, chained from the clip's oline (a chain the line held before
// is deleted first). Recomputes the clip's summary and sets o to the number
// of objects read. Returns that number, or -1 when the file is missing, too
// big ("readXML: file too big\n%s") or has no clip element, or its clip
// element is broken ("readXML: file broken\n%s"). Numbers that are not
// finite are not stored (see ReadRecordAttributes): they go to refused when
// it is given, for the caller to say, and are said here otherwise.
int ReadAnalysisRecord(CKTABLE& clips, CKTABLE& objects, const std::string& path, int clipLine,
                       std::vector<RefusedValue>* refused = nullptr);

// The same on a record text held in memory (modified in place); path only
// names the record in messages.
int ReadAnalysisRecordText(std::string& text, CKTABLE& clips, CKTABLE& objects, int clipLine,
                           const std::string& path, std::vector<RefusedValue>* refused = nullptr);

// Reads the per-frame data of the current clip's analysis record into
// state.framePaths (emptied first). Returns the number of objects with
// per-frame data; 0 when there is no current clip or no record.
int ReadFramePaths(AppState& state);

// The same on a record text: every "kv2_objpath" in order is the path of
// object 0, 1, ...; at most kMaxPathObjects paths and kMaxPathFrames frames
// per path are kept. Frame lines that do not read whole are skipped.
int ReadFramePathsText(const char* text, std::size_t size, FramePaths& paths);

}  // namespace kv2
