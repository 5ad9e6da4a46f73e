// A whole night directory mutated together: the input holds several files of
// two clips (videos, capture records, analysis records, masks, stills, the
// capture log), and the directory is then read as "read dir" does, so that
// one file's damage meets the others (a record's frame size and a mask of
// another size, a capture record without its video, two records of a clip).
//
// Input: entries of [name byte][length, 3 bytes little-endian][content]; the
// name byte picks from the fixed list below; a later entry of the same name
// replaces the earlier one; a short entry ends the input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/app_state.h"
#include "core/clip_list.h"
#include "core/storage/cell_table.h"
#include "core/storage/settings.h"
#include "core/storage/string_pool.h"
#include "core/storage/table_schemas.h"
#include "fuzz/fuzz_ui.h"

namespace {

const char* const kNames[] = {
    "M20260812_210000.avi",  "M20260812_210000.xml",  "M20260812_210000A.XML",
    "M20260812_210000M.BMP", "M20260812_210000P.BMP", "M20260812_210000.mp4",
    "M20260812_211000.avi",  "M20260812_211000.xml",  "M20260812_211000A.XML",
    "M20260812_211000M.BMP", "M20260812_211000P.BMP", "C20260812.csv",
};
constexpr std::size_t kNameCount = sizeof kNames / sizeof kNames[0];

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv2::fuzz::installFuzzUi();
  char pattern[] = "/tmp/kv2-night-XXXXXX";
  if (!mkdtemp(pattern)) return 0;
  const std::string night = pattern;
  std::size_t at = 0;
  while (at + 4 <= size) {
    const std::size_t name = data[at] % kNameCount;
    const std::size_t length = data[at + 1] | (data[at + 2] << 8) | (data[at + 3] << 16);
    at += 4;
    const std::size_t take = length < size - at ? length : size - at;
    writeFile(night + "/" + kNames[name], data + at, take);
    at += take;
  }

  try {
    kv2::AppState& state = kv2::appState();
    kv2::setSettingsDefaults(state.settings, std::string(), std::string());
    state.settings.dirrange = 0;
    kv2::PoolStore("initial str");
    state.clips = kv2::CreateTable(kv2::clipSchema);
    state.objects = kv2::CreateTable(kv2::objectSchema);
    state.clipDirs = kv2::CreateTable(kv2::clipDirectorySchema);
    kv2::appendClipDirectory(*state.clipDirs, night);
    kv2::ReadDirectories(state);
  } catch (const kv2::fuzz::FatalThrown&) {
  }
  kv2::resetAppState();
  std::error_code ignored;
  std::filesystem::remove_all(night, ignored);
  return 0;
}
