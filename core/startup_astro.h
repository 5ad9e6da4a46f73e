// The astronomy loaders of start-up: the leap-second list, the clip time, the
// solar month table, the ground map and the map marks, put into the start-up
// slots.
#pragma once

namespace kv2 {

struct StartupHooks;

void installAstroStartupHooks(StartupHooks& hooks);

}  // namespace kv2
