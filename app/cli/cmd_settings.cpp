// kv2cli settings get [KEY...] / settings set KEY=VALUE...: reads and sets
// keys of the settings file of a program directory without the desktop
// program. Every value is checked against its key's kind and range before
// anything is written, and the file is written whole or not at all.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/command.h"
#include "core/storage/program_dir.h"
#include "core/storage/setting_values.h"
#include "core/storage/settings.h"
#include "core/storage/settings_file.h"

namespace kv2::cli {
namespace {

// Prints the message with the command's prefix to stderr and returns 2, the bad-arguments status,
// so callers can write "return fail(...)" and stop at once.
int fail(const std::string& text) {
  std::fprintf(stderr, "kv2cli settings: %s\n", text.c_str());
  return 2;
}

// The settings of the program directory: its file over the defaults.
struct LoadedSettings {
  // The same file object is filled by readSettings in load and later handed to writeSettings, so a
  // get and a set work on one read of the file.
  std::unique_ptr<Settings> settings = std::make_unique<Settings>();  // large: not on the stack
  std::unique_ptr<CAppUty> file = std::make_unique<CAppUty>();
};

// The defaults go in first and readSettings lays the file over them; in the other order the
// defaults would overwrite what the file holds. Both calls get the same documents directory.
void load(LoadedSettings& loaded, const std::string& home) {
  const std::string documents = documentsDirectory();
  setSettingsDefaults(*loaded.settings, home, documents);
  readSettings(*loaded.settings, *loaded.file, home, documents);
}

// Every name is looked up before anything is loaded, so an unknown key fails with status 2 and
// nothing is printed. With no names, all keys are listed in the order of settingsKeys(). A name
// given twice is printed twice.
int getKeys(const std::string& home, const std::vector<std::string>& names) {
  std::vector<const SettingKey*> keys;
  for (const std::string& name : names) {
    const SettingKey* key = findSettingKey(name);
    if (!key) return fail("no settings key " + name);
    keys.push_back(key);
  }
  if (names.empty())
    for (const SettingKey& key : settingsKeys()) keys.push_back(&key);
  LoadedSettings loaded;
  load(loaded, home);
  for (const SettingKey* key : keys)
    std::printf("%s=%s\n", settingKeyName(*key).c_str(),
                settingValueText(*loaded.settings, *key).c_str());
  return 0;
}

// The current settings are loaded first so that keys not named keep their values when the file is
// written whole. Each pair is split at its first '=', so the value may itself hold '=':
// "AP.p_oname=a=b" sets AP.p_oname to "a=b", and "KEY=" passes an empty value. setSettingFromText
// changes only the in-memory settings. Any bad pair returns before writeSettings, so a failure on
// the third pair leaves the file as it was, even though the first two were accepted in memory.
int setKeys(const std::string& home, const std::vector<std::string>& pairs) {
  if (pairs.empty()) return fail("give at least one KEY=VALUE (see --help)");
  LoadedSettings loaded;
  load(loaded, home);
  // Every pair is checked before anything is written.
  std::vector<const SettingKey*> keys;
  for (const std::string& pair : pairs) {
    const size_t eq = pair.find('=');
    if (eq == std::string::npos) return fail("'" + pair + "' is no KEY=VALUE");
    const SettingKey* key = findSettingKey(pair.substr(0, eq));
    if (!key) return fail("no settings key " + pair.substr(0, eq));
    std::string error;
    if (!setSettingFromText(*loaded.settings, *key, pair.substr(eq + 1), &error))
      return fail(error);
    keys.push_back(key);
  }
  // A failed write gives status 1. The keys are then printed from the stored settings, so the
  // output shows each value as it was kept, which can differ from the text given.
  if (!writeSettings(*loaded.settings, *loaded.file, home)) return 1;
  for (const SettingKey* key : keys)
    std::printf("%s=%s\n", settingKeyName(*key).c_str(),
                settingValueText(*loaded.settings, *key).c_str());
  return 0;
}

// No program directory gives status 2. The first positional word is the verb, and the words after
// it are handed to get or set.
int runSettings(const Args& args) {
  std::string home;
  if (!resolveProgramDir(programDirSources(args.value("home")), home)) return 2;
  std::vector<std::string> words = args.positional();
  if (words.empty()) return fail("say get or set (see --help)");
  const std::string verb = words.front();
  if (verb == "get") return getKeys(home, {words.begin() + 1, words.end()});
  if (verb == "set") return setKeys(home, {words.begin() + 1, words.end()});
  // The older form without a verb: settings KEY=VALUE...
  if (verb.find('=') != std::string::npos) return setKeys(home, words);
  return fail("'" + verb + "' is neither get nor set (see --help)");
}

// Registers the command with no options of its own, so only the common ones such as --home reach
// runSettings.
const CommandRegistration kRegistration{
    Command{"settings",
            "read or set keys of the settings file of a program directory",
            "usage: kv2cli settings [--home DIR] get [KEY...]\n"
            "       kv2cli settings [--home DIR] set KEY=VALUE...\n\n"
            "get prints KEY=VALUE for each KEY (every key when none is given) from\n"
            "KV2_PARAM.KVS of the program directory, or the defaults when there is none.\n"
            "set checks every KEY=VALUE, then writes the file whole and prints the keys as\n"
            "stored. Nothing is written when a key is unknown or a value does not fit it:\n"
            "numbers must be finite numbers of the key's kind, and keys a page edits keep\n"
            "the limits of its editor (AP.p_lng 0 to 360, AP.p_lat -90 to 90, AP.p_tz\n"
            "-86400 to 86400, AP.m_slev 0 to 512, AP.u_trimhead 10 to 100 ...); on/off\n"
            "keys such as AP.a_pos, AP.a_M, AP.p_inter take 0 or 1. An\n"
            "AP.p_rot above 180 is stored as the same angle less 360. Texts take at most\n"
            "255 characters (1023 for directories) on one line. The trailing blank some keys\n"
            "are stored with may be left out. The older form without set still works.\n\n"
            "The keys a profile carries (AP.p_lid station id, AP.p_sid camera id,\n"
            "AP.p_oname observer, AP.p_az, AP.p_ev ...) are those of the profile in force\n"
            "when no profile is chosen; see kv2cli profile for profile files.\n\n"
            "Exit status: 0 done, 1 the file could not be written, 2 bad arguments.\n\n"
            "examples: kv2cli settings --home ~/kv2 get AP.a_pos AP.p_lid\n"
            "          kv2cli settings --home ~/kv2 set AP.p_lid=Tokyo AP.p_sid=TK1 AP.a_pos=1",
            {},
            runSettings}};

}  // namespace
}  // namespace kv2::cli
