// Trimming a clip's video to the event: at most AP.u_trimhead frames before
// the trigger and AP.u_trimtail after it. The replay thread copies the frame
// range into "tmep.avi" in the clip's directory (packets copied for codecs
// whose every frame is a key frame, otherwise encoded again with the clip's
// codec); the copy replaces the clip's video only once it is complete and
// has been read back with the expected frame count. The original then goes
// by the removal mode (Trash folder, the desktop's trash, or erased), and
// every record that counts the clip's frames follows: the clip line, the
// objects' first and last frames, the analysis record, the capture record
// and the capture program's CSV lists.
//
// A trim that is stopped, fails or is killed at any point leaves the
// original video in place: the copy is written beside it and moved over it
// in one rename.
#pragma once

#include <string>
#include <vector>

namespace kv2 {

struct AppState;
struct Settings;
class CReplayThread;

// Which frames to keep of a clip of `total` frames with `head` frames
// before the trigger and `tail` after the event (1-based; last -1: to the
// end). trim is false when there is nothing to trim or the clip is too
// short (fewer than 21 frames).
struct TrimPlan {
  bool trim = false;
  int first = 1;
  int last = -1;
};
TrimPlan planTrim(int total, int head, int tail, const Settings& settings);

// The clip's counts after a run that received `received` frames.
struct TrimCounts {
  int total = 0;
  int head = 0;
  int tail = 0;
};
TrimCounts trimmedCounts(int total, int head, int tail, const TrimPlan& plan, int received);
// Enough head, tail and length left to be a clip.
bool plausibleTrim(const TrimCounts& counts);

enum class TrimOutcome {
  Trimmed,
  NothingToTrim,  // no clip, too short, or within the limits: no message
  NotAvi,         // "Cannot trim non avi files"
  Stopped,        // the user stopped it: nothing changed
  Rejected,       // implausible or unreadable result: nothing changed
};

// Trims the current clip (the replay thread runs the copy while the
// progress dialog is shown). Reports through messages.
TrimOutcome TrimCurrentClip(AppState& state, CReplayThread& replay);

// "Trim All": after the user agrees, trims every listed clip (clip lines in
// list order) that has a record, is an AVI clip and, with AP.u_trimmagON, is
// not brighter than AP.u_trimmag; Stop ends the loop. Re-reads the clip
// directories at the end. Returns the number of clips trimmed, -1 when the
// user declined.
int TrimListedClips(AppState& state, CReplayThread& replay, const std::vector<int>& listed);

}  // namespace kv2
