// kv2cli settings --home DIR KEY=VALUE...: sets keys of the settings file of
// a program directory (the station and camera names, for example) without
// the desktop program, and prints the keys it set.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/cli/command.h"
#include "core/storage/settings.h"
#include "core/storage/settings_file.h"

namespace kv2::cli {
namespace {

int fail(const std::string& text) {
  std::fprintf(stderr, "kv2cli settings: %s\n", text.c_str());
  return 2;
}

// The key of that name; the stored trailing blank of some keys is optional.
const SettingKey* findKey(const std::string& name) {
  for (const SettingKey& key : settingsKeys()) {
    std::string stored = key.key;
    if (stored == name) return &key;
    while (!stored.empty() && stored.back() == ' ') stored.pop_back();
    if (stored == name) return &key;
  }
  return nullptr;
}

// Stores text into the key's field; false when it is no value of its type.
bool setValue(Settings& settings, const SettingKey& key, const std::string& text) {
  void* field = key.field(settings);
  char* end = nullptr;
  errno = 0;
  switch (key.type) {
    case SettingType::Int32: {
      const long value = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX)
        return false;
      *static_cast<int32_t*>(field) = static_cast<int32_t>(value);
      return true;
    }
    case SettingType::Float32: {
      const float value = std::strtof(text.c_str(), &end);
      if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value)) return false;
      *static_cast<float*>(field) = value;
      return true;
    }
    case SettingType::Text:
      if (text.size() + 1 > static_cast<size_t>(key.capacity)) return false;
      std::memcpy(field, text.c_str(), text.size() + 1);
      return true;
  }
  return false;
}

int runSettings(const Args& args) {
  const std::string home = args.value("home");
  if (home.empty()) return fail("give the program directory with --home DIR");
  if (args.positional().empty()) return fail("give at least one KEY=VALUE (see --help)");
  auto settings = std::make_unique<Settings>();  // large: not on the stack
  setSettingsDefaults(*settings, home, home);
  auto file = std::make_unique<CAppUty>();
  readSettings(*settings, *file, home, home);
  // Every pair is checked before anything is written.
  for (const std::string& pair : args.positional()) {
    const size_t eq = pair.find('=');
    if (eq == std::string::npos) return fail("'" + pair + "' is no KEY=VALUE");
    const SettingKey* key = findKey(pair.substr(0, eq));
    if (!key) return fail("no settings key " + pair.substr(0, eq));
    if (!setValue(*settings, *key, pair.substr(eq + 1)))
      return fail("'" + pair.substr(eq + 1) + "' is no value for " + pair.substr(0, eq));
  }
  if (!writeSettings(*settings, *file, home)) return 1;
  for (const std::string& pair : args.positional()) std::printf("%s\n", pair.c_str());
  return 0;
}

const CommandRegistration kRegistration{Command{
    "settings",
    "set keys of the settings file of a program directory",
    "usage: kv2cli settings --home DIR KEY=VALUE...\n\n"
    "Reads KV2_PARAM.KVS of the program directory DIR (defaults when there is none),\n"
    "sets each KEY to VALUE and writes the file whole. Nothing is written when a key\n"
    "is unknown or a value does not fit it. The keys are those of the settings file,\n"
    "for example AP.p_lid (station id), AP.p_sid (camera id), AP.p_oname (observer),\n"
    "AP.p_cam and AP.p_lens; exports and analysis records carry them.\n\n"
    "Exit status: 0 written, 1 the file could not be written, 2 bad arguments.\n\n"
    "example: kv2cli settings --home ~/kv2 AP.p_lid=Tokyo AP.p_sid=TK1 AP.p_oname=Ito",
    {},
    runSettings}};

}  // namespace
}  // namespace kv2::cli
