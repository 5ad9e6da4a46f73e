/*
 * Changes integer fields on one clip's line in the capture logs of a directory. PatchCaptureLogs
 * takes the C*.csv files in sorted order, reads each whole, finds the clip's line with
 * FindClipLine and replaces the fields with ReplaceCsvField. It writes a file back through
 * WholeFileWriter only when its text changed, and returns how many files it rewrote.
 */
#include "core/storage/capture_csv.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/storage/whole_file_writer.h"

namespace kv2 {

namespace {
// The first CR or LF from the given offset, or the text's end.
std::size_t lineEnd(const std::string& text, std::size_t from) {
  const std::size_t end = text.find_first_of("\r\n", from);
  return end == std::string::npos ? text.size() : end;
}
}  // namespace

// A line matches when its second field starts with clipName and a '.', e.g. "clip1" matches
// "3,clip1.avi" but not "3,clip10.avi"; the offset of the first matching line comes back.
std::size_t FindClipLine(const std::string& text, const std::string& clipName) {
  if (clipName.empty()) return std::string::npos;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = lineEnd(text, start);
    const std::size_t comma = text.find(',', start);
    if (comma != std::string::npos && comma < end) {
      const std::size_t name = comma + 1;
      // The length test keeps the '.' check inside the line.
      if (end - name > clipName.size() && text.compare(name, clipName.size(), clipName) == 0 &&
          text[name + clipName.size()] == '.')
        return start;
    }
    start = end;
    while (start < text.size() && (text[start] == '\r' || text[start] == '\n')) ++start;
  }
  return std::string::npos;
}

// Fields count from 0, e.g. field 2 of "a,b,c,d" replaces "c"; false when the line has too few
// commas, and the last field runs to the line's end.
bool ReplaceCsvField(std::string& text, std::size_t lineStart, int field, int value) {
  if (lineStart > text.size() || field < 0) return false;
  const std::size_t end = lineEnd(text, lineStart);
  std::size_t from = lineStart;
  for (int i = 0; i < field; ++i) {
    const std::size_t comma = text.find(',', from);
    if (comma == std::string::npos || comma >= end) return false;
    from = comma + 1;
  }
  std::size_t to = text.find(',', from);
  if (to == std::string::npos || to > end) to = end;
  char number[16];
  std::snprintf(number, sizeof number, "%d", value);
  text.replace(from, to - from, number);
  return true;
}

std::vector<std::string> captureLogFiles(const std::string& directory) {
  std::vector<std::string> files;
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    // Names of at least five characters starting with 'C' and ending in ".csv", case-sensitive,
    // regular files only; an iteration error ends the list with what was found.
    if (name.size() >= 5 && name[0] == 'C' && name.compare(name.size() - 4, 4, ".csv") == 0 &&
        it->is_regular_file(error))
      files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool readTextFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Read in binary, so CR and LF bytes come back unchanged when the text is written.
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool writeTextFile(const std::string& path, const std::string& text) {
  WholeFileWriter writer;
  if (!writer.open(path)) return false;
  // A short write returns before commit.
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), writer.file()) != text.size())
    return false;
  return writer.commit();
}

int PatchCaptureLogs(const std::string& directory, const std::string& clipName,
                     const std::vector<std::pair<int, int>>& fields) {
  int changed = 0;
  for (const std::string& path : captureLogFiles(directory)) {
    std::string text;
    if (!readTextFile(path, text)) continue;
    const std::size_t line = FindClipLine(text, clipName);
    if (line == std::string::npos) continue;
    // A field that cannot be replaced is skipped on its own; an unreadable file or unchanged text
    // is never rewritten.
    const std::string before = text;
    for (const auto& [field, value] : fields) ReplaceCsvField(text, line, field, value);
    if (text != before && writeTextFile(path, text)) ++changed;
  }
  return changed;
}

}  // namespace kv2
