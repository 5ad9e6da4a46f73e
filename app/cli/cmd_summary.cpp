// kv2cli summary DIR...: the period summary ("> Mcsv") of the clips found.
#include "app/cli/command.h"
#include "app/cli/export_command.h"
#include "core/app_state.h"
#include "reports/period_summary.h"

namespace kv2::cli {
namespace {

// --group defaults to 0. A value intValue cannot read, or a negative one, ends with status 2 and a
// fixed message; the error text from intValue is not printed. Otherwise the shared export path is
// run with a writer that captures group and args by reference and passes the --ctrl flag to
// WritePeriodSummary.
int runSummary(const Args& args) {
  int group = 0;
  std::string error;
  if (!args.intValue("group", 0, group, error) || group < 0) {
    std::fprintf(stderr, "kv2cli summary: --group wants a number from 0 on\n");
    return 2;
  }
  return runExport(args, "summary", [&](AppState& state) {
    return WritePeriodSummary(state, group, args.has("ctrl"));
  });
}

// The options are the shared output option, the --ctrl flag and --group, which is declared as a
// whole number.
const CommandRegistration kRegistration{Command{
    "summary",
    "write the period summary CSV of clip directories",
    "usage: kv2cli summary [-o FILE|DIR] [--ctrl] [--group N] DIR...\n\n"
    "Scans each DIR as \"read dir\" does and writes one CSV row per classified\n"
    "object (type classes such as __noise left out). The file is named after the\n"
    "earliest clip, the days covered and the station, M<yyyymmdd>_<hh>_<days>_<lid>_<sid>.csv,\n"
    "in the output directory of the settings, or in DIR given with -o; -o FILE\n"
    "writes that file. An existing file is replaced (--no keeps it).\n\n"
    "example: kv2cli summary -o ~/reports /data/clips/2024-08-12",
    {outputOption("output file, or directory for the proposed name"),
     {"ctrl", false, "mark the rows with X and scale the altitude by the middle elevation", ""},
     {"group", true, "sweep group number (0: a normal summary)", "N", ValueKind::WholeNumber}},
    runSummary}};

}  // namespace
}  // namespace kv2::cli
