// kv2cli list DIR...: scans clip directories as "read dir" does and prints
// the clip table, so that one sees at once what a night holds.
#include <cstdio>
#include <ctime>
#include <string>

#include "app/cli/clip_directories.h"
#include "app/cli/command.h"
#include "app/cli/json_text.h"
#include "core/app_state.h"
#include "core/clip_list.h"
#include "core/storage/cell_table.h"
#include "core/storage/cell_table_scan.h"
#include "core/storage/clip_files.h"
#include "core/storage/table_schemas.h"

namespace kv2::cli {
namespace {

// Builds the capture time from six separate columns. Seconds use %05.2f, so 7.5 s prints as
// "07.50", and a clip at 2024-08-12 23:15:07.5 becomes "2024-08-12 23:15:07.50".
std::string clipTimeText(CKTABLE& clips, int line) {
  char text[64];
  // snprintf truncates rather than overflows if large column values would exceed the 64 bytes.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%05.2f",
                clips.GetInt(line, ClipCol::y), clips.GetInt(line, ClipCol::mo),
                clips.GetInt(line, ClipCol::d), clips.GetInt(line, ClipCol::h),
                clips.GetInt(line, ClipCol::m),
                static_cast<double>(clips.GetFloat(line, ClipCol::s)));
  return text;
}

// "--from YYYY-MM-DD[-HH]" sets the start of the date window.
bool parseFrom(const std::string& text, Settings& s) {
  // The hour starts from the current setting, so a date without an hour keeps whatever hour the
  // defaults gave.
  int y = 0, mo = 0, d = 0, h = s.H, used = 0;
  // %n stores how many characters the date used; for "2024-08-12" that is 10, which is where the
  // optional hour part must start.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3) return false;
  // After the date, exactly one '-', 'T' or space must come, then one or two digits in 0..23. So
  // "2024-08-12-21" sets hour 21, while "2024-08-12x" or "2024-08-12-24" fails.
  if (text[used] != '\0' &&
      (std::sscanf(text.c_str() + used, "%*1[-T ]%2d", &h) != 1 || h < 0 || h > 23)) {
    return false;
  }
  // The day is only checked against 1..31, whatever the month.
  if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
  // The settings are written only after every check has passed, so a refused --from leaves them
  // untouched.
  s.Y = y;
  s.M = mo;
  s.D = d;
  s.H = h;
  return true;
}

// A clip with a video but without the capture program's record.
bool withoutRecord(CKTABLE& clips, int line) {
  // Both conditions are bits of the MT column: a clip counts as without a record when it has the
  // video bit but not the capture-record bit.
  const uint32_t flags = clips.GetUnsigned(line, ClipCol::MT);
  return (flags & kFlagVideos) && !(flags & kFlagCaptureRecord);
}

void printTable(CKTABLE& clips, bool json) {
  // The scoped object stays alive across every printf of the table, not just one line.
  ScopedClassicNumbers classic;
  int count = 0;
  if (json) std::printf("[");
  for (int line = 0; line < clips.lineCount(); ++line) {
    if (!clips.IsLinePresent(line)) continue;
    const char* name = clips.GetTextOrEmpty(line, ClipCol::clip_name);
    const char* media = clips.GetTextOrEmpty(line, ClipCol::media);
    const char* cls = clips.GetTextOrEmpty(line, ClipCol::class_);
    const double mb = clips.GetFloat(line, ClipCol::MB);
    const int objects = clips.GetInt(line, ClipCol::o);
    const double mag = clips.GetFloat(line, ClipCol::mag);
    if (json) {
      // Objects after the first are preceded by a comma; each starts on a new line. Text fields go
      // through jsonString. capture_record is the negation of withoutRecord, so a clip without any
      // video also reports true.
      std::printf(
          "%s\n  {\"name\": %s, \"directory\": %s, \"media\": %s, \"time\": %s, "
          "\"MB\": %.3f, \"objects\": %d, \"class\": %s, \"mag\": %.2f, \"MT\": %u, "
          "\"capture_record\": %s}",
          count ? "," : "", jsonString(name).c_str(),
          jsonString(clips.GetTextOrEmpty(line, ClipCol::directory)).c_str(),
          jsonString(media).c_str(), jsonString(clipTimeText(clips, line).c_str()).c_str(), mb,
          objects, jsonString(cls).c_str(), mag, clips.GetUnsigned(line, ClipCol::MT),
          withoutRecord(clips, line) ? "false" : "true");
    } else {
      // The header is printed just before the first present clip. An empty table prints no header,
      // only "0 clips".
      if (count == 0) {
        std::printf("%-24s %-8s  %-22s %8s %4s %-8s %6s\n", "name", "media", "time", "MB", "obj",
                    "class", "mag");
      }
      // The refused-value note takes precedence: a passed-over clip never shows the no-record
      // note, even if it also lacks a record.
      const bool passedOver = clips.GetUnsigned(line, ClipCol::MT) & kFlagRefusedValue;
      std::printf("%-24s %-8s  %-22s %8.2f %4d %-8s %6.2f%s\n", name, media,
                  clipTimeText(clips, line).c_str(), mb, objects, cls, mag,
                  passedOver                   ? "  a record value refused: passed over"
                  : withoutRecord(clips, line) ? "  no capture record: size, rate, length of video"
                                               : "");
    }
    ++count;
  }
  if (json) {
    // The newline before the closing bracket appears only when something was printed, so an empty
    // table gives "[]".
    std::printf("%s]\n", count ? "\n" : "");
  } else {
    std::printf("%d clips\n", count);
  }
  std::fflush(stdout);
}

int runList(const Args& args) {
  // Without a directory the command fails with status 2 before any state is touched.
  if (args.positional().empty()) {
    std::fprintf(stderr,
                 "kv2cli list: give at least one clip directory (see kv2cli list --help)\n");
    return 2;
  }
  AppState& state = appState();
  // Every run starts from default settings with empty directory arguments. dirrange 0 turns the
  // date window off unless --from or --days switches it on below.
  setSettingsDefaults(state.settings, std::string(), std::string());
  state.settings.dirrange = 0;
  if (args.has("from")) {
    if (!parseFrom(args.value("from"), state.settings)) {
      std::fprintf(stderr, "kv2cli list: --from wants YYYY-MM-DD or YYYY-MM-DD-HH\n");
      return 2;
    }
    state.settings.dirrange = 1;
  }
  if (args.has("days")) {
    // The default of 1 is passed to intValue as well. A negative number is refused, but 0 is
    // accepted.
    int days = 1;
    std::string error;
    if (!args.intValue("days", 1, days, error) || days < 0) {
      std::fprintf(stderr, "kv2cli list: --days wants a number of days\n");
      return 2;
    }
    state.settings.days = days;
    // --days without --from sets the start from the current time through setLatestStartDate, so
    // the window counts back from now. With --from, the parsed date stays the start.
    if (!args.has("from")) {
      setLatestStartDate(state.settings, std::time(nullptr));
    }
    state.settings.dirrange = 1;
  }
  // Scanning fills state.clips, which printTable reads afterwards; the skipped-video report goes
  // to stderr before the table.
  readClipDirectories(state, args.positional());
  reportSkippedVideos(state);
  printTable(*state.clips, args.has("json"));
  // Called after printing because the printed text pointers come from the tables that the reset
  // frees.
  resetAppState();  // frees the tables and the string pool
  return 0;
}

// Declares "list" with three options: json takes no value, from takes a date and days takes a
// whole number.
const CommandRegistration kRegistration{Command{
    "list",
    "scan clip directories and print the clip table",
    "usage: kv2cli list [--json] [--from DATE] [--days N] DIR...\n\n"
    "Scans each DIR and its subdirectories (except Trash) as \"read dir\" does and\n"
    "prints one line per clip: base name, media text, capture time, size in MB,\n"
    "objects found by the analysis, class and magnitude of the main object. A clip\n"
    "without its capture record says so; its size, scan (interlaced only when the\n"
    "stream declares a field order), rate and length come from the video. Video\n"
    "files whose names are no clip names (M<yyyymmdd>_<hhmmss>) are counted on\n"
    "stderr, one line per directory (docs/clips.md). A record value that\n"
    "is not a finite number, or a clock time out of range, is named on stderr; the\n"
    "clip is listed with the time it had before that record, marked \"passed over\"\n"
    "(MT bit 0x100000 in JSON): analyze and timeadjust leave it alone.\n\n"
    "Media text: A/W/V video (.avi/.wmv/.mp4 .mkv .mov .flv .mpg .ts); B, J, b, j, C\n"
    "still image (P/S BMP, P/S JPG, other BMP, other JPG, C.BMP); M capture mask;\n"
    "N mask layer; x capture record; X analysis record; t T.jpg; * other files.\n\n"
    "With --from (and --days, default 1) only dated clips inside the window are\n"
    "listed; --days alone counts back from now.\n\n"
    "example: kv2cli list --json /data/clips/2024-08-12",
    {{"json", false, "print a JSON array instead of the table", ""},
     {"from", true, "start of the date window, YYYY-MM-DD[-HH] (hour 12 when not given)", "DATE"},
     {"days", true, "length of the date window in days", "N", ValueKind::WholeNumber}},
    runList}};

}  // namespace

}  // namespace kv2::cli
