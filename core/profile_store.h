// Profile files by name, without the desktop program: where PROF/NAME is,
// which profiles there are, a profile file read into settings and settings
// written as a profile file (whole or not at all), and the fields of a
// profile by the names its file gives them.
#pragma once

#include <string>
#include <vector>

#include "core/storage/settings.h"

namespace kv2 {

// A profile named on the command line: a path when it holds a '/', else a
// file of PROF in the program directory (NAME, or NAME.XML when only that
// exists). Empty when a plain name is no file name ("..", empty).
std::string profilePath(const std::string& programDir, const std::string& nameOrFile);

// The file name a new profile NAME gets: NAME when it ends in .XML (any
// case), else NAME.XML. Empty for a name that is no plain file name.
std::string newProfileFileName(const std::string& name);

// The profile files of PROF (*.XML), sorted.
std::vector<std::string> listProfiles(const std::string& programDir);

// Reads the profile of a file (a profile file or an analysis record) into
// settings; whatever the file lacks keeps its value. False with the reason
// when the file is missing, unreadable or holds no profile (the settings are
// unchanged then).
bool readProfile(const std::string& path, Settings& settings, std::string* error);

// Writes the profile of settings as a profile file, whole or not at all.
bool writeProfile(const std::string& path, const Settings& settings, std::string* error);

// One field of a profile: the name its file gives it, the editor caption
// that also names it ("fovh" for vx), and the value it carries.
struct ProfileField {
  const char* column;
  const char* caption;  // or null
  SettingKey key;       // the settings key, or a key of its own for cx / cy
};
const std::vector<ProfileField>& profileFields();

// The field of that name: a file column, an editor caption or a settings
// key. Null when none.
const ProfileField* findProfileField(const std::string& name);

// Sets NAME=VALUE pairs, all or none: each name must be a profile field and
// each value fit it. False with the reason for the first pair that does not.
bool setProfileFields(Settings& settings, const std::vector<std::string>& pairs,
                      std::string* error);

}  // namespace kv2
