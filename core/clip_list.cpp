#include "core/clip_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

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

double clipMjd(CKTABLE& clips, int line) {
  return mjdFromCalendar(clips.GetInt(line, ClipCol::y), clips.GetInt(line, ClipCol::mo),
                         clips.GetInt(line, ClipCol::d), clips.GetInt(line, ClipCol::h),
                         clips.GetInt(line, ClipCol::m), clips.GetFloat(line, ClipCol::s));
}

}  // namespace

int ReadDirectories(AppState& state) {
  CKTABLE& clips = *state.clips;
  clips.Clear();
  // Every object row belongs to a clip line just cleared.
  state.objects->Clear();
  state.framePaths.clear();
  state.currentClip = -1;
  state.currentObject = -1;
  CKTABLE& dirs = *state.clipDirs;
  for (int line = 0; line < dirs.lineCount(); ++line) {
    if (!dirs.IsLinePresent(line) || dirs.GetInt(line, DirCol::use) != 1) continue;
    const std::string profile = dirs.GetTextOrEmpty(line, DirCol::profile);
    if (!profile.empty()) {
      loadProfileFile(state, joinPath(joinPath(state.programDir, kProfileDirName), profile));
      uiHooks().refreshPage(PageId::MaskEditor);
      state.currentProfileName = profile;
    }
    ScanClipDirectory(state, dirs.GetTextOrEmpty(line, DirCol::dir));
  }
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

int AddClipDirectory(AppState& state) {
  const std::string dir = uiHooks().chooseFolder("Clip Input Directory", std::string());
  if (dir.empty()) return -1;
  CKTABLE& dirs = *state.clipDirs;
  const int line = dirs.AppendLine();
  dirs.SetInt(line, DirCol::use, 1);
  dirs.SetText(line, DirCol::dir, dir.c_str());
  std::error_code ignored;
  std::filesystem::create_directories(joinPath(state.programDir, kProfileDirName), ignored);
  uiHooks().refreshPage(PageId::Main);
  return line;
}

void setAllDirectoriesUse(CKTABLE& dirs, int use) {
  for (int line = 0; line < dirs.lineCount(); ++line) {
    if (dirs.IsLinePresent(line)) dirs.SetInt(line, DirCol::use, use);
  }
}

void setLatestStartDate(Settings& s, std::time_t now) {
  std::time_t t =
      now + static_cast<std::time_t>(s.H) * 3600 - static_cast<std::time_t>(s.days) * 86400;
  std::tm local{};
  localtime_r(&t, &local);
  s.Y = local.tm_year + 1900;
  s.M = local.tm_mon + 1;
  s.D = local.tm_mday;
}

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
  std::stable_sort(lines.begin(), lines.end(), [&](int a, int b) {
    return std::string(clips.GetTextOrEmpty(a, ClipCol::clip_name)) <
           clips.GetTextOrEmpty(b, ClipCol::clip_name);
  });
  std::vector<std::string> groups;
  std::vector<int> group;
  auto groupText = [&](const char* lineEnd) {
    std::string text;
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
    if (i > 0 && std::abs(t - previous) < 1.0 / 86400.0) {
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
  for (const std::string& text : groups) ShowMessage("%s", text.c_str());
  return static_cast<int>(groups.size());
}

}  // namespace kv2
