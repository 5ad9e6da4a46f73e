/*
 * Finds the program directory and the documents directory. resolveProgramDir takes the first of
 * these: the home option or KV2_HOME, which must exist; the working directory when it holds
 * kStarCatalogueFile and kLeapSecondFile; or the per-user data directory. It creates the last and,
 * when those files are missing, fills it from the first shipped data directory that has them.
 * programDirSources gathers these inputs, so the choice itself reads no environment variable.
 */
#include "core/storage/program_dir.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/storage/messages.h"

namespace kv2 {

namespace fs = std::filesystem;

namespace {

std::string envText(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string homeDirectory() {
  std::string home = envText("HOME");
  // An unset or empty HOME falls back to the root directory.
  return home.empty() ? "/" : home;
}

std::string absolute(const std::string& path) {
  std::error_code error;
  fs::path result = fs::absolute(path, error);
  // On failure the path is returned as given, unnormalised.
  return error ? path : result.lexically_normal().string();
}

bool isDirectory(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// Copies one file through a temporary name, so a failed copy leaves nothing;
// link() refuses to replace a file that appeared meanwhile.
bool copyWhole(const fs::path& from, const fs::path& to) {
  fs::path temp = to;
  temp += ".part";
  std::error_code error;
  fs::copy_file(from, temp, fs::copy_options::overwrite_existing, error);
  // link fails if the target exists, so a file that appeared during the copy is kept and the call
  // reports failure; the temporary name is removed either way.
  bool ok = !error && ::link(temp.c_str(), to.c_str()) == 0;
  fs::remove(temp, error);
  return ok;
}

// XDG_DOCUMENTS_DIR from ~/.config/user-dirs.dirs ("$HOME/Documents").
std::string documentsFromUserDirs(const std::string& home) {
  std::string config = envText("XDG_CONFIG_HOME");
  if (config.empty()) config = home + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  const std::string prefix = "XDG_DOCUMENTS_DIR=\"";
  while (std::getline(in, line)) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    std::string value = line.substr(prefix.size());
    if (auto quote = value.find('"'); quote != std::string::npos) value.resize(quote);
    // Only a leading "$HOME" is expanded: "$HOME/Documents" becomes home + "/Documents".
    if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
    return value;
  }
  return "";
}

}  // namespace

ProgramDirSources programDirSources(const std::string& homeOption) {
  ProgramDirSources sources;
  sources.homeOption = homeOption;
  sources.envHome = envText("KV2_HOME");
  std::error_code error;
  sources.workingDir = fs::current_path(error).string();
  std::string dataHome = envText("XDG_DATA_HOME");
  if (dataHome.empty()) dataHome = homeDirectory() + "/.local/share";
  sources.userDataDir = dataHome + "/kv2";
#ifdef KV2_INSTALL_DATA_DIR
  sources.shippedDataDirs.push_back(KV2_INSTALL_DATA_DIR);
#endif
#ifdef KV2_SOURCE_DATA_DIR
  sources.shippedDataDirs.push_back(KV2_SOURCE_DATA_DIR);
#endif
  return sources;
}

bool holdsDataFiles(const std::string& dir) {
  std::error_code error;
  return fs::is_regular_file(fs::path(dir) / kStarCatalogueFile, error) &&
         fs::is_regular_file(fs::path(dir) / kLeapSecondFile, error);
}

int fillFromShippedData(const std::string& dir, const std::string& dataDir) {
  std::error_code error;
  fs::recursive_directory_iterator it(dataDir, error), end;
  if (error) return -1;
  int copied = 0;
  for (; it != end; it.increment(error)) {
    if (error) return -1;
    const fs::path relative = it->path().lexically_relative(dataDir);
    const fs::path target = fs::path(dir) / relative;
    std::error_code status;
    if (it->is_directory(status)) {
      fs::create_directories(target, status);
      if (status) return -1;
      continue;
    }
    // A file already at the target is never replaced, and entries that are not regular files are
    // skipped.
    if (!it->is_regular_file(status) || fs::exists(target, status)) continue;
    // The first failure stops the walk, and files copied before it stay.
    if (!copyWhole(it->path(), target)) return -1;
    ++copied;
  }
  return copied;
}

int resolveProgramDir(const ProgramDirSources& sources, std::string& dir) {
  const std::string& given = !sources.homeOption.empty() ? sources.homeOption : sources.envHome;
  if (!given.empty()) {
    // A given directory is checked only for existence, not for data files.
    if (!isDirectory(given)) {
      ShowMessage("Program directory %s does not exist", given.c_str());
      return 0;
    }
    dir = absolute(given);
    return 1;
  }
  if (!sources.workingDir.empty() && holdsDataFiles(sources.workingDir)) {
    dir = absolute(sources.workingDir);
    return 1;
  }
  std::error_code error;
  fs::create_directories(sources.userDataDir, error);
  if (!isDirectory(sources.userDataDir)) {
    ShowMessage("Cannot create %s", sources.userDataDir.c_str());
    return 0;
  }
  dir = absolute(sources.userDataDir);
  if (!holdsDataFiles(dir)) {
    for (const std::string& dataDir : sources.shippedDataDirs) {
      if (!holdsDataFiles(dataDir)) continue;
      // Only the first shipped directory that holds the data files is tried. A failed copy is
      // reported, but the directory is still used.
      if (fillFromShippedData(dir, dataDir) < 0)
        ShowMessage("Cannot copy the data files of %s to %s", dataDir.c_str(), dir.c_str());
      break;
    }
  }
  return 1;
}

std::string documentsDirectory() {
  const std::string home = homeDirectory();
  std::string documents = envText("XDG_DOCUMENTS_DIR");
  if (documents.empty()) documents = documentsFromUserDirs(home);
  if (!documents.empty() && isDirectory(documents)) return documents;
  if (isDirectory(home + "/Documents")) return home + "/Documents";
  return home;
}

}  // namespace kv2
