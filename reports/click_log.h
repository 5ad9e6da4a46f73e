// The click log of a clip, "<directory>/<base name>_clicks.csv": the
// positions clicked in the clip's still image on the View page with their
// sky coordinates, the station in the clear and in scrambled form. Rewritten
// after each click, read back when the clip is selected.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kv2 {

class CKTABLE;
struct ReportsLayerState;
struct Settings;

// One click: image position (pixels) and sky position (degrees).
struct ClickRecord {
  float x = 0, y = 0;
  float ra = 0, dec = 0;
  float az = 0, ev = 0;
};

inline constexpr int kMaxReadClicks = 9999;  // a log is read up to this many
inline constexpr int kMaxClicks = 9998;      // the View page records no more

// "<directory>/<clip_name>_clicks.csv".
std::string clickLogPath(CKTABLE& clips, int clipLine);

// Writes the header and one line per click for the clip line, the station
// of the current profile in settings; keys come from a generator started at
// seed.
void writeClickLogLines(std::FILE* out, CKTABLE& clips, int clipLine, const Settings& settings,
                        const std::vector<ClickRecord>& clicks, std::uint32_t seed);

// Rewrites the current clip's click log with state.clicks. Returns 1 when
// written, 0 without a current clip or when the file cannot be written
// ("Cannot open %s").
int WriteClickLog(ReportsLayerState& state);

// Appends the clicks of a log to clicks, up to kMaxReadClicks in all; the
// header line is skipped and lines that do not read whole are ignored.
// Returns the number of clicks read, -1 when the file cannot be opened
// ("Cannot read %s").
int ReadClickLog(const std::string& path, std::vector<ClickRecord>& clicks);
// The same from an open stream.
int readClickLogStream(std::FILE* in, std::vector<ClickRecord>& clicks);

}  // namespace kv2
