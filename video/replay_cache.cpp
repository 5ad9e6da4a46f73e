/*
 * Keeps the marker file of a cache directory as the one record of the files the program copied
 * there, and deletes only files that record lists. Each public call reads the whole list with
 * readCopies, changes it in memory, and rewrites the marker whole through writeCopies. Claiming
 * writes an empty list if none exists, and recording adds or replaces one name before its copy is
 * made. Removing and cleaning delete a name only while it is still a regular file, not a link, of
 * the listed size. looksLikeClipDirectory reads the same list, so a video the marker names does
 * not count as a clip.
 */
#include "video/replay_cache.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/storage/clip_files.h"
#include "core/storage/whole_file_writer.h"

namespace kv2 {

namespace fs = std::filesystem;

namespace {

// One marker entry. The listed size is what later tells the copy apart from some other file that
// now has the same name.
struct CacheCopy {
  std::uintmax_t bytes = 0;
  std::string name;
};

constexpr const char* kMarkerHeading =
    "KorvaneV2 replay cache: the copies listed below were made here by the program and are "
    "deleted when it closes. Nothing else here is touched.\n";

// Tests for a final ".xml" in any letter case. For example, "a.XmL" matches, but "xml" does not,
// because a name shorter than four characters never matches.
bool endsWithXml(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string end = name.substr(name.size() - 4);
  return (end[0] == '.') && (end[1] == 'x' || end[1] == 'X') && (end[2] == 'm' || end[2] == 'M') &&
         (end[3] == 'l' || end[3] == 'L');
}

// A plain name of a file in the directory itself; anything else in the
// marker is not one of our copies.
bool isPlainFileName(const std::string& name) {
  // Slashes, "." and ".." are rejected so a name cannot point outside dir. Line breaks and NUL are
  // rejected so the name fits on one marker line and reads back unchanged.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\n\r", 0) == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string markerPath(const std::string& dir) {
  return (fs::path(dir) / kReplayCacheMarker).string();
}

bool hasMarker(const std::string& dir) {
  std::error_code error;
  return fs::is_regular_file(markerPath(dir), error);
}

std::vector<CacheCopy> readCopies(const std::string& dir) {
  std::vector<CacheCopy> copies;
  std::ifstream in(markerPath(dir));
  std::string line;
  // Only lines of the form "copy <digits> <name>" are kept. For example, "copy 1024 a.avi" gives
  // 1024 bytes and the name "a.avi". The heading, lines without a space after the number, and
  // names that are not plain are skipped. A missing marker gives an empty list.
  while (std::getline(in, line)) {
    if (line.rfind("copy ", 0) != 0) continue;
    const char* text = line.c_str() + 5;
    char* end = nullptr;
    const unsigned long long bytes = std::strtoull(text, &end, 10);
    if (end == text || *end != ' ') continue;
    CacheCopy copy{bytes, std::string(end + 1)};
    if (isPlainFileName(copy.name)) copies.push_back(copy);
  }
  return copies;
}

// Returns false when the marker cannot be opened or its commit fails.
bool writeCopies(const std::string& dir, const std::vector<CacheCopy>& copies) {
  WholeFileWriter writer;
  if (!writer.open(markerPath(dir))) return false;
  std::fputs(kMarkerHeading, writer.file());
  for (const CacheCopy& copy : copies)
    std::fprintf(writer.file(), "copy %llu %s\n", static_cast<unsigned long long>(copy.bytes),
                 copy.name.c_str());
  return writer.commit();
}

const CacheCopy* findCopy(const std::vector<CacheCopy>& copies, const std::string& name) {
  for (const CacheCopy& copy : copies)
    if (copy.name == name) return &copy;
  return nullptr;
}

// Removes dir/name when it is still the regular file of the copy's size.
bool removeIfStillTheCopy(const std::string& dir, const CacheCopy& copy) {
  const fs::path path = fs::path(dir) / copy.name;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  // symlink_status keeps a link from passing as the copy. A size other than the listed bytes means
  // the file is no longer the copy, so nothing is removed.
  if (error || !fs::is_regular_file(status) || fs::file_size(path, error) != copy.bytes || error)
    return false;
  return fs::remove(path, error);
}

// Removes dir/name.part, the file a copy is made under until it is whole.
void removePartial(const std::string& dir, const CacheCopy& copy) {
  const fs::path path = fs::path(dir) / (copy.name + ".part");
  std::error_code error;
  if (fs::is_regular_file(fs::symlink_status(path, error))) fs::remove(path, error);
}

}  // namespace

// Any .xml file makes this a clip directory at once; a video name counts only when the marker does
// not list it. An iteration error ends the scan early.
bool looksLikeClipDirectory(const std::string& dir) {
  const std::vector<CacheCopy> copies = readCopies(dir);
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (endsWithXml(name)) return true;
    if (isVideoFileName(name) && !findCopy(copies, name)) return true;
  }
  return false;
}

