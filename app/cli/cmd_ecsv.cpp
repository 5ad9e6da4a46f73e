// kv2cli ecsv DIR...: the ECSV files of every analysed clip found.
#include <cstdio>
#include <set>
#include <string>

#include "app/cli/command.h"
#include "app/cli/export_command.h"
#include "core/app_state.h"
#include "core/clip_select.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "reports/ecsv_export.h"

namespace kv2::cli {
namespace {

// Runs the export through runExport: the lambda goes over every present clip line whose o column
// is above 0, selects that clip as a click on its row does, and adds up the counts WriteEcsv
// returns.
int runEcsv(const Args& args) {
  const bool toDirectory = args.has("out");
  return runExport(
      args, "ecsv",
      [&](AppState& state) {
        CKTABLE& clips = *state.clips;
        int files = 0;
        // The one set is handed to every WriteEcsv call, so it has to live outside the loop for a
        // name taken by an earlier clip to push a later one to the next free suffix.
        std::set<std::string> taken;  // names are unique over the whole export
        for (int line = 0; line < clips.lineCount(); ++line) {
          if (!clips.IsLinePresent(line) || clips.GetInt(line, ClipCol::o) <= 0) continue;
          SelectClip(state, line, true);
          // The files go beside the clip unless -o names a directory.
          if (toDirectory) clips.SetText(line, ClipCol::directory, state.settings.outdir);
          files += WriteEcsv(state, &taken);
        }
        std::fprintf(stderr, "%d ECSV files\n", files);
        // The lambda gives 1 when at least one file was written and 0 when none was, e.g. 0 for a
        // directory without analysed clips.
        return files > 0 ? 1 : 0;
      },
      true);
}

const CommandRegistration kRegistration{
    Command{"ecsv",
            "write the ECSV files of the objects of clip directories",
            "usage: kv2cli ecsv [-o DIR] DIR...\n\n"
            "Scans each DIR as \"read dir\" does and writes, for every object of every\n"
            "analysed clip, one ECSV file (UTC time, right ascension, declination,\n"
            "azimuth, altitude and magnitude per frame) named\n"
            "<yyyy-mm-dd>T<hh>_<mm>_<ss>_KV2_<lid>_<sid>.ecsv, beside the clip or in DIR\n"
            "given with -o. A file there is replaced only when it holds the same object;\n"
            "any other file keeps its name and the object takes the next free one\n"
            "(_2, _3 ...), which is said.\n\n"
            "example: kv2cli ecsv -o ~/ecsv /data/clips/2024-08-12",
            {outputOption("directory for the files (default: each clip's directory)")},
            runEcsv}};

}  // namespace
}  // namespace kv2::cli
