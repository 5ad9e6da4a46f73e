/*
 * Reads map marks from a file into MapMarks, one entry per line, a character at a time.
 * loadMapMarksFile opens the path and hands the stream to loadMapMarks, which clears the list
 * first and parses each finished line as it goes.
 */
#include "astro/map_marks.h"

#include <cstring>

#include "core/storage/messages.h"

namespace kv2 {

int loadMapMarks(std::FILE* file, MapMarks* marks) {
  marks->entries.clear();
  char line[MapMarks::kMaxLineLength + 1];
  size_t length = 0;
  bool open = false;  // a line has started
  // Appends an entry for every line, parsed or not, and then resets the buffer for the next line.
  auto finishLine = [&]() {
    line[length] = '\0';
    MapMark mark;
    // Requiring length >= 5 keeps line + 5 within the string; the fifth character is skipped
    // without being checked.
    if (length >= 5 && std::strncmp(line, "MA01", 4) == 0) {
      int kind;
      float lng, lat;
      // The values are read into locals, so a partial match leaves the mark at kind 0 with no
      // coordinates.
      if (std::sscanf(line + 5, "%d,%f,%f", &kind, &lng, &lat) == 3) {
        mark.kind = kind;
        mark.lng = lng;
        mark.lat = lat;
      }
    }
    marks->entries.push_back(mark);
    length = 0;
    open = false;
  };
  int c;
  // The cap is tested before each character is read, so reading stops as soon as 99,999 entries
  // exist.
  while (marks->entries.size() < static_cast<size_t>(MapMarks::kMaxEntries) &&
         (c = std::fgetc(file)) != EOF) {
    open = true;
    if (c == '\n') {
      finishLine();
      continue;
    }
    // Carriage returns and NUL bytes are dropped, so files with CRLF line ends read the same as
    // files with LF.
    if (c == '\r' || c == '\0') continue;
    if (length < static_cast<size_t>(MapMarks::kMaxLineLength))
      line[length++] = static_cast<char>(c);
  }
  // A last line without a newline still counts. A file that ends in a newline adds no empty entry,
  // because finishLine cleared open.
  if (open && marks->entries.size() < static_cast<size_t>(MapMarks::kMaxEntries)) finishLine();
  return static_cast<int>(marks->entries.size());
}

int loadMapMarksFile(const std::string& path, MapMarks* marks) {
  marks->entries.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    ShowMessage("Cannot Open Add Map %s", path.c_str());
    return 0;
  }
  const int count = loadMapMarks(file, marks);
  std::fclose(file);
  return count;
}

}  // namespace kv2
