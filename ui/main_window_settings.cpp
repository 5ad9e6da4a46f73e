/*
 * Forwards cache cleaning to the replay cache module unchanged.
 */
#include "ui/main_window_settings.h"

#include "video/replay_cache.h"

namespace kv2 {

int deleteCacheCopies(const std::string& dir) { return deleteReplayCacheCopies(dir); }

}  // namespace kv2
