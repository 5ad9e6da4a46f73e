/*
 * Reads typed option values from the parsed command line and formats help text. values collects
 * every value stored under a name, in container order. intValue and doubleValue return the
 * fallback when the option is absent. On malformed text they set error and return false, leaving
 * out untouched. commonOptions lists the options every command shares, and formatOptions lays out
 * help lines for any list.
 */
#include "app/cli/args.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace kv2::cli {

std::string Args::value(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

std::vector<std::string> Args::values(const std::string& name) const {
  std::vector<std::string> out;
  auto range = values_.equal_range(name);
  for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
  return out;
}

bool Args::intValue(const std::string& name, int fallback, int& out, std::string& error) const {
  if (!has(name)) {
    out = fallback;
    return true;
  }
  const std::string text = value(name);
  char* end = nullptr;
  // errno is cleared so that only this call's overflow is seen.
  errno = 0;
  long parsed = std::strtol(text.c_str(), &end, 10);
  // Rejects empty text and trailing characters ("12x" leaves end on 'x'). It also rejects overflow
  // and values outside -2147483647..2147483647.
  if (text.empty() || *end != '\0' || errno != 0 || parsed < -2147483647L || parsed > 2147483647L) {
    error = "option --" + name + ": not a whole number: " + text;
    return false;
  }
  out = static_cast<int>(parsed);
  return true;
}

bool Args::doubleValue(const std::string& name, double fallback, double& out,
                       std::string& error) const {
  if (!has(name)) {
    out = fallback;
    return true;
  }
  const std::string text = value(name);
  char* end = nullptr;
  errno = 0;
  double parsed = std::strtod(text.c_str(), &end);
  // strtod reads "nan" and "inf", which every range check lets through.
  if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(parsed)) {
    error = "option --" + name + ": not a finite number: " + text;
    return false;
  }
  out = parsed;
  return true;
}

const std::vector<OptionSpec>& commonOptions() {
  // Built once, on first use, and shared by every caller.
  static const std::vector<OptionSpec> specs = {
      {"home", true, "program directory (settings, tables, catalogues, maps)", "DIR"},
      {"help", false, "show this help", ""},
      {"quiet", false, "no progress line", ""},
      {"verbose", false, "the progress texts of every frame or iteration, as lines", ""},
      {"yes", false, "answer yes to every question", ""},
      {"no", false, "answer no to every question", ""},
  };
  return specs;
}

std::string formatOptions(const std::vector<OptionSpec>& specs) {
  std::string out;
  for (const auto& spec : specs) {
    std::string left = "  --" + spec.name;
    if (spec.takesValue)
      left += " " + (spec.valueName.empty() ? std::string("VALUE") : spec.valueName);
    // Option columns are padded to 24 characters. Longer ones such as "--verbose" with a long
    // value name get two spaces instead, so the help text never touches them.
    if (left.size() < 24)
      left.resize(24, ' ');
    else
      left += "  ";
    out += left + spec.help + "\n";
  }
  return out;
}

}  // namespace kv2::cli
