// The public raw data kept beside the repository (../shared/data), found
// from the source folder upwards so that a worktree kept deeper finds it too.
#pragma once

#include <filesystem>
#include <string>

namespace kv2::test {

// The path of name inside the shared data folder; empty when no folder
// above the source holds it.
inline std::string sharedDataFile(const std::string& name) {
  std::filesystem::path here = std::filesystem::absolute(KV2_SOURCE_DIR);
  while (true) {
    const std::filesystem::path candidate = here.parent_path() / "shared" / "data" / name;
    if (std::filesystem::exists(candidate)) return candidate.string();
    if (here.parent_path() == here) return {};
    here = here.parent_path();
  }
}

}  // namespace kv2::test
