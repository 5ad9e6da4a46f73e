// Writing a clip's analysis record again after the user changed cells of
// its clip line or of its objects by hand (the memo, or any other field of
// the "Edit record" dialog), so the change is not lost at the next
// directory scan.
#pragma once

namespace kv2 {

struct AppState;

// Writes the analysis record of clip line clipLine from the tables. The
// current clip's record is written as WriteAnalysisRecord does; another
// clip keeps the per-frame data of its record on disk and its own profile.
// Returns 1 when written; 0 for a line that is not a clip, a refused clip
// location or a file that could not be written (reported).
int RewriteClipRecord(AppState& state, int clipLine);

// The same for the clip that object line objectLine belongs to.
int RewriteObjectRecord(AppState& state, int objectLine);

}  // namespace kv2
