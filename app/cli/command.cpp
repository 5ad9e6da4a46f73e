/*
 * Holds the commands that static CommandRegistration objects add, in one list; findCommand scans
 * it in registration order and returns the first name match, or null.
 */
#include "app/cli/command.h"

namespace kv2::cli {

namespace {
std::vector<Command>& registry() {
  // The list is built on first use, so registrations made during the static initialization of
  // other files find it ready.
  static std::vector<Command> commands;
  return commands;
}
}  // namespace

CommandRegistration::CommandRegistration(Command command) {
  registry().push_back(std::move(command));
}

const std::vector<Command>& registeredCommands() { return registry(); }

// The returned pointer points into the vector, so it stays valid only while no further command is
// registered, since push_back may reallocate.
const Command* findCommand(const std::string& name) {
  for (const auto& command : registry())
    if (command.name == name) return &command;
  return nullptr;
}

}  // namespace kv2::cli
