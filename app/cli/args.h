// The options and arguments of one kv2cli command: what each command
// declares (OptionSpec) and what the command line gave (Args). The parsing
// itself is in command_line.*.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kv2::cli {

// What an option's value must be; checked while the command line is parsed.
enum class ValueKind { Text, WholeNumber, Number };

struct OptionSpec {
  std::string name;  // without the leading dashes
  bool takesValue = false;
  std::string help;       // one line
  std::string valueName;  // e.g. "DIR"
  ValueKind kind = ValueKind::Text;
};

class Args {
 public:
  bool has(const std::string& name) const { return values_.count(name) != 0; }
  std::string value(const std::string& name, const std::string& fallback = {}) const;
  // All values of an option given more than once, in order.
  std::vector<std::string> values(const std::string& name) const;
  // Parses a number option; false with an error text when it does not convert
  // (or, for a double, is not finite: "nan", "inf", "1e400").
  bool intValue(const std::string& name, int fallback, int& out, std::string& error) const;
  bool doubleValue(const std::string& name, double fallback, double& out, std::string& error) const;
  const std::vector<std::string>& positional() const { return positional_; }
  // Adds one more value of an option (an empty one for a flag).
  void add(const std::string& name, const std::string& value) { values_.emplace(name, value); }
  void addPositional(const std::string& argument) { positional_.push_back(argument); }
  // Gives an option one value, in place of any it had.
  void set(const std::string& name, const std::string& value) {
    values_.erase(name);
    values_.emplace(name, value);
  }

 private:
  std::multimap<std::string, std::string> values_;
  std::vector<std::string> positional_;
};

// The options every command accepts (--home, --help, --quiet, --yes, --no).
const std::vector<OptionSpec>& commonOptions();
// Formats an option list for help texts.
std::string formatOptions(const std::vector<OptionSpec>& specs);

}  // namespace kv2::cli
