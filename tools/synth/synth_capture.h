// The capture program's own files for a synthetic clip: the capture record
// "<base>.xml" (one halcyra_record element) and the lines of its daily
// capture log "C<date>.csv".
#pragma once

#include <string>

#include "tools/synth/synth_clip.h"

namespace kv2::synth {

// Whole text of the capture record for a clip of `frames` frames.
std::string captureRecordText(const ClipSpec& spec, int frames);

// The capture log's header line (with its line feed).
std::string captureLogHeader();

// One capture log line without its running number and line feed: the clip's
// file name, its time, frame count, size, rate, head and tail, detection
// parameters and the camera profile.
//
// Fields by comma count (0-based): 0 running number, 1 file name, 2 a flag,
// 3 empty, 4..9 year, month, day, hour, minute, second, 10 a spare value,
// 11 empty, 12 frames, 13 empty, then one value per field from 14 on; so the
// reader's value numbers (empty fields skipped) are field - 4 up to field 10,
// field - 5 for field 12 and field - 6 from field 14 on: head and tail in
// fields 25 and 26 are values 19 and 20.
std::string captureLogFields(const ClipSpec& spec, const std::string& fileName, int frames);

}  // namespace kv2::synth
