// A program directory for tests that start the program as a user would.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/recording_ui.h"

namespace kv2::test {

// dir/home with every shipped data file; returns its path.
inline std::string makeHomeWithData(const TempDir& dir) {
  const std::string home = dir.file("home");
  std::filesystem::create_directories(home);
  for (const auto& e : std::filesystem::directory_iterator(KV2_SOURCE_DIR "/data"))
    if (e.is_regular_file())
      std::filesystem::copy_file(e.path(), home + "/" + e.path().filename().string());
  return home;
}

}  // namespace kv2::test