std::string replayCacheRefusal(const std::string& dir) {
  std::error_code error;
  if (dir.empty() || !fs::is_directory(dir, error)) return "it is no directory";
  if (looksLikeClipDirectory(dir))
    return "it holds clips (records or videos the program did not copy there)";
  return "";
}

// An existing marker is left untouched, so claiming a directory that is already the cache keeps
// its list. The call fails only for a refused directory or a new marker that cannot be written.
bool claimReplayCache(const std::string& dir, std::string* why) {
  std::string refusal = replayCacheRefusal(dir);
  if (refusal.empty() && !hasMarker(dir) && !writeCopies(dir, {}))
    refusal = "its marker file cannot be written";
  if (why) *why = refusal;
  return refusal.empty();
}

bool recordReplayCacheCopy(const std::string& dir, const std::string& name, std::uintmax_t bytes) {
  if (!isPlainFileName(name)) return false;
  std::vector<CacheCopy> copies = readCopies(dir);
  std::error_code error;
  const bool listed = findCopy(copies, name) != nullptr;
  // A name that is already listed may be recorded again, and its size is replaced. An unlisted
  // name that exists in any form, links included, is refused, so it is never later deleted as a
  // copy.
  if (!listed && fs::exists(fs::symlink_status(fs::path(dir) / name, error))) return false;
  std::erase_if(copies, [&](const CacheCopy& copy) { return copy.name == name; });
  copies.push_back({bytes, name});
  return writeCopies(dir, copies);
}

bool removeReplayCacheCopy(const std::string& dir, const std::string& name) {
  std::vector<CacheCopy> copies = readCopies(dir);
  const CacheCopy* copy = findCopy(copies, name);
  if (!copy) return false;
  // The partial file is removed and the entry leaves the list even when the main file stays. The
  // result of the marker rewrite is not returned, only whether the file was deleted.
  const bool removed = removeIfStillTheCopy(dir, *copy);
  removePartial(dir, *copy);
  std::erase_if(copies, [&](const CacheCopy& c) { return c.name == name; });
  writeCopies(dir, copies);
  return removed;
}

int deleteReplayCacheCopies(const std::string& dir) {
  std::error_code error;
  if (dir.empty() || !fs::is_directory(dir, error) || !hasMarker(dir) ||
      looksLikeClipDirectory(dir))
    return 0;
  int deleted = 0;
  std::vector<CacheCopy> kept;
  // Each listed copy loses its .part file first. The new list keeps only entries whose file is
  // intact but could not be deleted, and the marker is rewritten with that list.
  for (const CacheCopy& copy : readCopies(dir)) {
    removePartial(dir, copy);
    if (removeIfStillTheCopy(dir, copy)) {
      ++deleted;
      continue;
    }
    // A copy that is still there as it was, but could not be deleted, stays
    // listed for the next time; anything else under its name is not ours.
    const fs::path path = fs::path(dir) / copy.name;
    std::error_code statError;
    if (fs::is_regular_file(fs::symlink_status(path, statError)) &&
        fs::file_size(path, statError) == copy.bytes && !statError)
      kept.push_back(copy);
  }
  writeCopies(dir, kept);
  return deleted;
}

}  // namespace kv2
