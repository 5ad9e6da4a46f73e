// The replay cache directory ("AP.u_cachedir"): where clips are copied
// before they are replayed, and cleaned when the program closes. The program
// deletes there only the copies it made itself: each copy is listed in the
// marker file before it is made, and cleaning deletes what the list names and
// nothing else. A directory that holds clips (records, or videos the program
// did not copy there) is never used as the cache, nor cleaned.
#pragma once

#include <cstdint>
#include <string>

namespace kv2 {

// The marker file the program leaves in a directory it uses as its cache. It
// holds one line "copy <bytes> <file name>" per copy the program made there
// and has not yet deleted; it is rewritten whole.
inline constexpr const char* kReplayCacheMarker = "KV2_REPLAY_CACHE";

// Whether dir holds the files of clips the program did not put there: any
// record (".xml") or a video that the marker does not list as a copy.
bool looksLikeClipDirectory(const std::string& dir);

// Why dir cannot be the cache ("" when it can): missing, or holding clips.
std::string replayCacheRefusal(const std::string& dir);

// Makes dir the program's cache: refuses a directory replayCacheRefusal
// names, otherwise writes the marker when it is missing. True when copies
// may go there; *why (when given) says why not.
bool claimReplayCache(const std::string& dir, std::string* why = nullptr);

// Lists name, a copy of `bytes` bytes about to be made in dir, in the marker.
// False, and nothing listed, when a file of that name is there and is not a
// listed copy (it is not the program's to overwrite), or when the marker
// cannot be written.
bool recordReplayCacheCopy(const std::string& dir, const std::string& name, std::uintmax_t bytes);

// Deletes the listed copy name (and its partial file) and takes it off the
// list. A name the marker does not list is left alone; returns whether a file
// was deleted.
bool removeReplayCacheCopy(const std::string& dir, const std::string& name);

// Deletes the copies the marker lists unless dir holds clips. A listed name
// that is now a link, a directory or a file of another size is someone
// else's: it stays, and leaves the list. The marker keeps what could not be deleted.
// Returns how many were deleted.
int deleteReplayCacheCopies(const std::string& dir);

}  // namespace kv2
