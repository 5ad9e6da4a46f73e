/*
 * Reads the capture program's CSV log and moves its values into the clip table, the current
 * settings profile and the clips' analysis records. Every value that would enter is first checked
 * against a range table, and any refusal is reported with the log path, line and key, leaving its
 * target unchanged. ApplyCaptureLog and CheckCaptureLog share the lookup by clip name and the same
 * refusal check, so the check gives the result the apply would give. CaptureLogToRecords walks the
 * present clip lines, applies each directory's log and writes each record; CaptureLogToProfile
 * takes a chosen log's first line into the settings profile and saves it.
 */
#include "core/capture_log_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "astro/calibration/profile_file.h"
#include "astro/calibration/star_links.h"
#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/clip_list.h"
#include "core/clip_select.h"
#include "core/storage/capture_log.h"
#include "core/storage/cell_table.h"
#include "core/storage/clip_files.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "core/storage/xml_record.h"
#include "platform/ui_hooks.h"

namespace kv2 {

namespace {

// Numbers of the log values this program uses.
namespace LogValue {
// Positions in a record's values array; positions not listed here are not read by this file.
constexpr int year = 0, month = 1, day = 2, hour = 3, minute = 4, second = 5;
constexpr int frames = 7, width = 14, height = 15, fps = 16, head = 19, tail = 20;
constexpr int dsize = 25, dlev = 26, sipos = 51, hasProfile = 59;
constexpr int lng = 74, lat = 75, alt = 76, tz = 77, az = 78, ev = 79, vx = 82, rot = 84;
constexpr int k2 = 102, k3 = 103, dx = 104, dy = 105, yx = 107;
}  // namespace LogValue

// Every profile taken from a log gets this p_atc, whatever the log line holds.
constexpr float kLogAtc = 58.3f;

// What a log value must be where it enters: a plain number within
// [min, max] (so a missing value, 0, is refused where 0 is not allowed).
struct LogValueRange {
  // index selects the value in CaptureLogRecord::values; key is the name a refusal reports.
  int index;
  const char* key;
  double min, max;
};

// The capture values, taken when the clip has no capture record.
constexpr LogValueRange kClipRanges[] = {
    {LogValue::year, "year", 1900, 2200},
    {LogValue::month, "month", 1, 12},
    {LogValue::day, "day", 1, 31},
    {LogValue::hour, "hour", 0, 23},
    {LogValue::minute, "minute", 0, 59},
    {LogValue::second, "second", 0, 60},
    {LogValue::frames, "frames", 1, 1e7},
    {LogValue::width, "width", 1, 16384},
    {LogValue::height, "height", 1, 16384},
    {LogValue::fps, "fps", 0.1, 1000},
    {LogValue::head, "head", 0, 1e7},
    {LogValue::tail, "tail", 0, 1e7},
    {LogValue::dsize, "dsize", -2147483648.0, 2147483647.0},
    {LogValue::dlev, "dlev", -2147483648.0, 2147483647.0},
    {LogValue::sipos, "sipos", -2147483648.0, 2147483647.0},
};

// The station and camera values, taken when the line carries a profile.
// The clock offset is hours east of UTC; a day either way is the most any
// station's clock stands from UTC.
constexpr LogValueRange kProfileRanges[] = {
    {LogValue::lng, "lng", -180, 180},     {LogValue::lat, "lat", -90, 90},
    {LogValue::alt, "alt", -1000, 100000}, {LogValue::tz, "tz", -24, 24},
    {LogValue::az, "az", -360, 360},       {LogValue::ev, "ev", -90, 90},
    {LogValue::vx, "vx", 0.01, 360},       {LogValue::rot, "rot", -360, 360},
    {LogValue::k2, "k2", -1e6, 1e6},       {LogValue::k3, "k3", -1e6, 1e6},
    {LogValue::dx, "dx", -1e5, 1e5},       {LogValue::dy, "dy", -1e5, 1e5},
    {LogValue::yx, "yx", 0.01, 100},
};

// Appends at most one refusal per range, trying in order: missing, not a plain number, not finite,
// out of range. Example: a month of 13 is refused as "13" with "lies outside 1 to 12". Because it
// only appends, callers can combine several tables into one list.
template <std::size_t N>
void checkRanges(const CaptureLogRecord& r, const LogValueRange (&ranges)[N],
                 std::vector<RefusedValue>& refused) {
  for (const LogValueRange& range : ranges) {
    const CaptureValue& v = r.values[range.index];
    if (!v.present) {
      refused.push_back({range.key, "", "is missing: the line ends before it"});
      continue;
    }
    if (!v.plain) {
      refused.push_back({range.key, r.oddText(range.index), "is no number"});
      continue;
    }
    const double number = v.asFloat();
    char value[32], why[64];
    // Integers print without a fraction and floats keep up to nine significant digits, so the
    // reported value matches the log's text closely.
    std::snprintf(value, sizeof value, v.isFloat ? "%.9g" : "%.0f", number);
    if (!std::isfinite(number)) {
      refused.push_back({range.key, value, "is no finite number"});
    } else if (number < range.min || number > range.max) {
      std::snprintf(why, sizeof why, "lies outside %g to %g", range.min, range.max);
      refused.push_back({range.key, value, why});
    }
  }
}

// The values of r that would enter: the capture values when withCapture,
// the profile values when the line carries a profile.
std::vector<RefusedValue> refusedLogValues(const CaptureLogRecord& r, bool withCapture) {
  std::vector<RefusedValue> refused;
  if (withCapture) checkRanges(r, kClipRanges, refused);
  // A profile flag that is present but not a number is refused itself, and the profile values are
  // then left unchecked. Any nonzero flag brings the whole profile table under check.
  const CaptureValue& hasProfile = r.values[LogValue::hasProfile];
  if (hasProfile.present && !hasProfile.plain)
    refused.push_back({"profile", r.oddText(LogValue::hasProfile), "is no number"});
  else if (hasProfile.asFloat() != 0)
    checkRanges(r, kProfileRanges, refused);
  return refused;
}

void reportRefused(const std::string& path, const CaptureLogRecord& r,
                   const std::vector<RefusedValue>& refused, const char* outcome) {
  ShowMessage("%s line %d (%s): %s; %s", path.c_str(), r.lineNumber, r.name.c_str(),
              refusedValuesText(refused).c_str(), outcome);
}

// The log gives hours east of UTC; the tables hold seconds. A value no
// 32-bit count of seconds holds gives 0.
int tzSeconds(const CaptureValue& hours) {
  // Fractions of an hour survive the multiplication, and the cast truncates toward zero: 9 gives
  // 32400, -3.5 gives -12600.
  const double seconds = static_cast<double>(hours.asFloat()) * 3600.0;
  if (!std::isfinite(seconds) || std::fabs(seconds) >= 2147483647.0) return 0;
  return static_cast<int>(seconds);
}

// The log counts the camera's azimuth from the opposite direction.
float azimuthOf(const CaptureValue& value) {
  // Turns the value half a circle and folds it into [0, 360): 90 gives 270, 270 gives 90, and -300
  // gives fmod(-120, 360) = -120, lifted to 240.
  double az = std::fmod(static_cast<double>(value.asFloat()) + 180.0, 360.0);
  if (az < 0) az += 360.0;
  return static_cast<float>(az);
}

void profileFromLog(CameraProfile& p, const CaptureLogRecord& r) {
  const auto& v = r.values;
  p.p_lng = v[LogValue::lng].asFloat();
  p.p_lat = v[LogValue::lat].asFloat();
  p.p_alt = v[LogValue::alt].asFloat();
  p.p_tz = tzSeconds(v[LogValue::tz]);
  p.p_az = azimuthOf(v[LogValue::az]);
  p.p_ev = v[LogValue::ev].asFloat();
  p.p_vx = v[LogValue::vx].asFloat();
  p.p_rot = v[LogValue::rot].asFloat();
  p.p_k2 = v[LogValue::k2].asFloat();
  p.p_k3 = v[LogValue::k3].asFloat();
  // dx and dy are read as integers and only then stored as floats, so any fraction in the log is
  // dropped.
  p.p_dx = static_cast<float>(v[LogValue::dx].asInt());
  p.p_dy = static_cast<float>(v[LogValue::dy].asInt());
  p.p_yx = v[LogValue::yx].asFloat();
  // p_k4 is cleared on every import rather than carried over from the old profile.
  p.p_k4 = 0;
  p.p_atc = kLogAtc;
}

// The capture names end in "_<lid>_<sid>" after the date and time
// ("M20100812_231504_TK1_NE2").
void stationFromName(CameraProfile& p, const std::string& name) {
  // Position 17 is where the lid starts: in "M20100812_231504_TK1_NE2" the lid is "TK1" (up to the
  // next '_') and the sid is "NE2". A name of 18 characters or fewer leaves both fields as they
  // were, as does a name with no '_' after the lid for the sid.
  if (name.size() <= 18) return;
  const std::size_t lidEnd = std::min(name.find('_', 17), name.size());
  std::snprintf(p.p_lid, sizeof p.p_lid, "%s", name.substr(17, lidEnd - 17).c_str());
  if (lidEnd >= name.size()) return;
  // The sid stops at the first '.', so a file extension on the name is not taken. snprintf
  // truncates either part to its field.
  const std::size_t sidEnd = std::min(name.find('.', lidEnd + 1), name.size());
  std::snprintf(p.p_sid, sizeof p.p_sid, "%s",
                name.substr(lidEnd + 1, sidEnd - lidEnd - 1).c_str());
}

void clipFromLog(CKTABLE& clips, int line, const CaptureLogRecord& r) {
  const auto& v = r.values;
  // A clip that already has a capture record keeps its time, size, rate and detection values.
  // Seconds are stored as a whole number because they are read with asInt. sisize and trig get
  // fixed values, not log values.
  if (!(clips.GetUnsigned(line, ClipCol::MT) & kFlagCaptureRecord)) {
    clips.SetInt(line, ClipCol::y, v[LogValue::year].asInt());
    clips.SetInt(line, ClipCol::mo, v[LogValue::month].asInt());
    clips.SetInt(line, ClipCol::d, v[LogValue::day].asInt());
    clips.SetInt(line, ClipCol::h, v[LogValue::hour].asInt());
    clips.SetInt(line, ClipCol::m, v[LogValue::minute].asInt());
    clips.SetFloat(line, ClipCol::s, static_cast<float>(v[LogValue::second].asInt()));
    clips.SetInt(line, ClipCol::cx, v[LogValue::width].asInt());
    clips.SetInt(line, ClipCol::cy, v[LogValue::height].asInt());
    clips.SetFloat(line, ClipCol::fps, v[LogValue::fps].asFloat());
    clips.SetInt(line, ClipCol::frames, v[LogValue::frames].asInt());
    clips.SetInt(line, ClipCol::head, v[LogValue::head].asInt());
    clips.SetInt(line, ClipCol::tail, v[LogValue::tail].asInt());
    clips.SetInt(line, ClipCol::dlev, v[LogValue::dlev].asInt());
    clips.SetInt(line, ClipCol::dsize, v[LogValue::dsize].asInt());
    clips.SetInt(line, ClipCol::sipos, v[LogValue::sipos].asInt());
    clips.SetInt(line, ClipCol::sisize, 16);
    clips.SetInt(line, ClipCol::trig, 1);
  }
  // The station part is written whether or not the capture part was, and only when the line
  // carries a profile. lensToRecord writes the camera values that are not set here.
  if (v[LogValue::hasProfile].asFloat() == 0) return;
  CameraProfile p;
  profileFromLog(p, r);
  clips.SetInt(line, ClipCol::tz, p.p_tz);
  clips.SetFloat(line, ClipCol::lng, p.p_lng);
  clips.SetFloat(line, ClipCol::lat, p.p_lat);
  clips.SetFloat(line, ClipCol::alt, p.p_alt);
  lensToRecord(p, clips, line);
}

bool captureLineRefused(const AppState& state, const std::string& path, int clipLine,
                        const CaptureLogRecord& record) {
  // The capture check uses the same flag test as clipFromLog, so only the values that would
  // actually enter can refuse the line.
  const bool withCapture = !(state.clips->GetUnsigned(clipLine, ClipCol::MT) & kFlagCaptureRecord);
  const std::vector<RefusedValue> refused = refusedLogValues(record, withCapture);
  if (refused.empty()) return false;
  reportRefused(path, record, refused,
                (state.clips->GetTextOrEmpty(clipLine, ClipCol::clip_name) +
                 std::string(" is passed over: its record is left as it was"))
                    .c_str());
  return true;
}

}  // namespace

// The log is read even when the clip line turns out to be invalid, so the held log changes; the
// clip table is never written here.
int CheckCaptureLog(AppState& state, const std::string& path, int clipLine) {
  ReadCaptureLog(state.captureLog, path);
  if (!state.clips || clipLine < 0 || clipLine >= state.clips->lineCount() ||
      !state.clips->IsLinePresent(clipLine))
    return 0;
  const CaptureLogRecord* record = FindCaptureRecord(
      state.captureLog, state.clips->GetTextOrEmpty(clipLine, ClipCol::clip_name));
  if (!record) return 0;
  return captureLineRefused(state, path, clipLine, *record) ? -1 : 1;
}

std::string captureLogOfDirectory(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code overloads turn an unreadable directory into an empty result instead of an
  // exception, and iteration stops at the first error.
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    // The test is case-sensitive and compares bytes: "C*.csv" and "Cxcsv" both pass, "c1.csv" does
    // not. min_element then picks the name that sorts first.
    if (name.size() >= 4 && name[0] == 'C' && name.compare(name.size() - 3, 3, "csv") == 0 &&
        it->is_regular_file(error))
      names.push_back(name);
  }
  if (names.empty()) return {};
  return directory + "/" + *std::min_element(names.begin(), names.end());
}

