/*
 * Provides helpers shared by the exports. It joins output paths and cleans file-name parts, runs
 * the save dialog with its overwrite question, and quotes CSV fields. It also turns clock times
 * into calendar fields across day boundaries, which the ECSV writer uses for both its file names
 * and its header times.
 */
#include "reports/export_common.h"

#include <cmath>
#include <filesystem>

#include "astro/time_scales.h"
#include "platform/ui_hooks.h"

namespace kv2 {

std::string joinOutputPath(const std::string& dir, const std::string& name) {
  // An empty directory leaves the bare name, which is then relative to the working directory.
  if (dir.empty()) return name;
  if (dir.back() == '/' || dir.back() == '\\') return dir + name;
  return dir + "/" + name;
}

std::string fileNamePart(const char* text) {
  std::string part = text ? text : "";
  // For example, "a/b\c" becomes "a_b_c".
  for (char& c : part)
    if (c == '/' || c == '\\') c = '_';
  return part;
}

std::string chooseExportPath(const std::string& title, const std::string& filter,
                             const std::string& proposedPath) {
  const std::filesystem::path proposed(proposedPath);
  FileChoice choice;
  choice.title = title;
  choice.filter = filter;
  // The dialog opens in the proposed path's directory with its file name already filled in.
  choice.directory = proposed.parent_path().string();
  choice.proposedName = proposed.filename().string();
  const std::string chosen = uiHooks().chooseSaveFile(choice);
  if (chosen.empty()) return {};
  std::error_code error;
  // If the existence check itself fails, the file counts as absent and no question is asked.
  if (std::filesystem::exists(chosen, error) &&
      uiHooks().ask("file already exists overwrite?", false) != Answer::Yes) {
    return {};
  }
  return chosen;
}

CivilTime shiftedTime(int year, int month, int day, int hour, int minute, double second,
                      double shiftSeconds, int decimals) {
  // Whole days and the seconds of the day apart, so the fraction of the
  // second survives the carry exactly.
  double days = std::floor(mjdFromCalendar(year, month, day, 0, 0, 0.0f) + 0.5);
  // The time of day and the shift are summed into one count of seconds, which may fall below 0 or
  // go beyond 86400.
  double seconds = hour * 3600.0 + minute * 60.0 + second + shiftSeconds;
  // A sum that is not finite falls back to midnight of the given day.
  if (!std::isfinite(seconds)) seconds = 0;
  const double unit = std::pow(10.0, -decimals);
  // Rounding comes before the carry so the carry sees it. 86399.9996 s with 3 decimals rounds to
  // 86400.000, dayShift becomes 1, and the result is 00:00:00.000 of the next day. A sum of -10 s
  // gives dayShift -1 and 86390 s, which is 23:59:50 of the day before.
  seconds = std::round(seconds / unit) * unit;
  const double dayShift = std::floor(seconds / 86400.0);
  days += dayShift;
  seconds -= dayShift * 86400.0;
  CivilTime t;
  calendarFromMjd(days, &t.year, &t.month, &t.day);
  // Split in whole units of the rounding so no fraction leaks into the minute.
  const long long ticks = std::llround(seconds / unit);
  const long long perMinute = std::llround(60.0 / unit);
  const long long minutes = ticks / perMinute;
  t.hour = static_cast<int>(minutes / 60);
  t.minute = static_cast<int>(minutes % 60);
  t.second = static_cast<double>(ticks % perMinute) * unit;
  return t;
}

double captureMjd(int year, int month, int day, int hour, int minute, double second) {
  return mjdFromCalendar(year, month, day, 0, 0, 0.0f) +
         (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

std::string csvField(const char* text, const char* lead) {
  const std::string value = text ? text : "";
  // A text with no comma, quote or line break keeps the lead: "Cam" with lead " " gives " Cam". In
  // contrast, a,"b" gives "a,""b""" with no lead.
  if (value.find_first_of(",\"\r\n") == std::string::npos) return lead + value;
  std::string quoted = "\"";
  for (char c : value) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace kv2
