// Finding and loading the frame filter libkv2f.so. The program looks for it
// next to its own executable, in ../lib/kv2 of that directory (an installed
// program) and in the build directory, and loads it once with dlopen.
#pragma once

#include <string>
#include <vector>

#include "video/replay_filter_api.h"

namespace kv2 {

// The filter's entry points. `create` is null when no library was found.
struct ReplayFilterApi {
  Kv2fCreateFunction create = nullptr;
  Kv2fDestroyFunction destroy = nullptr;
  Kv2fSetControlBlockFunction setControlBlock = nullptr;
  Kv2fCheckMediaTypeFunction checkMediaType = nullptr;
  Kv2fSetMediaTypeFunction setMediaType = nullptr;
  Kv2fGetOutputMediaTypeFunction getOutputMediaType = nullptr;
  Kv2fReceiveFunction receive = nullptr;
};

// File name of the filter library.
constexpr const char* kFilterLibraryName = "libkv2f.so";

// The paths tried, in order.
std::vector<std::string> replayFilterSearchPaths();

// The loaded filter (loaded on first use and kept for the life of the
// process); an empty table when the library is missing or lacks kv2fCreate.
const ReplayFilterApi& replayFilterApi();

// Tests: replaces the table the pipeline uses (null goes back to the library).
void setReplayFilterApiOverride(const ReplayFilterApi* api);

}  // namespace kv2
