// kv2cli: the headless front end. Dispatches to the registered subcommands.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/command.h"
#include "app/cli/command_line.h"
#include "platform/headless/headless_ui.h"
#include "platform/ui_hooks.h"

namespace {

// The commands are listed sorted by name, whatever order their registrations ran in.
void printUsage() {
  std::printf("KorvaneV2 %s - meteor clip analysis, headless\n\n", KV2_VERSION_TEXT);
  std::printf("usage: kv2cli COMMAND [options] [arguments]\n\ncommands:\n");
  std::vector<const kv2::cli::Command*> commands;
  for (const auto& command : kv2::cli::registeredCommands()) commands.push_back(&command);
  std::sort(commands.begin(), commands.end(), [](auto* a, auto* b) { return a->name < b->name; });
  for (const auto* command : commands)
    std::printf("  %-12s %s\n", command->name.c_str(), command->summary.c_str());
  std::printf("\nglobal options:\n  --version   print the version\n  --help      this text\n");
  std::printf("\n'kv2cli COMMAND --help' shows the options of a command.\n");
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0], the program name, is left out.
  const std::vector<std::string> words(argv + 1, argv + argc);
  kv2::cli::CommandLine line;
  std::string error;
  if (!kv2::cli::parseCommandLine(words, line, error)) {
    // An error found inside a command carries that command's name, so the message reads "kv2cli
    // NAME: ...".
    if (line.command) {
      std::fprintf(stderr, "kv2cli %s: %s\n", line.command->name.c_str(), error.c_str());
    } else {
      std::fprintf(stderr, "kv2cli: %s\n", error.c_str());
    }
    return 2;
  }
  // --version is answered here only when no command was chosen.
  if (line.wantsVersion && !line.command) {
    std::printf("KorvaneV2 V%s\n", KV2_VERSION_TEXT);
    return 0;
  }
  if (!line.command) {
    printUsage();
    // A bare kv2cli prints the usage but exits with 2, while asking for it with help or --help
    // exits with 0.
    return words.empty() ? 2 : 0;
  }
  const kv2::cli::Command* command = line.command;
  const kv2::cli::Args& parsed = line.args;
  // A command's --help prints its usage text, followed by its own options and then the common
  // ones.
  if (parsed.has("help")) {
    std::printf("%s\n\noptions:\n%s%s", command->usage.c_str(),
                kv2::cli::formatOptions(command->options).c_str(),
                kv2::cli::formatOptions(kv2::cli::commonOptions()).c_str());
    return 0;
  }
  // Static, so the object handed to setUiHooks lives until the program exits.
  static kv2::HeadlessUi headless;
  // The options are set before the front end is installed, so the command sees them from its first
  // message on.
  if (parsed.has("quiet")) headless.setShowProgress(false);
  if (parsed.has("verbose")) headless.setVerbose(true);
  if (parsed.has("no")) headless.setDefaultAnswer(kv2::Answer::No);
  kv2::setUiHooks(&headless);
  const int status = command->run(parsed);
  // An in-place progress line left open is ended, so later output starts on its own line.
  headless.endProgressLine();
  return status;
}
