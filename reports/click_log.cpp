/*
 * Writes and reads the per-clip click log, a CSV placed beside the clip whose name is the clip's
 * name plus "_clicks.csv". Writing goes through a WholeFileWriter: a header, then one row per
 * click with the clip's UTC time, a running number, the click's coordinates, the station names and
 * place, and three scrambled position fields drawn from a seed that mixes the program's generator
 * with the clock. Reading skips the header, parses each line with FieldReader, silently drops
 * lines that do not match, and stops once the vector holds kMaxReadClicks entries.
 */
#include "reports/click_log.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/storage/cell_table.h"
#include "core/storage/cell_table_scan.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "core/storage/whole_file_writer.h"
#include "reports/export_common.h"
#include "reports/position_scrambler.h"
#include "reports/reports_layer_state.h"

namespace kv2 {

namespace {

constexpr double kClickScalingAngle = 150.0;
constexpr int kLineBuffer = 1024;

// Reads "%d," / "%f," fields the way scanf does (leading blanks skipped),
// without its undefined behaviour on out-of-range numbers.
class FieldReader {
 public:
  explicit FieldReader(const char* text) : p_(text) {}
  bool integer(int* value) {
    char* end = nullptr;
    errno = 0;
    // strtol skips leading blanks; a value beyond the int range is clamped, so "99999999999" gives
    // 2147483647.
    const long v = std::strtol(p_, &end, 10);
    if (end == p_) return false;
    *value = v > 2147483647L        ? 2147483647
             : v < -2147483647L - 1 ? -2147483647 - 1
                                    : static_cast<int>(v);
    p_ = end;
    return true;
  }
  bool real(float* value) {
    char* end = nullptr;
    const float v = std::strtof(p_, &end);
    // end == p_ means no number was found; nothing is consumed and the caller rejects the line.
    if (end == p_) return false;
    *value = v;
    p_ = end;
    return true;
  }
  bool comma() {
    // The comma must come right after the number: unlike the numbers, no blanks are skipped before
    // it.
    if (*p_ != ',') return false;
    ++p_;
    return true;
  }

 private:
  const char* p_;
};

bool readClickLine(const char* line, ClickRecord* click) {
  FieldReader r(line);
  int ignoredInt;
  float ignoredFloat;
  // The leading five integers, one real and one integer are the time and running number the writer
  // puts first; they are checked but thrown away. Anything after dec is not examined.
  for (int i = 0; i < 5; ++i)
    if (!r.integer(&ignoredInt) || !r.comma()) return false;
  if (!r.real(&ignoredFloat) || !r.comma()) return false;
  if (!r.integer(&ignoredInt) || !r.comma()) return false;
  // Filling a local record first leaves *click unchanged when a line fails partway through.
  ClickRecord c;
  float* fields[6] = {&c.x, &c.y, &c.az, &c.ev, &c.ra, &c.dec};
  for (int i = 0; i < 6; ++i) {
    if (!r.real(fields[i])) return false;
    if (i < 5 && !r.comma()) return false;
  }
  *click = c;
  return true;
}

// Reads one line into buffer; the rest of an over-long line is dropped.
bool nextLine(std::FILE* in, char* buffer, int size) {
  if (!std::fgets(buffer, size, in)) return false;
  // No newline means the line filled the buffer (1023 characters of a 1024 buffer) or is the last
  // line; the rest up to the newline is discarded so it is not read as a line of its own.
  if (!std::strchr(buffer, '\n')) {
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
    }
  }
  return true;
}

}  // namespace

std::string clickLogPath(CKTABLE& clips, int clipLine) {
  return joinOutputPath(
      clips.GetTextOrEmpty(clipLine, ClipCol::directory),
      std::string(clips.GetTextOrEmpty(clipLine, ClipCol::clip_name)) + "_clicks.csv");
}

