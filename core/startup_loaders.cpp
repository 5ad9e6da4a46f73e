/*
 * Light readers that check a file and record only a count or size in the state: the star lines,
 * the ground map header's size, the map marks, and the in-use marks of the stream catalogue.
 * countCatalogueStars returns 0 only when the file cannot be opened, while checkGroundMapHeader
 * returns 0 with a message for a missing file, a bad header or a size out of range. countMapMarks
 * always returns 1.
 */
#include "core/startup_loaders.h"

#include <cstdio>
#include <cstring>

#include "core/app_state.h"
#include "core/cell_table.h"
#include "core/messages.h"
#include "core/table_schemas.h"

namespace kv2 {

namespace {
constexpr int kGroundMapWindow = 8192;
constexpr int kGroundMapHeaderLength = 79;
constexpr int kMaxMapMarkLines = 99999;
}  // namespace

int countCatalogueStars(AppState& state, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return 0;
  char line[256];
  int count = 0;
  // The first line is the header; lines that do not parse as four floats are skipped, and counting
  // stops at kMaxCatalogueStars. A line over 255 characters is read in pieces, each tested on its
  // own.
  if (std::fgets(line, sizeof line, file)) {  // the header line
    while (count < kMaxCatalogueStars && std::fgets(line, sizeof line, file)) {
      float ra, dec, mag, colour;
      if (std::sscanf(line, "%f,%f,%f,%f", &ra, &dec, &mag, &colour) == 4) ++count;
    }
  }
  std::fclose(file);
  state.starCount = count;
  return 1;
}

int checkGroundMapHeader(AppState& state, const std::string& path) {
  // Cleared first, so any failed check leaves both at zero.
  state.groundMapWidth = 0;
  state.groundMapHeight = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    ShowMessage("Cannot Open GroundMap %s", path.c_str());
    return 0;
  }
  char window[kGroundMapWindow + 1];
  const size_t got = std::fread(window, 1, kGroundMapWindow, file);
  std::fclose(file);
  // The buffer is one byte larger than the read so the terminator always fits.
  window[got] = '\0';
  // The header is the zero-terminated text at the start of the file.
  const char* end = static_cast<const char*>(std::memchr(window, '\0', got));
  int values[8];
  if (!end || end - window != kGroundMapHeaderLength ||
      std::sscanf(window, "Pellorin%8d,%8d,%8d,%8d,%8d,%8d,%8d,%8d", &values[0], &values[1],
                  &values[2], &values[3], &values[4], &values[5], &values[6], &values[7]) != 8) {
    ShowMessage("GroundMap Broken header %s", path.c_str());
    return 0;
  }
  // Only the first two values are checked: width 1..8192, height 1..4320, so 8193 or 0 is refused.
  if (values[0] < 1 || values[0] > 8192 || values[1] < 1 || values[1] > 4320) {
    ShowMessage("GroundMap Broken CX,CY %s", path.c_str());
    return 0;
  }
  state.groundMapWidth = values[0];
  state.groundMapHeight = values[1];
  return 1;
}

int countMapMarks(AppState& state, std::FILE* file) {
  char line[256];
  int lines = 0;
  int marks = 0;
  // Stops after 99,999 lines; a line over 255 characters counts as several lines.
  while (lines < kMaxMapMarkLines && std::fgets(line, sizeof line, file)) {
    ++lines;
    if (std::strncmp(line, "MA01", 4) == 0) ++marks;
  }
  state.addedMarkCount = marks;
  return 1;
}

// Does what completeStreamCatalogue does except the month/day columns; a null or empty table is
// left alone.
void completeCatalogueLines(AppState& state) {
  CKTABLE* streams = state.streams;
  if (!streams || streams->lineCount() == 0) return;
  for (int line = 1; line < streams->lineCount(); ++line)
    if (streams->IsLinePresent(line)) streams->SetUnsigned(line, StreamCol::in_use, 1);
  streams->SetUnsigned(0, StreamCol::in_use, 1);
  streams->SetText(0, StreamCol::code, "spo");
  streams->SetText(0, StreamCol::name, "spo");
  streams->SetFloat(0, StreamCol::dsol, 0.0f);
  streams->SetFloat(0, StreamCol::dR, 0.0f);
}

}  // namespace kv2
