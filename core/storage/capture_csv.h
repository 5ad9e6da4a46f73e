// The capture program's CSV lists ("C*.csv" in a clip directory) as text to
// patch: one line per clip, its field 1 the clip's file name. Trimming and
// time adjustment find a clip's line and replace fields counted by commas,
// leaving every other byte of the file as it was.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace kv2 {

// Offset of the first line whose field 1 starts with clipName directly
// followed by '.', or std::string::npos.
std::size_t FindClipLine(const std::string& text, const std::string& clipName);

// Replaces field `field` (0-based, counted by commas) of the line at
// lineStart by value ("%d"); the rest of the text moves to fit. Returns false
// (nothing changed) when the line has fewer fields.
bool ReplaceCsvField(std::string& text, std::size_t lineStart, int field, int value);

// The "C*.csv" files of a directory, sorted by name (paths).
std::vector<std::string> captureLogFiles(const std::string& directory);

// In every capture list of the directory, replaces the given fields of the
// clip's line and writes the file back whole. Returns the number of files
// changed; files that cannot be read or written are skipped.
int PatchCaptureLogs(const std::string& directory, const std::string& clipName,
                     const std::vector<std::pair<int, int>>& fields);

// Reads a whole text file; false when it cannot be opened.
bool readTextFile(const std::string& path, std::string& text);
// Writes a whole text file, all or nothing.
bool writeTextFile(const std::string& path, const std::string& text);

}  // namespace kv2
