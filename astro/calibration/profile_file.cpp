/*
 * Copies a camera profile and its calibration settings between Settings and a line of the clip
 * table, and loads and saves profile XML files through a scratch line of that table. Two field
 * tables drive the copying: text fields reached through accessor functions, and lens and pointing
 * floats reached through member pointers. This keeps all four record functions in one column
 * order. Loading and saving each append a line, fill it, hand it to ReadClipRecord or
 * SaveClipRecord and delete it, so the table ends with the lines it had. A yx value below 0.001
 * marks a line as holding no profile.
 */
#include "astro/calibration/profile_file.h"

#include <cstring>
#include <filesystem>

#include "astro/calibration/calibration_layer_state.h"
#include "astro/calibration/photometric_fit.h"
#include "astro/lens_model.h"
#include "core/storage/cell_table.h"
#include "core/storage/messages.h"
#include "core/storage/path_join.h"
#include "core/storage/table_schemas.h"
#include "core/storage/xml_record.h"
#include "platform/ui_hooks.h"

namespace kv2 {

namespace {

// The text fields of the profile and the columns that carry them.
struct TextField {
  int column;
  // Returns the profile's own buffer, so one entry serves both writing it to the table and filling
  // it from the table.
  char* (*field)(Settings&);
};

constexpr TextField kTextFields[] = {
    {ClipCol::lid, [](Settings& s) { return s.profile.p_lid; }},
    {ClipCol::sid, [](Settings& s) { return s.profile.p_sid; }},
    {ClipCol::observer, [](Settings& s) { return s.profile.p_oname; }},
    {ClipCol::cam, [](Settings& s) { return s.profile.p_cam; }},
    {ClipCol::lens, [](Settings& s) { return s.profile.p_lens; }},
    {ClipCol::cap, [](Settings& s) { return s.profile.p_cap; }},
    {ClipCol::memo, [](Settings& s) { return s.profile.p_memo; }},
};

// The lens and pointing values, az to atc in column order.
struct FloatField {
  int column;
  // A member pointer lets a single loop read or write every lens value in both directions.
  float CameraProfile::*field;
};

// Shared by lensToRecord, calibrationFromRecord and profileFromRecord, so adding a column here
// changes all three together.
constexpr FloatField kLensFields[] = {
    {ClipCol::az, &CameraProfile::p_az},   {ClipCol::ev, &CameraProfile::p_ev},
    {ClipCol::rot, &CameraProfile::p_rot}, {ClipCol::vx, &CameraProfile::p_vx},
    {ClipCol::yx, &CameraProfile::p_yx},   {ClipCol::dx, &CameraProfile::p_dx},
    {ClipCol::dy, &CameraProfile::p_dy},   {ClipCol::k4, &CameraProfile::p_k4},
    {ClipCol::k3, &CameraProfile::p_k3},   {ClipCol::k2, &CameraProfile::p_k2},
    {ClipCol::atc, &CameraProfile::p_atc},
};

void copyText(char* to, std::size_t capacity, const char* from) {
  // A null source gives an empty string. snprintf truncates to the capacity and always terminates.
  std::snprintf(to, capacity, "%s", from ? from : "");
}

// Keeps a proposed file name inside PROF whatever the identifiers hold.
std::string safeNamePart(const char* text) {
  std::string part = text ? text : "";
  for (char& c : part) {
    // Example: an identifier "a/b" becomes "a_b", so it cannot add a directory level.
    if (c == '/' || c == '\0') c = '_';
  }
  return part;
}

}  // namespace

void lensToRecord(const CameraProfile& p, CKTABLE& clips, int line) {
  // Only the lens and pointing columns; site, image size and text columns are left as they are.
  for (const FloatField& f : kLensFields) clips.SetFloat(line, f.column, p.*f.field);
}

int calibrationFromRecord(Settings& s, CKTABLE& clips, int line) {
  // The negated test also refuses NaN, zero and negatives, returning 0 with the settings
  // untouched.
  if (!(clips.GetFloat(line, ClipCol::yx) >= 0.001f)) return 0;
  // Takes the lens values and the photometric calibration points only; site, image size, margins
  // and text stay as they were.
  for (const FloatField& f : kLensFields) s.profile.*f.field = clips.GetFloat(line, f.column);
  s.bvf = clips.GetFloat(line, ClipCol::BVF);
  s.maxl = clips.GetInt(line, ClipCol::maxLev);
  s.maxm = clips.GetFloat(line, ClipCol::maxMag);
  s.minl = clips.GetInt(line, ClipCol::minLev);
  s.minm = clips.GetFloat(line, ClipCol::mimMag);
  return 1;
}

void profileToRecord(const Settings& settings, CKTABLE& clips, int line) {
  Settings& s = const_cast<Settings&>(settings);  // the field table reads only
  const CameraProfile& p = s.profile;
  clips.SetInt(line, ClipCol::tz, p.p_tz);
  clips.SetFloat(line, ClipCol::tme, s.p_tme);
  for (const TextField& text : kTextFields) clips.SetText(line, text.column, text.field(s));
  clips.SetFloat(line, ClipCol::lng, p.p_lng);
  clips.SetFloat(line, ClipCol::lat, p.p_lat);
  clips.SetFloat(line, ClipCol::alt, p.p_alt);
  clips.SetInt(line, ClipCol::cx, s.cx);
  clips.SetInt(line, ClipCol::cy, s.cy);
  clips.SetInt(line, ClipCol::interlaced, s.p_inter);
  clips.SetInt(line, ClipCol::bbf, s.p_bbf);
  clips.SetInt(line, ClipCol::head, s.p_head);
  // Written through the same table that calibrationFromRecord reads, keeping the two symmetric.
  lensToRecord(p, clips, line);
  clips.SetFloat(line, ClipCol::BVF, s.bvf);
  clips.SetInt(line, ClipCol::maxLev, s.maxl);
  clips.SetFloat(line, ClipCol::maxMag, s.maxm);
  clips.SetInt(line, ClipCol::minLev, s.minl);
  clips.SetFloat(line, ClipCol::mimMag, s.minm);
  clips.SetInt(line, ClipCol::Lmrgn, s.m_lx1);
  clips.SetInt(line, ClipCol::Rmrgn, s.m_lx2);
  clips.SetInt(line, ClipCol::Dmrgn, s.m_ly1);
  clips.SetInt(line, ClipCol::Umrgn, s.m_ly2);
}

int profileFromRecord(Settings& s, CKTABLE& clips, int line) {
  // Same guard as calibrationFromRecord: a refused line changes nothing.
  if (!(clips.GetFloat(line, ClipCol::yx) >= 0.001f)) return 0;
  CameraProfile& p = s.profile;
  const int cx = clips.GetInt(line, ClipCol::cx);
  const int cy = clips.GetInt(line, ClipCol::cy);
  // A size the frame buffers cannot hold would end the program later on.
  if (cx >= 1 && cx <= kMaxFrameWidth && cy >= 1 && cy <= kMaxFrameHeight) {
    // Both dimensions are taken together or not at all; the rest of the profile still loads when
    // they are refused.
    s.cx = cx;
    s.cy = cy;
  }
  p.p_lng = clips.GetFloat(line, ClipCol::lng);
  p.p_lat = clips.GetFloat(line, ClipCol::lat);
  p.p_alt = clips.GetFloat(line, ClipCol::alt);
  p.p_tz = clips.GetInt(line, ClipCol::tz);
  for (const FloatField& f : kLensFields) p.*f.field = clips.GetFloat(line, f.column);
  s.bvf = clips.GetFloat(line, ClipCol::BVF);
  s.maxl = clips.GetInt(line, ClipCol::maxLev);
  s.maxm = clips.GetFloat(line, ClipCol::maxMag);
  s.minl = clips.GetInt(line, ClipCol::minLev);
  s.minm = clips.GetFloat(line, ClipCol::mimMag);
  s.p_head = clips.GetInt(line, ClipCol::head);
  s.p_inter = clips.GetInt(line, ClipCol::interlaced);
  s.p_bbf = clips.GetInt(line, ClipCol::bbf);
  s.p_tme = clips.GetFloat(line, ClipCol::tme);
  s.m_lx1 = clips.GetInt(line, ClipCol::Lmrgn);
  s.m_lx2 = clips.GetInt(line, ClipCol::Rmrgn);
  s.m_ly1 = clips.GetInt(line, ClipCol::Dmrgn);
  s.m_ly2 = clips.GetInt(line, ClipCol::Umrgn);
  for (const TextField& text : kTextFields) {
    // Each text column is copied into the profile's buffer, an absent text giving an empty one.
    copyText(text.field(s), sizeof p.p_lid, clips.GetText(line, text.column));
  }
  return 1;
}

int loadProfileFile(CalibrationLayerState& state, const std::string& path) {
  CKTABLE& clips = *state.clips;
  // A scratch line filled from the current profile, so that whatever the
  // file lacks keeps its current value.
  const int line = clips.AppendLine();
  clips.SetInt(line, ClipCol::oline, -1);
  profileToRecord(state.settings, clips, line);
  // Only a file that names its own stretch factor holds a profile.
  clips.SetFloat(line, ClipCol::yx, 0.0f);
  // Seeded with the current defaults, so a file lacking these columns reads them back unchanged.
  clips.SetFloat(line, ClipCol::fps, static_cast<float>(state.clipDefaults.fps));
  clips.SetInt(line, ClipCol::sipos, state.clipDefaults.textTop);
  clips.SetInt(line, ClipCol::sisize, state.clipDefaults.textRows);
  // A positive count means the record was read into the scratch line.
  const int count = ReadClipRecord(path, "korvane_record", clips, line);
  // held stays 0 when the read failed or the file left yx at the 0.0 set above; the settings are
  // then not touched.
  const int held = count > 0 ? profileFromRecord(state.settings, clips, line) : 0;
  if (count > 0) {
    // Profile files written by the program carry zeros here: only real
    // values replace the defaults.
    const float fps = clips.GetFloat(line, ClipCol::fps);
    // Example: 29.97 is taken, while 0 or 1000 keeps the current rate.
    if (fps > 0.0f && fps < 1000.0f) state.clipDefaults.fps = fps;
    const int top = clips.GetInt(line, ClipCol::sipos);
    const int rows = clips.GetInt(line, ClipCol::sisize);
    // Top row and row count are taken as a pair, and only when both are usable.
    if (rows > 0 && top >= 0) {
      state.clipDefaults.textTop = top;
      state.clipDefaults.textRows = rows;
    }
  }
  // Deleted before the table rebuild so the clip table is back to its size whatever the outcome.
  clips.DeleteLine(line);
  if (held) {
    // The distortion coefficients may have changed, so the radial table is rebuilt; a failed
    // rebuild ends the program.
    if (!buildRadialTable(state.settings.profile, state.settings.cx, &state.astro.lens.radial))
      FatalError("%s", kRadialTableTooSmall);
    // Runs on the settings just loaded, after the radial table is in place.
    deriveLine(state);
  }
  return held;
}

std::string proposeProfileName(const std::string& programDir, const std::string& currentName,
                               const char* lid, const char* sid) {
  const std::string dir = joinPath(programDir, kProfileDirName);
  const std::size_t n = currentName.size();
  // Example: no current name, lid "L1" and sid "S2" give p_L1_S2_.XML in the profile directory.
  if (currentName.empty()) {
    return joinPath(dir, "p_" + safeNamePart(lid) + "_" + safeNamePart(sid) + "_.XML");
  }
  if (currentName[0] == 'M' && n > 4 && currentName[n - 4] == '.') {
    // Example: "Mabc12.avi" (n = 10) keeps "abc1" and proposes p_abc1.XML; names of five or six
    // characters give p_.XML.
    const std::string rest = n > 6 ? currentName.substr(1, n - 6) : std::string();
    return joinPath(dir, "p_" + safeNamePart(rest.c_str()) + ".XML");
  }
  // Any other name is proposed again as it is, with '/' replaced.
  return joinPath(dir, safeNamePart(currentName.c_str()));
}

bool saveProfileFile(CalibrationLayerState& state) {
  const std::string dir = joinPath(state.programDir, kProfileDirName);
  std::error_code error;
  // The error_code overload reports a failure instead of throwing; the file chooser still opens.
  std::filesystem::create_directories(dir, error);
  FileChoice choice;
  choice.title = "Profile";
  choice.directory = dir;
  const std::string proposed =
      proposeProfileName(state.programDir, state.currentProfileName, state.settings.profile.p_lid,
                         state.settings.profile.p_sid);
  // Only the file name is proposed; the directory goes in choice.directory.
  choice.proposedName = std::filesystem::path(proposed).filename().string();
  choice.filter = "*.XML";
  const std::string path = uiHooks().chooseSaveFile(choice);
  // An empty path means the user cancelled the chooser.
  if (path.empty()) return false;
  // An error while checking counts as the file not existing, so no overwrite question is asked.
  if (std::filesystem::exists(path, error) &&
      uiHooks().ask("file already exists overwrite?", true) != Answer::Yes) {
    return false;
  }
  CKTABLE& clips = *state.clips;
  // Same scratch-line pattern as loadProfileFile, so the profile is written with the columns and
  // order used for clip records.
  const int line = clips.AppendLine();
  clips.SetInt(line, ClipCol::oline, -1);
  profileToRecord(state.settings, clips, line);
  const int written = SaveClipRecord(path, clips, line);
  clips.DeleteLine(line);
  // The saved name becomes the base for the next proposeProfileName call.
  state.currentProfileName = std::filesystem::path(path).filename().string();
  uiHooks().refreshPage(PageId::ProfileAnalyze);
  // True only when SaveClipRecord reports one record written.
  return written == 1;
}

}  // namespace kv2
