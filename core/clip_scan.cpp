#include "core/clip_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "astro/calibration/profile_file.h"
#include "astro/time_scales.h"
#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/clip_files.h"
#include "core/storage/frame_image.h"
#include "core/storage/messages.h"
#include "core/storage/path_join.h"
#include "core/storage/table_schemas.h"
#include "core/storage/xml_record.h"
#include "video/clip_decoder.h"

namespace fs = std::filesystem;

namespace kv2 {

namespace {

constexpr double kBytesPerMegabyte = 1048576.0;
constexpr int64_t kUnknownClipLength = 999999;  // the capture program's "length not recorded"

struct Entry {
  std::string name;
  bool directory = false;
  std::uintmax_t size = 0;
};

// A temporary file of the whole-file writer ("<name>.tmp<pid>_<n>") that no
// write can still be using: a day old. A killed writer leaves it behind.
bool staleWriterTemp(const fs::directory_entry& e, const std::string& name) {
  const size_t at = name.rfind(".tmp");
  if (at == std::string::npos || at == 0) return false;
  const std::string tail = name.substr(at + 4);
  const size_t bar = tail.find('_');
  if (bar == 0 || bar == std::string::npos || bar + 1 == tail.size() ||
      tail.find_first_not_of("0123456789_") != std::string::npos ||
      tail.find('_', bar + 1) != std::string::npos)
    return false;
  std::error_code error;
  const auto written = e.last_write_time(error);
  return !error && fs::file_time_type::clock::now() - written > std::chrono::hours(24);
}

// The entries of a directory in name order, so that every scan lists the
// clips the same way. Stale temporary files of killed writers are removed.
bool listDirectory(const std::string& dir, std::vector<Entry>* entries) {
  std::error_code error;
  fs::directory_iterator it(dir, error);
  if (error) return false;
  for (const fs::directory_entry& e : it) {
    Entry entry;
    entry.name = e.path().filename().string();
    std::error_code ignored;
    entry.directory = e.is_directory(ignored);
    if (!entry.directory) {
      if (!e.is_regular_file(ignored)) continue;
      if (staleWriterTemp(e, entry.name)) {
        fs::remove(e.path(), ignored);
        continue;
      }
      entry.size = e.file_size(ignored);
      if (ignored) entry.size = 0;
    }
    entries->push_back(std::move(entry));
  }
  std::sort(entries->begin(), entries->end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}

// A new clip line with the profile in force and the clip defaults.
int newClipLine(AppState& state, const std::string& dir, const std::string& base) {
  CKTABLE& clips = *state.clips;
  const int line = clips.AppendLine();
  clips.SetInt(line, ClipCol::oline, -1);
  clips.SetText(line, ClipCol::clip_name, base.c_str());
  clips.SetText(line, ClipCol::directory, dir.c_str());
  int y = 0, mo = 0, d = 0, h = 0, m = 0, s = 0;
  if (clipNameTime(base, &y, &mo, &d, &h, &m, &s)) {
    clips.SetInt(line, ClipCol::y, y);
    clips.SetInt(line, ClipCol::mo, mo);
    clips.SetInt(line, ClipCol::d, d);
    clips.SetInt(line, ClipCol::h, h);
    clips.SetInt(line, ClipCol::m, m);
    clips.SetFloat(line, ClipCol::s, static_cast<float>(s));
  }
  profileToRecord(state.settings, clips, line);
  clips.SetFloat(line, ClipCol::errm, -1.0f);
  clips.SetFloat(line, ClipCol::fps, static_cast<float>(state.clipDefaults.fps));
  clips.SetInt(line, ClipCol::sipos, state.clipDefaults.textTop);
  clips.SetInt(line, ClipCol::sisize, state.clipDefaults.textRows);
  clips.SetText(line, ClipCol::profile, state.currentProfileName.c_str());
  clips.SetText(line, ClipCol::media, kBlankMedia);
  return line;
}

// The clock time a record gives a clip, with the range each column must lie
// in: a calendar date and time of day (a leap second may reach 60.x) and the
// clock's offset from UTC as the profile page's tz editor takes it.
struct ClockColumn {
  int column;
  double min, max;
};
constexpr ClockColumn kClockColumns[] = {
    {ClipCol::y, 1, 9999}, {ClipCol::mo, 1, 12}, {ClipCol::d, 1, 31},          {ClipCol::h, 0, 23},
    {ClipCol::m, 0, 59},   {ClipCol::s, 0, 61},  {ClipCol::tz, -86400, 86400},
};
using ClockValues = std::array<double, std::size(kClockColumns)>;

bool floatColumn(CKTABLE& clips, int column) {
  return clips.schema().columns[column].type == kCellFloat;
}

ClockValues clockOf(CKTABLE& clips, int line) {
  ClockValues values{};
  for (std::size_t i = 0; i < std::size(kClockColumns); ++i) {
    const int column = kClockColumns[i].column;
    values[i] = floatColumn(clips, column) ? static_cast<double>(clips.GetFloat(line, column))
                                           : static_cast<double>(clips.GetInt(line, column));
  }
  return values;
}

void setClock(CKTABLE& clips, int line, const ClockValues& values) {
  for (std::size_t i = 0; i < std::size(kClockColumns); ++i) {
    const int column = kClockColumns[i].column;
    if (floatColumn(clips, column))
      clips.SetFloat(line, column, static_cast<float>(values[i]));
    else
      clips.SetInt(line, column, static_cast<int>(values[i]));
  }
}

// Adds the clock columns a record set outside their ranges to refused.
void checkClock(CKTABLE& clips, int line, const ClockValues& before,
                std::vector<RefusedValue>* refused) {
  const ClockValues after = clockOf(clips, line);
  for (std::size_t i = 0; i < std::size(kClockColumns); ++i) {
    const ClockColumn& c = kClockColumns[i];
    if (after[i] == before[i] || (after[i] >= c.min && after[i] <= c.max)) continue;
    char value[32], why[64];
    std::snprintf(value, sizeof value, floatColumn(clips, c.column) ? "%.9g" : "%.0f", after[i]);
    std::snprintf(why, sizeof why, "lies outside %g to %g", c.min, c.max);
    refused->push_back({clips.schema().columns[c.column].name, value, why});
  }
}

// Reads the capture record into a clip line. The record's attributes are
// the capture program's; whatever names the scan's own columns (name,
// directory, media, flags, size, chain) is not taken, so a record cannot
// split a clip or point it elsewhere.
void readCaptureRecord(CKTABLE& clips, int line, const std::string& path,
                       std::vector<RefusedValue>* refused) {
  const std::string name = clips.GetTextOrEmpty(line, ClipCol::clip_name);
  const std::string dir = clips.GetTextOrEmpty(line, ClipCol::directory);
  const std::string media = clips.GetTextOrEmpty(line, ClipCol::media);
  const uint32_t mt = clips.GetUnsigned(line, ClipCol::MT);
  const float mb = clips.GetFloat(line, ClipCol::MB);
  const int oline = clips.GetInt(line, ClipCol::oline);
  // A capture program that leaves the station and camera names empty does
  // not erase those the program's settings give.
  constexpr int kNames[] = {ClipCol::lid, ClipCol::sid, ClipCol::observer, ClipCol::cam,
                            ClipCol::lens};
  std::string names[std::size(kNames)];
  for (std::size_t i = 0; i < std::size(kNames); ++i)
    names[i] = clips.GetTextOrEmpty(line, kNames[i]);
  clips.SetInt(line, ClipCol::drop, -1);
  ReadClipRecord(path, "halcyra_record", clips, line, refused);
  for (std::size_t i = 0; i < std::size(kNames); ++i)
    if (*clips.GetTextOrEmpty(line, kNames[i]) == '\0' && !names[i].empty())
      clips.SetText(line, kNames[i], names[i].c_str());
  clips.SetText(line, ClipCol::clip_name, name.c_str());
  clips.SetText(line, ClipCol::directory, dir.c_str());
  clips.SetText(line, ClipCol::media, media.c_str());
  clips.SetUnsigned(line, ClipCol::MT, mt);
  clips.SetFloat(line, ClipCol::MB, mb);
  clips.SetInt(line, ClipCol::oline, oline);
}

// The field order flag (clip column bbf) of an interlaced stream: 0 when
// the field on buffer rows 1, 3, 5 ... comes first. Frames are held
// bottom-up, so with an even height those rows are the top field of the
// picture, with an odd one the bottom field.
int fieldOrderFlag(FieldOrder order, int height) {
  const bool topFirst = order == FieldOrder::TopFirst;
  return (height % 2 == 0) == topFirst ? 0 : 1;
}

// Frame size, scan, rate and length of a clip that has no record, from its
// video: the stream says whether it is interlaced and in which field order
// (one that says nothing is progressive). A video that does not open leaves
// the defaults; its analysis says so.
void takeTimingFromVideo(CKTABLE& clips, int line, const std::string& videoPath) {
  ClipDecoder decoder;
  if (decoder.open(videoPath) != ClipDecoder::OpenResult::Opened) return;
  const ClipInfo& info = decoder.info();
  if (info.width >= 1 && info.width <= kMaxFrameWidth && info.height >= 1 &&
      info.height <= kMaxFrameHeight) {
    clips.SetInt(line, ClipCol::cx, info.width);
    clips.SetInt(line, ClipCol::cy, info.height);
  }
  const bool interlaced = info.fieldOrder != FieldOrder::Progressive;
  clips.SetInt(line, ClipCol::interlaced, interlaced ? 1 : 0);
  if (interlaced) clips.SetInt(line, ClipCol::bbf, fieldOrderFlag(info.fieldOrder, info.height));
  if (info.avgTimePerFrame > 0)
    clips.SetFloat(line, ClipCol::fps, static_cast<float>(1e7 / info.avgTimePerFrame));
  if (info.frameCount > 0 && info.frameCount < kUnknownClipLength)
    clips.SetInt(line, ClipCol::frames, static_cast<int>(info.frameCount));
}

// The directories one scan has entered, by device and inode: a link back up
// the tree (sub -> .) or two links to one directory list its clips once.
using VisitedDirectories = std::set<std::pair<dev_t, ino_t>>;

void scanTree(AppState& state, const std::string& dir, const DateWindow& window,
              VisitedDirectories& visited) {
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0 || !visited.insert({info.st_dev, info.st_ino}).second) return;
  std::vector<Entry> entries;
  if (!listDirectory(dir, &entries)) return;
  CKTABLE& clips = *state.clips;
  const int firstLine = clips.lineCount();  // clips of this directory start here
  const int range = state.settings.dirrange;
  SkippedVideos skipped;
  std::vector<std::string> videoPaths;  // per line from firstLine: the video found
  // Per line from firstLine: the values its records held that were refused,
  // said once the directory is read and it is known which record won.
  std::vector<std::vector<std::string>> refusals;
  for (const Entry& entry : entries) {
    if (entry.name.empty() || entry.name[0] == '.') continue;
    if (entry.directory) {
      if (entry.name != "Trash") scanTree(state, joinPath(dir, entry.name), window, visited);
      continue;
    }
    ClipFile file;
    const bool clipFile = classifyClipFile(entry.name, &file);
    int y, mo, d, h, m, s;
    bool taken = clipFile;
    if (clipFile && clipNameTime(entry.name, &y, &mo, &d, &h, &m, &s)) {
      if (range != 0) {
        const double t = mjdFromCalendar(y, mo, d, h, m, static_cast<float>(s));
        if (t < window.start || t > window.end) continue;
      }
    } else if (!clipFile || file.kind == ClipFileKind::Other || range != 0) {
      taken = false;
    }
    if (!taken) {
      // A video the scan does not take for its name is counted, so that a
      // front end can say why it is missing.
      if (isVideoFileName(entry.name) && skipped.count++ == 0) skipped.example = entry.name;
      continue;
    }

    int line = -1;
    for (int l = firstLine; l < clips.lineCount(); ++l) {
      if (clips.IsLinePresent(l) && file.baseName == clips.GetTextOrEmpty(l, ClipCol::clip_name)) {
        line = l;
        break;
      }
    }
    if (line < 0) line = newClipLine(state, dir, file.baseName);
    const std::size_t slot = static_cast<std::size_t>(line - firstLine);
    if (videoPaths.size() <= slot) videoPaths.resize(slot + 1);
    if (refusals.size() <= slot) refusals.resize(slot + 1);
    // The video the clip plays: an AVI before a WMV before any other.
    if ((file.kind == ClipFileKind::Avi ||
         (file.kind == ClipFileKind::Wmv && !(clips.GetUnsigned(line, ClipCol::MT) & kFlagAvi)) ||
         (file.kind == ClipFileKind::OtherVideo && videoPaths[slot].empty())))
      videoPaths[slot] = joinPath(dir, entry.name);

    char media[9];
    std::snprintf(media, sizeof media, "%-8.8s", clips.GetTextOrEmpty(line, ClipCol::media));
    markMedia(file.kind, media);
    const std::string path = joinPath(dir, entry.name);
    uint32_t flags = clips.GetUnsigned(line, ClipCol::MT);
    const ClockValues clock = clockOf(clips, line);
    std::vector<RefusedValue> refused;
    if (file.kind == ClipFileKind::CaptureRecord) {
      if (!(flags & kFlagAnalysisRecord)) {
        readCaptureRecord(clips, line, path, &refused);
        checkClock(clips, line, clock, &refused);
      }
    } else if (file.kind == ClipFileKind::AnalysisRecord) {
      ReadAnalysisRecord(clips, *state.objects, path, line, &refused);
      checkClock(clips, line, clock, &refused);
      // Its values win over the capture record's, a refused one among them.
      flags &= ~kFlagRefusedValue;
      clips.SetText(line, ClipCol::clip_name, file.baseName.c_str());
      clips.SetText(line, ClipCol::profile, entry.name.c_str());
    }
    if (!refused.empty()) {
      // The clip keeps the time it had; what else of the record it took
      // does not matter, as nothing analyses the clip.
      setClock(clips, line, clock);
      flags |= kFlagRefusedValue;
      refusals[slot].push_back(path + ": " + refusedValuesText(refused));
    }
    clips.SetUnsigned(line, ClipCol::MT, flags | clipFileFlag(file.kind));
    clips.SetText(line, ClipCol::media, media);
    clips.SetFloat(line, ClipCol::MB,
                   clips.GetFloat(line, ClipCol::MB) +
                       static_cast<float>(static_cast<double>(entry.size) / kBytesPerMegabyte));
  }
  for (std::size_t slot = 0; slot < refusals.size(); ++slot) {
    const int line = firstLine + static_cast<int>(slot);
    const bool passedOver = clips.GetUnsigned(line, ClipCol::MT) & kFlagRefusedValue;
    const std::string base = clips.GetTextOrEmpty(line, ClipCol::clip_name);
    for (const std::string& refusal : refusals[slot])
      ShowMessage("%s; %s", refusal.c_str(),
                  passedOver ? (base + " is passed over until the record is mended").c_str()
                             : "not taken: the analysis record's values stand");
  }
  for (std::size_t slot = 0; slot < videoPaths.size(); ++slot) {
    const int line = firstLine + static_cast<int>(slot);
    if (videoPaths[slot].empty() || !clips.IsLinePresent(line)) continue;
    if (clips.GetUnsigned(line, ClipCol::MT) & (kFlagCaptureRecord | kFlagAnalysisRecord)) continue;
    takeTimingFromVideo(clips, line, videoPaths[slot]);
  }
  if (skipped.count > 0) {
    skipped.directory = dir;
    state.skippedVideos.push_back(std::move(skipped));
  }
}

}  // namespace

DateWindow dateWindow(const Settings& s) {
  DateWindow window;
  window.start = mjdFromCalendar(s.Y, s.M, s.D, s.H, 0, 0.0f);
  window.end = window.start + s.days;
  return window;
}

bool clipNameTime(const std::string& name, int* y, int* mo, int* d, int* h, int* m, int* s) {
  if (name.size() < 16 || name[0] != 'M' || name[9] != '_') return false;
  // Fixed-width digits only: a sign or blank inside is no date.
  static constexpr int kDigitPositions[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};
  for (int i : kDigitPositions) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return std::sscanf(name.c_str(), "M%04d%02d%02d_%02d%02d%02d", y, mo, d, h, m, s) == 6;
}

int ScanClipDirectory(AppState& state, const std::string& directory) {
  if (directory.empty()) {
    ShowMessage("Input Directory is null\nPlease assign directory");
    return -1;
  }
  std::error_code error;
  if (!fs::is_directory(directory, error)) {
    ShowMessage("Cannot read directory %s", directory.c_str());
    return -1;
  }
  VisitedDirectories visited;
  scanTree(state, directory, dateWindow(state.settings), visited);
  return state.clips->lineCount();
}

}  // namespace kv2
