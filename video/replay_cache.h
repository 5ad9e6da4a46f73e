// The replay cache directory ("AP.u_cachedir"): where clips are copied
// before they are replayed, and cleaned when the program closes. The program
// deletes there only what it put there itself: a directory becomes a cache
// when the program writes its marker file into it, and a directory that
// holds clip records (a clip directory chosen by mistake) is never one.
#pragma once

#include <string>

namespace kv2 {

// The marker file the program leaves in a directory it uses as its cache.
inline constexpr const char* kReplayCacheMarker = "KV2_REPLAY_CACHE";

// Whether dir holds the files of clips (capture or analysis records).
bool looksLikeClipDirectory(const std::string& dir);

// Makes dir the program's cache: refuses a clip directory or one that does
// not exist, otherwise writes the marker when it is missing. True when
// copies may go there.
bool claimReplayCache(const std::string& dir);

// Deletes the replay copies ("M2..." files, and links themselves, never what
// they point to) in dir when dir carries the marker and holds no clip
// records. Returns how many were deleted.
int deleteReplayCacheCopies(const std::string& dir);

}  // namespace kv2
