/*
 * Shifts a clip's capture time by converting it to MJD, adding the shift as a day fraction and
 * converting back. The new clock time then goes into each store the clip has: its table line with
 * the analysis record, the XML capture record and the capture CSV logs. AdjustClipTime selects the
 * clip first, because WriteAnalysisRecord writes the current clip's record. AdjustListedClipTimes
 * asks once, shifts each listed line and then re-reads the directories so the table matches the
 * files.
 */
#include "core/clip_time_adjust.h"

#include <string>

#include "astro/time_scales.h"
#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/clip_file_ops.h"
#include "core/clip_list.h"
#include "core/clip_select.h"
#include "core/storage/capture_csv.h"
#include "core/storage/cell_table.h"
#include "core/storage/clip_files.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "core/storage/xml_record.h"
#include "platform/ui_hooks.h"

namespace kv2 {

ShiftedTime shiftClockTime(int year, int month, int day, int hour, int minute, double second,
                           double shiftSeconds) {
  // The shift is turned into days, so 90 s adds 90/3600/24 ≈ 0.00104 d, and the second passes
  // through float. Rollover comes from the MJD conversion: 23:59:30 plus 60 s gives 00:00:30 of
  // the next day.
  const double mjd = mjdFromCalendar(year, month, day, hour, minute, static_cast<float>(second)) +
                     shiftSeconds / 3600.0 / 24.0;
  ShiftedTime t;
  clockFromMjd(mjd, &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second);
  return t;
}

int AdjustClipTime(AppState& state, int line, double shiftSeconds) {
  if (!state.clips || line < 0 || line >= state.clips->lineCount() ||
      !state.clips->IsLinePresent(line))
    return 0;
  if (state.clips->GetUnsigned(line, ClipCol::MT) & kFlagRefusedValue) {
    // Its time is the one it fell back on: shifting that would write it over
    // the record's own.
    ShowMessage(
        "Cannot adjust the time of %s: its record holds a value refused when its "
        "directory was read",
        state.clips->GetTextOrEmpty(line, ClipCol::clip_name));
    return 0;
  }
  // Makes this line current so the WriteAnalysisRecord below writes this clip's record.
  SelectClip(state, line, true);
  CKTABLE& clips = *state.clips;
  std::string directory, base;
  if (!clipLocation(clips, line, &directory, &base)) return 0;
  const ShiftedTime t = shiftClockTime(
      clips.GetInt(line, ClipCol::y), clips.GetInt(line, ClipCol::mo),
      clips.GetInt(line, ClipCol::d), clips.GetInt(line, ClipCol::h),
      clips.GetInt(line, ClipCol::m), clips.GetFloat(line, ClipCol::s), shiftSeconds);
  const uint32_t files = clips.GetUnsigned(line, ClipCol::MT);
  // The table line is changed only when an analysis record exists, since only then is it written
  // back.
  if (files & kFlagAnalysisRecord) {
    clips.SetInt(line, ClipCol::y, t.year);
    clips.SetInt(line, ClipCol::mo, t.month);
    clips.SetInt(line, ClipCol::d, t.day);
    clips.SetInt(line, ClipCol::h, t.hour);
    clips.SetInt(line, ClipCol::m, t.minute);
    clips.SetFloat(line, ClipCol::s, static_cast<float>(t.second));
    WriteAnalysisRecord(state);
  }
  if (files & kFlagCaptureRecord) {
    const std::string path = directory + "/" + base + ".xml";
    std::string text;
    if (readTextFile(path, text)) {
      PatchIntAttribute(text, "y", t.year);
      PatchIntAttribute(text, "mo", t.month);
      PatchIntAttribute(text, "d", t.day);
      PatchIntAttribute(text, "h", t.hour);
      PatchIntAttribute(text, "m", t.minute);
      PatchSecondsAttribute(text, static_cast<float>(t.second));
      if (!writeTextFile(path, text)) ShowMessage("Cannot write %s", path.c_str());
    }
  }
  // Field index and value pairs for the CSV logs, patched whatever the flags say. The second is
  // truncated toward zero to a whole number there.
  PatchCaptureLogs(directory, base,
                   {{4, t.year},
                    {5, t.month},
                    {6, t.day},
                    {7, t.hour},
                    {8, t.minute},
                    {9, static_cast<int>(t.second)}});
  return 1;
}

int AdjustListedClipTimes(AppState& state, const std::vector<int>& listed) {
  if (uiHooks().ask("Time adjust for all listed clips ok?", false) != Answer::Yes) return -1;
  int done = 0;
  // Each shifted clip adds 1; refused, absent or unlocatable lines add 0.
  for (int line : listed) done += AdjustClipTime(state, line, state.timeShiftSeconds);
  ReadDirectories(state);
  return done;
}

}  // namespace kv2
