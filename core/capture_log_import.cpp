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
#include "platform/ui_hooks.h"

namespace kv2 {

namespace {

// Numbers of the log values this program uses.
namespace LogValue {
constexpr int year = 0, month = 1, day = 2, hour = 3, minute = 4, second = 5;
constexpr int frames = 7, width = 14, height = 15, fps = 16, head = 19, tail = 20;
constexpr int dsize = 25, dlev = 26, sipos = 51, hasProfile = 59;
constexpr int lng = 74, lat = 75, alt = 76, tz = 77, az = 78, ev = 79, vx = 82, rot = 84;
constexpr int k2 = 102, k3 = 103, dx = 104, dy = 105, yx = 107;
}  // namespace LogValue

constexpr float kLogAtc = 58.3f;

// The log gives hours east of UTC; the tables hold seconds. A value no
// 32-bit count of seconds holds gives 0.
int tzSeconds(const CaptureValue& hours) {
  const double seconds = static_cast<double>(hours.asFloat()) * 3600.0;
  if (!std::isfinite(seconds) || std::fabs(seconds) >= 2147483647.0) return 0;
  return static_cast<int>(seconds);
}

// The log counts the camera's azimuth from the opposite direction.
float azimuthOf(const CaptureValue& value) {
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
  p.p_dx = static_cast<float>(v[LogValue::dx].asInt());
  p.p_dy = static_cast<float>(v[LogValue::dy].asInt());
  p.p_yx = v[LogValue::yx].asFloat();
  p.p_k4 = 0;
  p.p_atc = kLogAtc;
}

// The capture names end in "_<lid>_<sid>" after the date and time
// ("M20100812_231504_TK1_NE2").
void stationFromName(CameraProfile& p, const std::string& name) {
  if (name.size() <= 18) return;
  const std::size_t lidEnd = std::min(name.find('_', 17), name.size());
  std::snprintf(p.p_lid, sizeof p.p_lid, "%s", name.substr(17, lidEnd - 17).c_str());
  if (lidEnd >= name.size()) return;
  const std::size_t sidEnd = std::min(name.find('.', lidEnd + 1), name.size());
  std::snprintf(p.p_sid, sizeof p.p_sid, "%s",
                name.substr(lidEnd + 1, sidEnd - lidEnd - 1).c_str());
}

void clipFromLog(CKTABLE& clips, int line, const CaptureLogRecord& r) {
  const auto& v = r.values;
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
  if (v[LogValue::hasProfile].asFloat() == 0) return;
  CameraProfile p;
  profileFromLog(p, r);
  clips.SetInt(line, ClipCol::tz, p.p_tz);
  clips.SetFloat(line, ClipCol::lng, p.p_lng);
  clips.SetFloat(line, ClipCol::lat, p.p_lat);
  clips.SetFloat(line, ClipCol::alt, p.p_alt);
  lensToRecord(p, clips, line);
}

}  // namespace

std::string captureLogOfDirectory(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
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
  if (clipLine < 0) {
    if (records.empty()) {
      ShowMessage("CSV contains no information");
      return 0;
    }
    const CaptureLogRecord& first = records.front();
    state.settings.p_head = first.values[LogValue::head].asInt();
    if (first.values[LogValue::hasProfile].asFloat() != 0) {
      profileFromLog(state.settings.profile, first);
      stationFromName(state.settings.profile, first.name);
    }
    return 1;
  }
  if (!state.clips || clipLine >= state.clips->lineCount() || !state.clips->IsLinePresent(clipLine))
    return 0;
  const CaptureLogRecord* record = FindCaptureRecord(
      state.captureLog, state.clips->GetTextOrEmpty(clipLine, ClipCol::clip_name));
  if (!record) return 0;
  clipFromLog(*state.clips, clipLine, *record);
  return 1;
}

bool CaptureLogToRecords(AppState& state, const StatusLine& status, CaptureImportCount* count) {
  CaptureImportCount local;
  CaptureImportCount& n = count ? *count : local;
  n = {};
  if (uiHooks().ask("Create A.XML for all clips (overwrite) OK?", false) != Answer::Yes)
    return false;
  if (!state.clips) return true;
  std::string lastDirectory, log;
  bool first = true;
  int total = 0;
  for (int line = 0; line < state.clips->lineCount(); ++line)
    if (state.clips->IsLinePresent(line)) ++total;
  for (int line = 0; line < state.clips->lineCount(); ++line) {
    if (!state.clips->IsLinePresent(line)) continue;
    ++n.clips;
    SelectClip(state, line, true);
    clearLinks(state);
    CKTABLE& clips = *state.clips;
    const std::string directory = clips.GetTextOrEmpty(line, ClipCol::directory);
    const std::string name = clips.GetTextOrEmpty(line, ClipCol::clip_name);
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
    const int matched = ApplyCaptureLog(state, log, line);
    n.matched += matched;
    profileFromRecord(state.settings, clips, line);
    const int written = WriteAnalysisRecord(state);
    n.written += written;
    n.failed += written ? 0 : 1;
    if (status)
      status("Ccsv->A.XML " + std::to_string(n.clips) + "/" + std::to_string(total) + " " +
             directory + "/" + name + (matched ? "" : ": not in " + log) +
             (written ? "" : ": not written"));
  }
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
  ApplyCaptureLog(state, path, -1);
  return saveProfileFile(state) ? 1 : 0;
}

}  // namespace kv2
