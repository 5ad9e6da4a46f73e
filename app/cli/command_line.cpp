/*
 * Turns kv2cli's words into a CommandLine with CLI11. Each registered command becomes a subcommand
 * that carries its own options, the common options it does not declare, and a catch-all for
 * positionals. parseCommandLine first settles the cases CLI11 need not see: no words, "help" and
 * an unknown first word. It then builds the parser, parses, and copies every given option and
 * positional of the chosen subcommand into out.args, with the words after "--" last. BoundCommand
 * keeps each Command next to its CLI11 objects, so the results can be read back after parsing.
 */
#include "app/cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace kv2::cli {

namespace {

// The switches CLI11 knows an option by: "--name", and "-h" / "-o" as the
// short forms of --help and --out.
std::string optionNames(const OptionSpec& spec) {
  std::string names = "--" + spec.name;
  if (spec.name == "help") names = "-h," + names;
  if (spec.name == "out") names = "-o," + names;
  return names;
}

CLI::Option* addOption(CLI::App& command, const OptionSpec& spec) {
  // A flag takes no value; only its count is read after parsing.
  if (!spec.takesValue) return command.add_flag(optionNames(spec), spec.help);
  // One value per occurrence; an option given more than once keeps every value.
  CLI::Option* option = command.add_option(optionNames(spec), spec.help)
                            ->allow_extra_args(false)
                            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  switch (spec.kind) {
    case ValueKind::Text:
      break;
    case ValueKind::WholeNumber:
      // The value is only checked, never converted. A failed lexical_cast into an int rejects text
      // such as "1.5" or "x", and an empty returned string means the value passes.
      option->check(CLI::Validator(
          [](std::string& text) {
            int value = 0;
            return CLI::detail::lexical_cast(text, value) ? std::string()
                                                          : "not a whole number: " + text;
          },
          "N"));
      break;
    case ValueKind::Number:
      option->check(CLI::Validator(
          [](std::string& text) {
            double value = 0;
            // isfinite also rejects infinities and NaN that lexical_cast may accept as doubles.
            return CLI::detail::lexical_cast(text, value) && std::isfinite(value)
                       ? std::string()
                       : "not a number: " + text;
          },
          "X"));
      break;
  }
  return option;
}

// Ties one Command to its CLI11 subcommand, to each of its option specs paired with the CLI11
// option made for it, and to the vector that collects its positionals.
struct BoundCommand {
  const Command* command = nullptr;
  CLI::App* app = nullptr;
  std::vector<std::pair<const OptionSpec*, CLI::Option*>> options;
  std::vector<std::string> arguments;
};

}  // namespace

bool parseCommandLine(const std::vector<std::string>& argv, CommandLine& out, std::string& error) {
  // Everything after "--" is an argument, whatever it looks like.
  const auto marker = std::find(argv.begin(), argv.end(), std::string("--"));
  std::vector<std::string> words(argv.begin(), marker);
  const std::vector<std::string> afterMarker(marker == argv.end() ? marker : marker + 1,
                                             argv.end());
  // No words at all, or the word "help", ask for the program usage without involving CLI11.
  if (words.empty() || words[0] == "help") {
    out.wantsUsage = true;
    return true;
  }
  // Only the program's own -h, --help or --version may come before a command; any other first word
  // must name a registered command, so a typo gets this message rather than a CLI11 one.
  if (words[0] != "--help" && words[0] != "-h" && words[0] != "--version" &&
      !findCommand(words[0])) {
    error = "unknown command '" + words[0] + "' (see kv2cli --help)";
    return false;
  }

  CLI::App program{"meteor clip analysis, headless", "kv2cli"};
  // Removing CLI11's built-in help flag makes -h/--help plain flags whose count is read back, so
  // parsing never stops to print CLI11's own help.
  program.set_help_flag();
  CLI::Option* usage = program.add_flag("-h,--help");
  CLI::Option* version = program.add_flag("--version");
  // At most one subcommand, and none is allowed when only the program's own flags are given.
  program.require_subcommand(0, 1);
  std::vector<BoundCommand> bound;
  bound.reserve(registeredCommands().size());
  for (const Command& command : registeredCommands()) {
    BoundCommand& b = bound.emplace_back();
    b.command = &command;
    b.app = program.add_subcommand(command.name, command.summary);
    // The subcommand's built-in help is removed too, so a --help after the command reaches the
    // option of that name, if one is declared.
    b.app->set_help_flag();
    for (const OptionSpec& spec : command.options)
      b.options.emplace_back(&spec, addOption(*b.app, spec));
    // A command may declare a common option itself, with its own help text.
    for (const OptionSpec& spec : commonOptions())
      if (!b.app->get_option_no_throw("--" + spec.name))
        b.options.emplace_back(&spec, addOption(*b.app, spec));
    b.app->add_option("arguments", b.arguments);
  }

  // CLI11 takes the words last to first.
  std::vector<std::string> reversed(words.rbegin(), words.rend());
  const BoundCommand* chosen = nullptr;
  try {
    program.parse(reversed);
  } catch (const CLI::ParseError& e) {
    // On an error, the subcommand CLI11 had marked as parsed, if any, is reported so that the
    // caller can put its name before the message.
    for (const BoundCommand& b : bound)
      if (b.app->parsed()) chosen = &b;
    if (chosen) out.command = chosen->command;
    error = e.what();
    return false;
  }
  // These counts come from the top-level flags only; a --help given after a command goes into
  // out.args instead.
  out.wantsUsage = usage->count() > 0;
  out.wantsVersion = version->count() > 0;
  for (const BoundCommand& b : bound)
    if (b.app->parsed()) chosen = &b;
  // No subcommand was chosen, so only the program's own flags were given.
  if (!chosen) return true;
  out.command = chosen->command;
  for (const auto& [spec, option] : chosen->options) {
    if (option->count() == 0) continue;
    if (!spec->takesValue) {
      // A flag is recorded once with an empty value, however often it was given.
      out.args.add(spec->name, {});
      continue;
    }
    // With TakeAll, each occurrence adds its own entry in command-line order; for example, "-o a
    // -o b" adds "a" and then "b".
    for (const std::string& value : option->results()) out.args.add(spec->name, value);
  }
  for (const std::string& argument : chosen->arguments) out.args.addPositional(argument);
  // Words after "--" come after the ordinary positionals, so "cmd a -- -b" gives "a" and then
  // "-b".
  for (const std::string& argument : afterMarker) out.args.addPositional(argument);
  return true;
}

}  // namespace kv2::cli
