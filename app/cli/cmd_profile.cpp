// kv2cli profile new / show / set / list: camera profile files of PROF
// without the desktop program. Values keep the limits of the profile page's
// editors, and a profile file is written whole or not at all.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/cli/command.h"
#include "astro/calibration/profile_file.h"
#include "core/profile_store.h"
#include "core/storage/path_join.h"
#include "core/storage/program_dir.h"
#include "core/storage/setting_values.h"
#include "core/storage/settings.h"

namespace kv2::cli {
namespace {

// Returns 2, the argument-error status; file read and write failures return 1 separately.
int fail(const std::string& text) {
  std::fprintf(stderr, "kv2cli profile: %s\n", text.c_str());
  return 2;
}

// Built on the heap and filled with defaults for the given home, so that every profile read or
// change starts from the same base values.
std::unique_ptr<Settings> defaults(const std::string& home) {
  auto settings = std::make_unique<Settings>();  // large: not on the stack
  setSettingsDefaults(*settings, home, home);
  return settings;
}

// Prints the fields in the order of profileFields(), each as its column name followed by the text
// the settings give for its key.
void printFields(const Settings& settings) {
  for (const ProfileField& field : profileFields())
    std::printf("%-10s %s\n", field.column, settingValueText(settings, field.key).c_str());
}

// The options of "profile new" and the fields they set; a longitude west of
// Greenwich may be given negative.
struct NewOption {
  const char* option;
  const char* field;
  bool required;
};
// The order of this table sets both the order of the pairs handed to setProfileFields and which
// missing required option is reported first.
constexpr NewOption kNewOptions[] = {
    {"lon", "lng", true},  {"lat", "lat", true},  {"alt", "alt", true},   {"tz", "tz", true},
    {"az", "az", true},    {"el", "ev", true},    {"roll", "rot", false}, {"fov", "vx", true},
    {"lid", "lid", false}, {"sid", "sid", false},
};

// Turns a west longitude into degrees east: "-71.5" becomes std::to_string(288.5), that is
// "288.500000". The text is returned unchanged when it is not wholly numeric, is not negative or
// is below -180, leaving the judgement to setProfileFields.
std::string eastLongitude(const std::string& text) {
  try {
    size_t used = 0;
    const double value = std::stod(text, &used);
    // used == text.size() refuses trailing characters such as "-71.5W", and an exception from stod
    // is swallowed so that the original text passes on.
    if (used == text.size() && value < 0 && value >= -180) return std::to_string(value + 360);
  } catch (const std::exception&) {
  }
  return text;
}

int newProfile(const Args& args, const std::string& home, const std::vector<std::string>& words) {
  // Exactly one name is accepted after "new".
  if (words.size() != 1) return fail("usage: profile new NAME --lon DEG ... (see --help)");
  // An empty result means the name was refused as a plain file name.
  const std::string name = newProfileFileName(words[0]);
  if (name.empty()) return fail("'" + words[0] + "' is no plain file name");
  std::vector<std::string> pairs;
  for (const NewOption& option : kNewOptions) {
    // A missing required option fails before any file is touched; a missing optional one simply
    // adds no pair.
    if (!args.has(option.option)) {
      if (option.required) return fail(std::string("give --") + option.option);
      continue;
    }
    std::string value = args.value(option.option);
    if (std::string(option.option) == "lon") value = eastLongitude(value);
    pairs.push_back(std::string(option.field) + "=" + value);
  }
  if (args.has("size")) {
    const std::string size = args.value("size");
    // The value is split at the first 'x', so "1920x1080" gives cx=1920 and cy=1080. Neither part
    // is checked here; setProfileFields judges them.
    const size_t x = size.find('x');
    if (x == std::string::npos) return fail("--size wants WIDTHxHEIGHT, e.g. 1920x1080");
    pairs.push_back("cx=" + size.substr(0, x));
    pairs.push_back("cy=" + size.substr(x + 1));
  }
  auto settings = defaults(home);
  std::string error;
  // All pairs are applied to the in-memory defaults before anything is written, so a refused pair
  // leaves the disk untouched.
  if (!setProfileFields(*settings, pairs, &error)) return fail(error);
  const std::string dir = joinPath(home, kProfileDirName);
  const std::string path = joinPath(dir, name);
  // The error_code overloads do not throw: a failed existence test counts as absent, and a failed
  // directory creation shows up as an error from writeProfile.
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && !args.has("force"))
    return fail(path + " exists; give --force to replace it");
  std::filesystem::create_directories(dir, ec);
  if (!writeProfile(path, *settings, &error)) {
    std::fprintf(stderr, "kv2cli profile: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", path.c_str());
  return 0;
}

// The argument is resolved as a name or a file by profilePath; an empty result means neither was
// accepted.
int showProfile(const std::string& home, const std::vector<std::string>& words) {
  if (words.size() != 1) return fail("usage: profile show NAME|FILE");
  const std::string path = profilePath(home, words[0]);
  if (path.empty()) return fail("'" + words[0] + "' is no profile name");
  auto settings = defaults(home);
  std::string error;
  // The file is read over the defaults, and the fields printed afterwards are those defaults
  // overlaid by the file.
  if (!readProfile(path, *settings, &error)) {
    std::fprintf(stderr, "kv2cli profile: %s\n", error.c_str());
    return 1;
  }
  std::printf("%-10s %s\n", "file", path.c_str());
  printFields(*settings);
  return 0;
}

// Reads the profile, applies every KEY=VALUE pair, writes the whole file back, and echoes the
// stored values.
int setProfile(const std::string& home, const std::vector<std::string>& words) {
  if (words.size() < 2) return fail("usage: profile set NAME|FILE KEY=VALUE...");
  const std::string path = profilePath(home, words[0]);
  if (path.empty()) return fail("'" + words[0] + "' is no profile name");
  auto settings = defaults(home);
  std::string error;
  if (!readProfile(path, *settings, &error)) {
    std::fprintf(stderr, "kv2cli profile: %s\n", error.c_str());
    return 1;
  }
  const std::vector<std::string> pairs(words.begin() + 1, words.end());
  // Refused pairs return 2 before writeProfile, so the file stays as it was.
  if (!setProfileFields(*settings, pairs, &error)) return fail(error);
  if (!writeProfile(path, *settings, &error)) {
    std::fprintf(stderr, "kv2cli profile: %s\n", error.c_str());
    return 1;
  }
  // The echo prints each field's canonical column and the value as now stored, not the text given.
  // field is used without a null check, so this relies on every key that setProfileFields accepted
  // being found by findProfileField.
  for (const std::string& pair : pairs) {
    const ProfileField* field = findProfileField(pair.substr(0, pair.find('=')));
    std::printf("%s=%s\n", field->column, settingValueText(*settings, field->key).c_str());
  }
  return 0;
}

// Reads each listed file into fresh defaults, so that values from one profile never carry into the
// next. An unreadable file prints "(no profile)", and the listing always returns 0.
int listProfileFiles(const std::string& home) {
  for (const std::string& name : listProfiles(home)) {
    auto settings = defaults(home);
    std::string error;
    if (!readProfile(joinPath(joinPath(home, kProfileDirName), name), *settings, &error)) {
      std::printf("%-28s (no profile)\n", name.c_str());
      continue;
    }
    const CameraProfile& p = settings->profile;
    // Only the summary fields are shown here; the angles are printed with two decimals and the
    // position with four.
    std::printf("%-28s lid=%s sid=%s lng=%.4f lat=%.4f az=%.2f ev=%.2f fovh=%.2f %dx%d\n",
                name.c_str(), p.p_lid, p.p_sid, p.p_lng, p.p_lat, p.p_az, p.p_ev, p.p_vx,
                settings->cx, settings->cy);
  }
  return 0;
}

int runProfile(const Args& args) {
  std::string home;
  // With no resolvable program directory the command returns 2 before any verb is examined.
  if (!resolveProgramDir(programDirSources(args.value("home")), home)) return 2;
  const std::vector<std::string>& all = args.positional();
  if (all.empty()) return fail("say new, show, set or list (see --help)");
  const std::string verb = all.front();
  // The first positional word is the verb; the rest are handed to it.
  const std::vector<std::string> words(all.begin() + 1, all.end());
  if (verb == "new") return newProfile(args, home, words);
  if (verb == "show") return showProfile(home, words);
  if (verb == "set") return setProfile(home, words);
  // list refuses any extra words rather than ignoring them.
  if (verb == "list") return words.empty() ? listProfileFiles(home) : fail("list takes no names");
  return fail("'" + verb + "' is none of new, show, set, list (see --help)");
}

// Every option except force takes a value. The help text tells users to write negative values with
// '=' (for example --lon=-71.5), so that the minus sign is taken as part of the value.
const CommandRegistration kRegistration{
    Command{"profile",
            "make, show, change and list camera profiles (PROF)",
            "usage: kv2cli profile [--home DIR] new NAME --lon DEG --lat DEG --alt M --tz S\n"
            "                      --az DEG --el DEG [--roll DEG] --fov DEG [--size WxH]\n"
            "                      [--lid ID --sid ID] [--force]\n"
            "       kv2cli profile [--home DIR] show NAME|FILE\n"
            "       kv2cli profile [--home DIR] set NAME|FILE KEY=VALUE...\n"
            "       kv2cli profile [--home DIR] list\n\n"
            "A profile describes one camera at one station; the program keeps profiles as\n"
            "files in PROF of the program directory. new writes PROF/NAME (NAME.XML when\n"
            "NAME lacks .XML) from the given station (longitude east, negative for west;\n"
            "latitude; height in metres; clock offset from UTC in seconds, 32400 for UTC+9),\n"
            "pointing (azimuth from north through east, elevation, roll) and horizontal field\n"
            "of view; the lens and photometric values start at the program's defaults and\n"
            "calibration refines them. An existing file is replaced only with --force.\n"
            "Negative values go with '=': --lon=-71.5.\n\n"
            "show prints every field of a profile file (an analysis record too). set\n"
            "changes fields: KEY is a field as show names it (lng, az, vx, k3, maxLev ...),\n"
            "the page's caption (fovh, levH ...) or the settings key (AP.p_az); the values\n"
            "keep the profile page's limits (az 0 to 360, ev -90 to 90, fovh 1 to 360,\n"
            "k2..k4 -1 to 1 ...). Nothing is written when any pair is refused. list shows\n"
            "each profile of PROF.\n\n"
            "kv2cli analyze --profile NAME analyses with a profile; the clip directory table\n"
            "(KV2_DIR.csv) can name one per directory.\n\n"
            "Exit status: 0 done, 1 the file is missing, holds no profile or cannot be\n"
            "written, 2 bad arguments.\n\n"
            "example: kv2cli profile new cam1 --lon 139.7 --lat 35.7 --alt 40 --tz 32400 \\\n"
            "           --az 120 --el 40 --fov 60 --size 1920x1080 --lid Tokyo --sid TK1",
            {{"lon", true, "station longitude, degrees east", "DEG"},
             {"lat", true, "station latitude, degrees north", "DEG"},
             {"alt", true, "station height above sea level, metres", "M"},
             {"tz", true, "clock offset from UTC, seconds", "S"},
             {"az", true, "azimuth of the image centre, degrees", "DEG"},
             {"el", true, "elevation of the image centre, degrees", "DEG"},
             {"roll", true, "rotation of the image, degrees (default 0)", "DEG"},
             {"fov", true, "horizontal field of view, degrees", "DEG"},
             {"size", true, "frame size (default 640x480)", "WxH"},
             {"lid", true, "location (station) identifier", "ID"},
             {"sid", true, "camera identifier", "ID"},
             {"force", false, "replace an existing profile file", ""}},
            runProfile}};

}  // namespace
}  // namespace kv2::cli
