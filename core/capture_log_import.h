// Imports from the capture program's CSV logs ("C*.csv" in a clip
// directory): the capture values of a clip's log line into its clip line
// and analysis record ("Ccsv->A.XML"), or the camera values of a log's first
// line into the current profile ("Ccsv->Prof").
#pragma once

#include <string>

#include "core/clip_file_ops.h"

namespace kv2 {

struct AppState;

// The log of a clip directory: the first file, by name, whose name starts
// with "C" and ends in "csv". Empty when there is none.
std::string captureLogOfDirectory(const std::string& directory);

// Reads the log at path (unless it is the one held) and applies it.
// clipLine >= 0: fills the clip line from the record of the clip's name —
// the capture time, frame size and rate, frame counts and detection values
// only when the clip has no capture record, the station and camera values
// when the record carries a profile. Returns 1 when a record matched; -1,
// said with the log's path and line, the key and the value, when a value
// that would enter is no number or lies outside its range (the clip line is
// left as it was).
// clipLine -1: fills the current profile from the first record (head, and
// with a profile the station and camera values, lid and sid from the name);
// a log without records is reported ("CSV contains no information") and
// gives 0, as does a first line with a refused value (said; the profile is
// left as it was).
int ApplyCaptureLog(AppState& state, const std::string& path, int clipLine);

// What ApplyCaptureLog would give for a clip line (1, 0 or -1, a refusal
// said as it says it), changing nothing.
int CheckCaptureLog(AppState& state, const std::string& path, int clipLine);

struct CaptureImportCount {
  int clips = 0;       // clip lines walked
  int withoutLog = 0;  // in a directory without a log: left alone
  int matched = 0;     // a log line named the clip
  int written = 0;     // analysis records written
  int failed = 0;      // analysis records that could not be written
  int refused = 0;     // passed over: a value of the clip's log line was refused
};

// "Ccsv->A.XML": after the user agrees, writes the analysis record of every
// clip whose directory has a log, with the clip's log line applied (a clip
// the log does not name gets its record rewritten from its line as it is),
// then re-reads the clip directories. status gets one line per clip. A
// clip whose log line holds a refused value is passed over, its record left
// as it was; the other clips are written, as each record is a file of its
// own.
// Returns false when the user declined (nothing written).
bool CaptureLogToRecords(AppState& state, const StatusLine& status, CaptureImportCount* count);

// "Ccsv->Prof": asks for a log (starting in the documents folder), takes its
// first line into the current profile and asks where to save the profile.
// Returns 1 when the profile was saved; a log whose first line is refused
// saves nothing.
int CaptureLogToProfile(AppState& state);

}  // namespace kv2
