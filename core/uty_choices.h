// The two choosers of the Uty page: the stream catalogue (a CSV file of the
// program directory, loaded into the stream table at once) and the replay
// cache directory (cancelling switches the cache off).
#pragma once

namespace kv2 {

struct AppState;

// Asks for the catalogue; the chosen file's name must name a file of the
// program directory ("Please select csv file that exist in KV2 directory"
// otherwise). Returns 1 when the stream table was loaded from it, 0 when
// nothing changed.
int ChooseStreamCatalogue(AppState& state);

// Asks for the replay cache directory; the answer (empty when cancelled)
// becomes AP.u_cachedir. A directory that holds clips is refused with a
// message and the setting stays. Returns 1 when a directory was chosen.
int ChooseCacheDirectory(AppState& state);

}  // namespace kv2
