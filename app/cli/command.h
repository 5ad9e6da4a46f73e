// Subcommands of kv2cli. Each command lives in its own cmd_*.cpp file and
// registers itself with a static CommandRegistration.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/cli/args.h"

namespace kv2::cli {

struct Command {
  std::string name;
  std::string summary;  // one line for the command list
  std::string usage;    // full help text: synopsis, options, examples
  std::vector<OptionSpec> options;
  // Runs with the parsed arguments; returns the process exit status.
  std::function<int(const Args&)> run;
};

struct CommandRegistration {
  explicit CommandRegistration(Command command);
};

const std::vector<Command>& registeredCommands();
const Command* findCommand(const std::string& name);

}  // namespace kv2::cli