int ApplyCaptureLog(AppState& state, const std::string& path, int clipLine) {
  ReadCaptureLog(state.captureLog, path);
  const std::vector<CaptureLogRecord>& records = state.captureLog.records;
  // The profile path checks only the profile values and head; the capture values of the first line
  // are not checked here.
  if (clipLine < 0) {
    if (records.empty()) {
      ShowMessage("CSV contains no information");
      return 0;
    }
    const CaptureLogRecord& first = records.front();
    std::vector<RefusedValue> refused = refusedLogValues(first, false);
    // head is not in kProfileRanges, so it gets its own one-entry table. It is stored even when
    // the line carries no profile.
    static constexpr LogValueRange kHead[] = {{LogValue::head, "head", 0, 1e7}};
    checkRanges(first, kHead, refused);
    if (!refused.empty()) {
      reportRefused(path, first, refused, "the profile is left as it was");
      return 0;
    }
    state.settings.p_head = first.values[LogValue::head].asInt();
    if (first.values[LogValue::hasProfile].asFloat() != 0) {
      profileFromLog(state.settings.profile, first);
      stationFromName(state.settings.profile, first.name);
    }
    return 1;
  }
  // Negative lines were handled above, so only the upper bound and presence are left to test.
  if (!state.clips || clipLine >= state.clips->lineCount() || !state.clips->IsLinePresent(clipLine))
    return 0;
  const CaptureLogRecord* record = FindCaptureRecord(
      state.captureLog, state.clips->GetTextOrEmpty(clipLine, ClipCol::clip_name));
  if (!record) return 0;
  if (captureLineRefused(state, path, clipLine, *record)) return -1;
  clipFromLog(*state.clips, clipLine, *record);
  return 1;
}

