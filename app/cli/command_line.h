// kv2cli's command line: which command, its options and its arguments.
#pragma once

#include <string>
#include <vector>

#include "app/cli/args.h"
#include "app/cli/command.h"

namespace kv2::cli {

struct CommandLine {
  const Command* command = nullptr;  // null for the program's own --help / --version
  bool wantsVersion = false;
  bool wantsUsage = false;
  Args args;
};

// Parses the arguments after the program name against the registered
// commands and their options (each command's own and the common ones). False
// with an error text on an unknown command or option, a missing value or a
// value of the wrong kind; out.command then names the command concerned, if
// the words got that far.
bool parseCommandLine(const std::vector<std::string>& argv, CommandLine& out, std::string& error);

}  // namespace kv2::cli
