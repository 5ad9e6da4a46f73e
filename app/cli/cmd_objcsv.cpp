// kv2cli objcsv DIR...: the object CSV ("MakeOBJ csv") of the clips found.
#include "app/cli/command.h"
#include "app/cli/export_command.h"
#include "core/app_state.h"
#include "reports/object_csv.h"

namespace kv2::cli {
namespace {

// Export parsing, output naming and writing are handled by runExport. The lambda passes the object
// CSV writer the present clip lines of the state that runExport filled.
int runObjectCsv(const Args& args) {
  return runExport(args, "objcsv",
                   [](AppState& state) { return WriteObjectCsv(state, presentClipLines(state)); });
}

// The single option is the shared -o output option, which accepts a file or a directory for the
// proposed name.
const CommandRegistration kRegistration{
    Command{"objcsv",
            "write the object CSV of clip directories",
            "usage: kv2cli objcsv [-o FILE|DIR] DIR...\n\n"
            "Scans each DIR as \"read dir\" does and writes one line per object with the\n"
            "columns shown in the utility page's clip and object grids (their layouts\n"
            "KC5 and KO5 in the settings file, else the defaults). The file\n"
            "OBJ<yyyymmdd>.csv goes into the output directory of the settings, or into\n"
            "DIR given with -o; -o FILE writes that file.\n\n"
            "example: kv2cli objcsv -o night.csv /data/clips/2024-08-12",
            {outputOption("output file, or directory for the proposed name")},
            runObjectCsv}};

}  // namespace
}  // namespace kv2::cli
