// Where the program keeps its files (settings, tables, catalogues, maps,
// PROF, MDB): the program directory, and the user's documents directory.
//
// The program directory is, in this order: the --home option, the KV2_HOME
// environment variable, the working directory when it holds the data files,
// else the user's data directory (~/.local/share/kv2), which is created and
// filled from the shipped data files when they are missing there.
#pragma once

#include <string>
#include <vector>

namespace kv2 {

// The data files whose presence marks a directory as a program directory.
inline constexpr const char* kStarCatalogueFile = "Smap2000S.csv";
inline constexpr const char* kLeapSecondFile = "ZUZa_LSec.csv";

struct ProgramDirSources {
  std::string homeOption;  // --home DIR (empty: not given)
  std::string envHome;     // KV2_HOME (empty: not set)
  std::string workingDir;
  std::string userDataDir;                   // $XDG_DATA_HOME/kv2 or ~/.local/share/kv2
  std::vector<std::string> shippedDataDirs;  // first existing one fills the user data dir
};

// The sources as this process sees them: environment, working directory, and
// the installed and build-tree data directories.
ProgramDirSources programDirSources(const std::string& homeOption);

// True when dir holds the star catalogue and the leap-second file.
bool holdsDataFiles(const std::string& dir);

// Copies every file of dataDir (with subdirectories) that is missing in dir;
// existing files are never replaced, and each copy is written whole or not at
// all. Returns the number of files copied, -1 on a failure.
int fillFromShippedData(const std::string& dir, const std::string& dataDir);

// Picks the program directory (absolute). Returns 1, or 0 after a message when
// the given home does not exist or the user data directory cannot be made.
int resolveProgramDir(const ProgramDirSources& sources, std::string& dir);

// The user's documents directory: XDG_DOCUMENTS_DIR (environment or
// user-dirs.dirs), else ~/Documents when it exists, else the home directory.
std::string documentsDirectory();

}  // namespace kv2
