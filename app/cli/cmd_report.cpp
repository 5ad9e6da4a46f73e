// kv2cli report DIR...: the report XML ("> Rxml") of the clips found.
#include "app/cli/command.h"
#include "app/cli/export_command.h"
#include "core/app_state.h"
#include "reports/report_xml.h"

namespace kv2::cli {
namespace {

// Hands the shared export path the command name "report" and a writer that produces the report
// from the state that path has prepared; whatever runExport returns becomes the exit status.
int runReport(const Args& args) {
  return runExport(args, "report", [](AppState& state) { return WriteReport(state); });
}

// Built during static initialisation, so the command is registered before any arguments are
// handled; its only option is the shared output option, and runReport is called with the parsed
// arguments.
const CommandRegistration kRegistration{
    Command{"report",
            "write the report XML of clip directories",
            "usage: kv2cli report [-o FILE|DIR] DIR...\n\n"
            "Scans each DIR as \"read dir\" does and writes the report: counts per station,\n"
            "per class by hour and by magnitude, and one element per classified object.\n"
            "The file M<yyyymmdd>_<hh>_<days>_<lid>_<sid>R.xml goes into the output directory\n"
            "of the settings, or into DIR given with -o; -o FILE writes that file. The\n"
            "stylesheet zyn_report.xsl is copied beside it when missing there. With more\n"
            "than 1000 objects --no leaves the object elements out.\n\n"
            "example: kv2cli report -o ~/reports /data/clips/2024-08-12",
            {outputOption("output file, or directory for the proposed name")},
            runReport}};

}  // namespace
}  // namespace kv2::cli
