/*
 * Builds and edits the clip list from the directory table. The directory commands change only the
 * use flags, paths and profile names of its lines. ReadDirectories rebuilds the clip and object
 * tables from the used lines in table order, loading each line's profile before scanning its
 * directory so that the clips scanned there record that profile name. It then selects the first
 * present clip. The date helpers serve the start-date controls, and sameTimeGroups sorts clips by
 * name and chains those whose capture times lie within a second of the one before.
 */
#include "core/clip_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "astro/calibration/profile_calibration.h"
#include "astro/calibration/profile_file.h"
#include "astro/time_scales.h"
#include "core/app_state.h"
#include "core/clip_scan.h"
#include "core/clip_select.h"
#include "core/storage/cell_table.h"
#include "core/storage/messages.h"
#include "core/storage/path_join.h"
#include "core/storage/table_schemas.h"
#include "platform/ui_hooks.h"

namespace kv2 {

namespace {

// The capture time as an MJD from the clip line's calendar columns; seconds come from a float
// column, so fractions of a second count.
double clipMjd(CKTABLE& clips, int line) {
  return mjdFromCalendar(clips.GetInt(line, ClipCol::y), clips.GetInt(line, ClipCol::mo),
                         clips.GetInt(line, ClipCol::d), clips.GetInt(line, ClipCol::h),
                         clips.GetInt(line, ClipCol::m), clips.GetFloat(line, ClipCol::s));
}

// The range test comes before IsLinePresent, so a line of -1 (nothing selected) or past the end is
// rejected without asking the table.
bool isPresentLine(CKTABLE& dirs, int line) {
  return line >= 0 && line < dirs.lineCount() && dirs.IsLinePresent(line);
}

// A text longer than a cell takes is cut, not fatal.
std::string cutToCell(const std::string& text) { return text.substr(0, kMaxTextLength); }

}  // namespace

int ReadDirectories(AppState& state) {
  CKTABLE& clips = *state.clips;
  clips.Clear();
  // Every object row belongs to a clip line just cleared.
  state.objects->Clear();
  // The frame paths, the skipped-video reports and the current clip and object all describe the
  // old list, so they are reset; SelectClip at the end sets the current clip again.
  state.framePaths.clear();
  state.skippedVideos.clear();
  state.currentClip = -1;
  state.currentObject = -1;
  CKTABLE& dirs = *state.clipDirs;
  // The list is rebuilt per directory, and resize fills only the entries for lines that
  // directory's scan appended. Example: directory A adds 3 clips, giving entries 0 to 2 with A's
  // start; directory B adds 2, and entries 3 and 4 take the start from B's settings.
  state.calibration.clipStarts.clear();
  for (int line = 0; line < dirs.lineCount(); ++line) {
    // A line is scanned only when it is present and its use equals exactly 1.
    if (!dirs.IsLinePresent(line) || dirs.GetInt(line, DirCol::use) != 1) continue;
    const std::string profile = dirs.GetTextOrEmpty(line, DirCol::profile);
    // An empty profile cell keeps the profile already in force, which may be one loaded for an
    // earlier directory line.
    if (!profile.empty()) {
      loadProfileFile(state, joinPath(joinPath(state.programDir, kProfileDirName), profile));
      uiHooks().refreshPage(PageId::MaskEditor);
      state.currentProfileName = profile;
    }
    // An empty or unreadable directory is reported by the scan, which returns -1; the result is
    // ignored here so the remaining directories are still read.
    ScanClipDirectory(state, dirs.GetTextOrEmpty(line, DirCol::dir));
    // Where a batch calibration starts this directory's clips, whatever
    // profile their records hold.
    state.calibration.clipStarts.resize(clips.lineCount(), calibrationStartOf(state.settings));
  }
  // Lines that are not present are skipped; with no clips, first stays -1 and no clip is selected.
  int count = 0;
  int first = -1;
  for (int line = 0; line < clips.lineCount(); ++line) {
    if (!clips.IsLinePresent(line)) continue;
    if (first < 0) first = line;
    ++count;
  }
  uiHooks().refreshPage(PageId::Main);
  SelectClip(state, first, true);
  return count;
}

int appendClipDirectory(CKTABLE& dirs, const std::string& dir) {
  const int line = dirs.AppendLine();
  dirs.SetUnsigned(line, DirCol::use, 1);
  dirs.SetText(line, DirCol::dir, cutToCell(dir).c_str());
  return line;
}

int AddClipDirectory(AppState& state) {
  if (!state.clipDirs) return -1;
  // An empty result means the dialog was cancelled; the dialog starts from no particular folder.
  const std::string dir = uiHooks().chooseFolder("Clip Input Directory", std::string());
  if (dir.empty()) return -1;
  const int line = appendClipDirectory(*state.clipDirs, dir);
  // Profiles chosen for directories live in PROF of the program directory.
  std::error_code ignored;
  if (!state.programDir.empty())
    std::filesystem::create_directories(joinPath(state.programDir, kProfileDirName), ignored);
  return line;
}

void setAllDirectoriesUse(CKTABLE& dirs, uint32_t use) {
  for (int line = 0; line < dirs.lineCount(); ++line) {
    if (dirs.IsLinePresent(line)) dirs.SetUnsigned(line, DirCol::use, use);
  }
}

int toggleDirectoryUse(CKTABLE& dirs, int line) {
  if (!isPresentLine(dirs, line)) return 0;
  // Any nonzero use counts as on and becomes 0; 0 becomes 1.
  dirs.SetUnsigned(line, DirCol::use, dirs.GetUnsigned(line, DirCol::use) ? 0 : 1);
  return 1;
}

int useOnlyDirectory(CKTABLE& dirs, int line) {
  if (!isPresentLine(dirs, line)) return 0;
  for (int each = 0; each < dirs.lineCount(); ++each) {
    // The comparison converts to 1 for the chosen line and 0 for every other present line.
    if (dirs.IsLinePresent(each)) dirs.SetUnsigned(each, DirCol::use, each == line);
  }
  return 1;
}

int deleteClipDirectory(CKTABLE& dirs, int line) {
  if (!isPresentLine(dirs, line)) return 0;
  dirs.DeleteLine(line);
  return 1;
}

int chooseClipDirectory(AppState& state, int line) {
  if (!state.clipDirs || !isPresentLine(*state.clipDirs, line)) return 0;
  CKTABLE& dirs = *state.clipDirs;
  const std::string path =
      uiHooks().chooseFolder("Clip Input Directory", dirs.GetTextOrEmpty(line, DirCol::dir));
  if (path.empty()) return 0;
  dirs.SetText(line, DirCol::dir, cutToCell(path).c_str());
  return 1;
}

int chooseDirectoryProfile(AppState& state, int line) {
  if (!state.clipDirs || !isPresentLine(*state.clipDirs, line)) return 0;
  FileChoice choice;
  choice.title = "Default Profile file";
  choice.directory = state.programDir + "/" + kProfileDirName;
  choice.filter = "*.XML";
  const std::string path = uiHooks().chooseOpenFile(choice);
  if (path.empty()) return 0;
  // Only the file name is kept, because ReadDirectories always looks the profile up in PROF,
  // whatever folder it was picked from.
  const std::string name = std::filesystem::path(path).filename().string();
  state.clipDirs->SetText(line, DirCol::profile, cutToCell(name).c_str());
  return 1;
}

// Example: with H = 20, days = 2 and a local time of 10:00 on the 15th, t is 28 hours earlier,
// 06:00 on the 14th, so the date becomes the 14th. Only Y, M and D change.
void setLatestStartDate(Settings& s, std::time_t now) {
  std::time_t t =
      now + static_cast<std::time_t>(s.H) * 3600 - static_cast<std::time_t>(s.days) * 86400;
  std::tm local{};
  localtime_r(&t, &local);
  s.Y = local.tm_year + 1900;
  s.M = local.tm_mon + 1;
  s.D = local.tm_mday;
}

// A month outside 1 to 12 is left alone. Examples: 31 April becomes 1 May when stepped up and 30
// April when stepped down; 32 December stepped up becomes 1 January of the next year.
void normaliseSpunDate(int* year, int* month, int* day, bool steppedUp) {
  if (*month < 1 || *month > 12) return;
  const int length = daysInMonth(*year, *month);
  if (*day <= length) return;
  if (steppedUp) {
    *day = 1;
    if (++*month > 12) {
      *month = 1;
      ++*year;
    }
  } else {
    *day = length;
  }
}

std::vector<std::string> sameTimeGroups(CKTABLE& clips) {
  std::vector<int> lines;
  for (int line = 0; line < clips.lineCount(); ++line) {
    if (clips.IsLinePresent(line)) lines.push_back(line);
  }
  // The stable sort keeps table order for clips with equal names.
  std::stable_sort(lines.begin(), lines.end(), [&](int a, int b) {
    return std::string(clips.GetTextOrEmpty(a, ClipCol::clip_name)) <
           clips.GetTextOrEmpty(b, ClipCol::clip_name);
  });
  std::vector<std::string> groups;
  std::vector<int> group;
  auto groupText = [&](const char* lineEnd) {
    std::string text;
    // snprintf cuts a row that would exceed the buffer instead of overrunning it.
    char row[1200];
    for (std::size_t i = 0; i < group.size(); ++i) {
      std::snprintf(row, sizeof row, "%dlines =time @ %s%s", static_cast<int>(i + 1),
                    clips.GetTextOrEmpty(group[i], ClipCol::clip_name), lineEnd);
      text += row;
    }
    return text;
  };
  double previous = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double t = clipMjd(clips, lines[i]);
    // Each clip is compared with the one before it, so a chain of clips each 0.8 s apart forms one
    // group, even though it can span more than a second.
    if (i > 0 && std::abs(t - previous) < 1.0 / 86400.0) {
      // The first match pulls in the previous clip as well, so any open group has at least two
      // members.
      if (group.empty()) group.push_back(lines[i - 1]);
      group.push_back(lines[i]);
    } else {
      if (group.size() >= 2) groups.push_back(groupText("\r\n"));
      group.clear();
    }
    previous = t;
  }
  if (group.size() >= 2) groups.push_back(groupText("\n"));
  return groups;
}

int SameTimeCheck(AppState& state) {
  const std::vector<std::string> groups = sameTimeGroups(*state.clips);
  // The text is passed as an argument to "%s", so a clip name containing % is not read as a
  // format.
  for (const std::string& text : groups) ShowMessage("%s", text.c_str());
  return static_cast<int>(groups.size());
}

}  // namespace kv2
