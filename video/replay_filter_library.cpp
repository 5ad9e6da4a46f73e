/*
 * Loads the frame filter library once per process and hands out its table of entry points, or a
 * test table set in its place. The search tries the paths in order and skips files that cannot be
 * read or opened. It takes the first library that exports both kv2fCreate and kv2fDestroy; the
 * other entry points may stay null.
 */
#include "video/replay_filter_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

namespace kv2 {

namespace {

// While this is non-null, replayFilterApi returns it without loading anything. The table is not
// owned here.
const ReplayFilterApi* gOverride = nullptr;

std::string executableDirectory() {
  std::error_code error;
  // The executable's path comes from the /proc link. When it cannot be read, the paths relative to
  // the executable are left out.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return exe.parent_path().string();
}

template <typename Function>
void lookUp(void* library, const char* name, Function& out) {
  out = reinterpret_cast<Function>(dlsym(library, name));
}

ReplayFilterApi loadFromDisk() {
  ReplayFilterApi api;
  for (const std::string& path : replayFilterSearchPaths()) {
    if (::access(path.c_str(), R_OK) != 0) continue;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) continue;
    lookUp(library, "kv2fCreate", api.create);
    lookUp(library, "kv2fDestroy", api.destroy);
    lookUp(library, "kv2fSetControlBlock", api.setControlBlock);
    lookUp(library, "kv2fCheckMediaType", api.checkMediaType);
    lookUp(library, "kv2fSetMediaType", api.setMediaType);
    lookUp(library, "kv2fGetOutputMediaType", api.getOutputMediaType);
    lookUp(library, "kv2fReceive", api.receive);
    if (api.create && api.destroy) return api;  // kept loaded for the life of the process
    api = ReplayFilterApi{};
    dlclose(library);
  }
  return api;
}

}  // namespace

std::vector<std::string> replayFilterSearchPaths() {
  std::vector<std::string> paths;
  const std::string exeDir = executableDirectory();
  if (!exeDir.empty()) {
    paths.push_back(exeDir + "/" + kFilterLibraryName);
    paths.push_back(exeDir + "/../lib/kv2/" + kFilterLibraryName);
  }
#ifdef KV2_FILTER_BUILD_DIR
  paths.push_back(std::string(KV2_FILTER_BUILD_DIR) + "/" + kFilterLibraryName);
#endif
  return paths;
}

const ReplayFilterApi& replayFilterApi() {
  if (gOverride) return *gOverride;
  static std::once_flag once;
  static ReplayFilterApi loaded;
  // call_once runs the search only on the first call made without an override, even across
  // threads. A search that found nothing is not retried.
  std::call_once(once, [] { loaded = loadFromDisk(); });
  return loaded;
}

void setReplayFilterApiOverride(const ReplayFilterApi* api) { gOverride = api; }

}  // namespace kv2
