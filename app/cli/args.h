// A small command-line parser: options "--name value" / "--name=value",
// flags "--name", and positional arguments in order. "-h" is --help and
// "-o" is --out.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kv2::cli {

struct OptionSpec {
  std::string name;       // without the leading dashes
  bool takesValue = false;
  std::string help;       // one line
  std::string valueName;  // e.g. "DIR"
};

class Args {
 public:
  // Parses argv against the specs; false with an error text on unknown
  // options or a missing value.
  bool parse(const std::vector<std::string>& argv, const std::vector<OptionSpec>& specs,
             std::string& error);

  bool has(const std::string& name) const { return values_.count(name) != 0; }
  std::string value(const std::string& name, const std::string& fallback = {}) const;
  // All values of an option given more than once, in order.
  std::vector<std::string> values(const std::string& name) const;
  // Parses a number option; false with an error text when it does not convert.
  bool intValue(const std::string& name, int fallback, int& out, std::string& error) const;
  bool doubleValue(const std::string& name, double fallback, double& out,
                   std::string& error) const;
  const std::vector<std::string>& positional() const { return positional_; }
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
