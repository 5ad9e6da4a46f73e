// Reads an ECSV file with astropy (the system's Python with python3-astropy)
// and returns what it found, for tests that check files as networks read them.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kv2::test {

// "names", "units", "dtypes", "rows", one "row" per row (comma-separated
// values), "meta <key>" per header entry and "status" (0 when astropy read
// the file). A traceback comes back under "Traceback".
inline std::multimap<std::string, std::string> readWithAstropy(const std::string& path) {
  const std::string command =
      "/usr/bin/python3 '" KV2_SOURCE_DIR "/tests/reports/read_ecsv.py' '" + path + "' 2>&1";
  std::multimap<std::string, std::string> out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t space = text.find(' ');
    std::string key = text.substr(0, space);
    std::string value = space == std::string::npos ? "" : text.substr(space + 1);
    if (key == "meta") {
      const size_t eq = value.find('=');
      key = "meta " + value.substr(0, eq);
      value = value.substr(eq + 1);
    }
    out.emplace(key, value);
  }
  out.emplace("status", std::to_string(pclose(pipe)));
  return out;
}

// The value of key, or "<missing key>".
inline std::string one(const std::multimap<std::string, std::string>& m, const std::string& key) {
  auto it = m.find(key);
  return it == m.end() ? "<missing " + key + ">" : it->second;
}

// Every value of key, in order.
inline std::vector<std::string> all(const std::multimap<std::string, std::string>& m,
                                    const std::string& key) {
  std::vector<std::string> values;
  for (auto [it, end] = m.equal_range(key); it != end; ++it) values.push_back(it->second);
  return values;
}

}  // namespace kv2::test