bool CaptureLogToRecords(AppState& state, const StatusLine& status, CaptureImportCount* count) {
  CaptureImportCount local;
  // The count is zeroed before the question, so a declined run reports all zeros.
  CaptureImportCount& n = count ? *count : local;
  n = {};
  if (uiHooks().ask("Create A.XML for all clips (overwrite) OK?", false) != Answer::Yes)
    return false;
  // Having no clip table counts as agreed, with nothing written.
  if (!state.clips) return true;
  std::string lastDirectory, log;
  bool first = true;
  int total = 0;
  for (int line = 0; line < state.clips->lineCount(); ++line)
    if (state.clips->IsLinePresent(line)) ++total;
  for (int line = 0; line < state.clips->lineCount(); ++line) {
    if (!state.clips->IsLinePresent(line)) continue;
    ++n.clips;
    // Each clip is selected and its links are cleared before its log is applied.
    SelectClip(state, line, true);
    clearLinks(state);
    CKTABLE& clips = *state.clips;
    const std::string directory = clips.GetTextOrEmpty(line, ClipCol::directory);
    const std::string name = clips.GetTextOrEmpty(line, ClipCol::clip_name);
    // The log is looked up again only when the directory differs from the previous line's. Lines
    // of one directory that are not adjacent cause repeated lookups.
    if (first || directory != lastDirectory) {
      first = false;
      lastDirectory = directory;
      log = captureLogOfDirectory(directory);
    }
    if (log.empty()) {
      ++n.withoutLog;
      if (status)
        status("Ccsv->A.XML " + std::to_string(n.clips) + "/" + std::to_string(total) + " " +
               directory + "/" + name + ": no C*csv log");
      continue;
    }
    // A result of 0 (the log does not name the clip) still goes on to write the record from the
    // clip line as it is; only -1 skips the clip.
    const int matched = ApplyCaptureLog(state, log, line);
    if (matched < 0) {
      ++n.refused;
      if (status)
        status("Ccsv->A.XML " + std::to_string(n.clips) + "/" + std::to_string(total) + " " +
               directory + "/" + name + ": passed over, a value of its log line is refused");
      continue;
    }
    n.matched += matched;
    // The settings profile is refilled from the updated clip line before the record is written.
    profileFromRecord(state.settings, clips, line);
    const int written = WriteAnalysisRecord(state);
    n.written += written;
    n.failed += written ? 0 : 1;
    if (status)
      status("Ccsv->A.XML " + std::to_string(n.clips) + "/" + std::to_string(total) + " " +
             directory + "/" + name + (matched ? "" : ": not in " + log) +
             (written ? "" : ": not written"));
  }
  // The directories are re-read once, after all clips, whatever number of records failed.
  ReadDirectories(state);
  return true;
}

int CaptureLogToProfile(AppState& state) {
  FileChoice choice;
  choice.title = "Source C*CSV file";
  choice.directory = state.documentsDir;
  choice.filter = "C*.csv";
  const std::string path = uiHooks().chooseOpenFile(choice);
  if (path.empty()) return 0;
  // On this path ApplyCaptureLog gives only 0 or 1, so an empty log or a refused first line both
  // stop here before anything is saved.
  if (ApplyCaptureLog(state, path, -1) != 1) return 0;
  return saveProfileFile(state) ? 1 : 0;
}

}  // namespace kv2