void writeClickLogLines(std::FILE* out, CKTABLE& clips, int clipLine, const Settings& settings,
                        const std::vector<ClickRecord>& clicks, std::uint32_t seed) {
  ScopedClassicNumbers classic;
  std::fprintf(
      out,
      "_Y_ut,_M_ut,_D_ut,_h_ut,_m_ut,_s_ut,_pos,_x,_y,_az,_ev,_ra,_dec,_lid,_sid,_long,_lat,"
      "_alt,\n");
  // The time in UTC; shifting minute and second too keeps offsets that are
  // not whole hours right.
  const CivilTime ut =
      shiftedTime(clips.GetInt(clipLine, ClipCol::y), clips.GetInt(clipLine, ClipCol::mo),
                  clips.GetInt(clipLine, ClipCol::d), clips.GetInt(clipLine, ClipCol::h),
                  clips.GetInt(clipLine, ClipCol::m), clips.GetFloat(clipLine, ClipCol::s),
                  -static_cast<double>(clips.GetInt(clipLine, ClipCol::tz)), 3);
  const CameraProfile& p = settings.profile;
  // The station names keep their leading "_"; a name with a comma or a quote
  // is quoted whole so that it stays one field.
  const std::string lid = csvField(("_" + std::string(p.p_lid)).c_str());
  const std::string sid = csvField(("_" + std::string(p.p_sid)).c_str());
  Random32 keys{seed};
  int number = 0;
  for (const ClickRecord& c : clicks) {
    ++number;
    const ScrambledPosition pos = scramblePosition(keys.next(), p.p_lng, p.p_lat, p.p_alt,
                                                   kClickScalingAngle, kClickScalingAngle);
    // Each click takes one draw from keys, in order; the three position fields are written in the
    // order 1, 2, 0.
    std::fprintf(out,
                 "%4d,%02d,%02d,%02d,%02d,%.3f,%d,%.1f,%.1f,%.2f,%.2f,%.3f,%.3f,%s,%s,%.2f,%.2f,"
                 "%.1f,%u,%u,%u\n",
                 ut.year, ut.month, ut.day, ut.hour, ut.minute, ut.second, number, c.x, c.y, c.az,
                 c.ev, c.ra, c.dec, lid.c_str(), sid.c_str(), p.p_lng, p.p_lat, p.p_alt,
                 pos.field[1], pos.field[2], pos.field[0]);
  }
}

int WriteClickLog(ReportsLayerState& state) {
  const int clip = state.currentClip;
  // A missing or out-of-range clip writes nothing and returns 0 without a message.
  if (clip < 0 || !state.clips || clip >= state.clips->lineCount() ||
      !state.clips->IsLinePresent(clip)) {
    return 0;
  }
  const std::string path = clickLogPath(*state.clips, clip);
  WholeFileWriter writer;
  if (!writer.open(path)) {
    ShowMessage("Cannot open %s", path.c_str());
    return 0;
  }
  // The program's generator mixed with the clock of this write.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // Milliseconds since the epoch, truncated to 32 bits, are XORed with one draw from the program's
  // generator, which advances that generator on every write.
  const std::uint32_t clock = static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  writeClickLogLines(writer.file(), *state.clips, clip, state.settings, state.clicks,
                     state.random.next() ^ clock);
  // The result is 1 only after the commit succeeds; an open failure and a commit failure both show
  // the same message.
  if (!writer.commit()) {
    ShowMessage("Cannot open %s", path.c_str());
    return 0;
  }
  return 1;
}

int readClickLogStream(std::FILE* in, std::vector<ClickRecord>& clicks) {
  ScopedClassicNumbers classic;
  char line[kLineBuffer];
  // An empty file returns 0 and leaves clicks untouched.
  if (!nextLine(in, line, sizeof line)) return 0;  // the header
  int read = 0;
  // The limit counts entries already in clicks, while the return value counts only the records
  // added by this call.
  while (static_cast<int>(clicks.size()) < kMaxReadClicks && nextLine(in, line, sizeof line)) {
    ClickRecord click;
    if (!readClickLine(line, &click)) continue;
    clicks.push_back(click);
    ++read;
  }
  return read;
}

int ReadClickLog(const std::string& path, std::vector<ClickRecord>& clicks) {
  std::FILE* in = std::fopen(path.c_str(), "r");
  // -1 tells a file that could not be opened apart from one with no valid rows (0).
  if (!in) {
    ShowMessage("Cannot read %s", path.c_str());
    return -1;
  }
  const int read = readClickLogStream(in, clicks);
  std::fclose(in);
  return read;
}

}  // namespace kv2
