/*
 * Maps profile files and named profile fields onto Settings. Reading and writing go through a
 * one-line scratch clip table. profileToRecord copies the settings into that line, the line is
 * read from or saved to an XML record, and readProfile copies it back with profileFromRecord.
 * Profile names resolve inside the program's profile directory, whose .XML files listProfiles
 * gives. setProfileFields edits a copy of the settings with KEY=VALUE pairs and commits only when
 * every pair is valid.
 */
#include "core/profile_store.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "astro/calibration/profile_file.h"
#include "core/storage/cell_table.h"
#include "core/storage/frame_image.h"
#include "core/storage/path_join.h"
#include "core/storage/profile_editors.h"
#include "core/storage/setting_values.h"
#include "core/storage/table_schemas.h"
#include "core/storage/xml_record.h"

namespace kv2 {

namespace {

// A single path component: not empty, not "." or "..", with no slash and no NUL byte.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Ignores case, so "a.xml" and "A.XmL" both pass, and so does a bare ".XML".
bool endsWithXml(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tail == ".XML";
}

// A clip table of one scratch line, freed with it.
struct ScratchLine {
  // The table is owned and freed with the object; copying is deleted so it is never freed twice.
  ScratchLine() : table(CreateTable(clipSchema)) {
    line = table->AppendLine();
    table->SetInt(line, ClipCol::oline, -1);
  }
  ~ScratchLine() { FreeTable(table); }
  ScratchLine(const ScratchLine&) = delete;
  ScratchLine& operator=(const ScratchLine&) = delete;
  CKTABLE* table;
  int line;
};

SettingKey settingKey(const char* name) {
  const SettingKey* key = findSettingKey(name);
  // An unknown name still yields a key, but one without a field accessor. findProfileField does
  // not match such a field by AP name, and setProfileFields refuses it.
  return key ? *key : SettingKey{name, SettingType::Int32, 4, nullptr};
}

// Columns are the record's names, captions are the page's names where they differ, and keys are
// setting names. cx and cy get inline keys pointing straight at Settings::cx and cy.
std::vector<ProfileField> makeFields() {
  auto field = [](const char* column, const char* caption, const char* key) {
    return ProfileField{column, caption, settingKey(key)};
  };
  std::vector<ProfileField> fields = {
      field("tz", nullptr, "AP.p_tz"),
      field("tme", nullptr, "AP.p_tme"),
      field("lid", nullptr, "AP.p_lid"),
      field("sid", nullptr, "AP.p_sid"),
      field("lng", nullptr, "AP.p_lng"),
      field("lat", nullptr, "AP.p_lat"),
      field("alt", nullptr, "AP.p_alt"),
      {"cx", nullptr, {"cx", SettingType::Int32, 4, [](Settings& s) -> void* { return &s.cx; }}},
      {"cy", nullptr, {"cy", SettingType::Int32, 4, [](Settings& s) -> void* { return &s.cy; }}},
      field("interlaced", "intlc", "AP.p_inter"),
      field("bbf", nullptr, "AP.p_bbf"),
      field("head", nullptr, "AP.p_head"),
      field("observer", nullptr, "AP.p_oname"),
      field("cam", nullptr, "AP.p_cam"),
      field("lens", nullptr, "AP.p_lens"),
      field("cap", nullptr, "AP.p_cap"),
      field("memo", nullptr, "AP.p_memo"),
      field("az", nullptr, "AP.p_az"),
      field("ev", nullptr, "AP.p_ev"),
      field("rot", nullptr, "AP.p_rot"),
      field("vx", "fovh", "AP.p_vx"),
      field("yx", nullptr, "AP.p_yx"),
      field("dx", nullptr, "AP.p_dx"),
      field("dy", nullptr, "AP.p_dy"),
      field("k4", nullptr, "AP.p_k4"),
      field("k3", nullptr, "AP.p_k3"),
      field("k2", nullptr, "AP.p_k2"),
      field("atc", nullptr, "AP.p_atc"),
      field("BVF", "bvf", "AP.bvf"),
      field("maxLev", "levH", "AP.maxl"),
      field("maxMag", "magH", "AP.maxm"),
      field("minLev", "levL", "AP.minl"),
      field("mimMag", "magL", "AP.minm"),
      field("Lmrgn", nullptr, "AP.m_lx1"),
      field("Rmrgn", nullptr, "AP.m_lx2"),
      field("Dmrgn", nullptr, "AP.m_ly1"),
      field("Umrgn", nullptr, "AP.m_ly2"),
  };
  return fields;
}

// The frame size: what the frame buffers can hold.
bool checkFrameSize(const ProfileField& field, const Settings& settings, std::string* error) {
  const bool width = std::strcmp(field.column, "cx") == 0;
  const int value = width ? settings.cx : settings.cy;
  const int max = width ? kMaxFrameWidth : kMaxFrameHeight;
  if (value >= 1 && value <= max) return true;
  if (error)
    *error = "'" + std::to_string(value) + "' is no value for " + field.column +
             ": it must lie from 1 to " + std::to_string(max);
  return false;
}

}  // namespace

std::string profilePath(const std::string& programDir, const std::string& nameOrFile) {
  // Anything containing a slash is used as given. Example: "night" becomes <PROF>/night.XML only
  // when <PROF>/night does not exist and night.XML does; otherwise it is <PROF>/night.
  if (nameOrFile.find('/') != std::string::npos) return nameOrFile;
  // A name that is empty, ".", ".." or holds a NUL gives an empty path.
  if (!isPlainFileName(nameOrFile)) return {};
  const std::string dir = joinPath(programDir, kProfileDirName);
  const std::string plain = joinPath(dir, nameOrFile);
  std::error_code ec;
  if (!endsWithXml(nameOrFile) && !std::filesystem::exists(plain, ec) &&
      std::filesystem::exists(plain + ".XML", ec))
    return plain + ".XML";
  return plain;
}

// Example: "cam1" gives "cam1.XML", while "cam1.xml" is kept as it is.
std::string newProfileFileName(const std::string& name) {
  if (!isPlainFileName(name)) return {};
  return endsWithXml(name) ? name : name + ".XML";
}

std::vector<std::string> listProfiles(const std::string& programDir) {
  std::vector<std::string> names;
  std::error_code ec;
  // Uses the error_code form: a missing directory or a failing step ends the listing with the
  // names gathered so far, without throwing.
  for (std::filesystem::directory_iterator it(joinPath(programDir, kProfileDirName), ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (endsWithXml(name) && it->is_regular_file(ec)) names.push_back(name);
  }
  // Sorted by byte value, so upper-case names come before lower-case ones.
  std::sort(names.begin(), names.end());
  return names;
}

bool readProfile(const std::string& path, Settings& settings, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (error) *error = "no profile file " + path;
    return false;
  }
  ScratchLine scratch;
  // Seeds the line with the current settings, so a file holding only some columns changes only
  // those.
  profileToRecord(settings, *scratch.table, scratch.line);
  scratch.table->SetFloat(scratch.line, ClipCol::yx, 0.0f);  // only a file's own yx counts
  const int count = ReadClipRecord(path, "korvane_record", *scratch.table, scratch.line);
  // Reported as no profile when the record yields no values or profileFromRecord rejects the line.
  if (count <= 0 || !profileFromRecord(settings, *scratch.table, scratch.line)) {
    if (error) *error = path + " holds no profile";
    return false;
  }
  return true;
}

bool writeProfile(const std::string& path, const Settings& settings, std::string* error) {
  ScratchLine scratch;
  profileToRecord(settings, *scratch.table, scratch.line);
  // Counts as written only when SaveClipRecord returns exactly 1.
  if (SaveClipRecord(path, *scratch.table, scratch.line) != 1) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

const std::vector<ProfileField>& profileFields() {
  // Built once, on first use. Pointers from findProfileField stay valid for the rest of the run.
  static const std::vector<ProfileField> fields = makeFields();
  return fields;
}

// A field is found by its record column, its page caption, or, for a name starting with "AP.", its
// setting key name. The first field in table order that matches wins.
const ProfileField* findProfileField(const std::string& name) {
  for (const ProfileField& field : profileFields()) {
    if (name == field.column || (field.caption && name == field.caption)) return &field;
    if (field.key.field && name.rfind("AP.", 0) == 0 && name == settingKeyName(field.key))
      return &field;
  }
  return nullptr;
}

bool setProfileFields(Settings& settings, const std::vector<std::string>& pairs,
                      std::string* error) {
  // The pairs are applied to this copy in order. The first bad pair returns false and leaves the
  // caller's settings untouched.
  auto changed = std::make_unique<Settings>(settings);  // large: not on the stack
  for (const std::string& pair : pairs) {
    // Splits at the first '=', so "memo=a=b" sets memo to "a=b".
    const std::size_t eq = pair.find('=');
    if (eq == std::string::npos) {
      if (error) *error = "'" + pair + "' is no KEY=VALUE";
      return false;
    }
    const std::string name = pair.substr(0, eq);
    const ProfileField* field = findProfileField(name);
    if (!field || !field->key.field) {
      if (error) *error = "no profile field " + name;
      return false;
    }
    if (!setSettingFromText(*changed, field->key, pair.substr(eq + 1), error)) {
      // Named as the user named it.
      const std::string stored = " for " + settingKeyName(field->key) + ":";
      const std::size_t at = error ? error->find(stored) : std::string::npos;
      if (at != std::string::npos) error->replace(at, stored.size(), " for " + name + ":");
      return false;
    }
    // The frame size is checked after the store, on the copy, against the frame buffer limits.
    if ((std::strcmp(field->column, "cx") == 0 || std::strcmp(field->column, "cy") == 0) &&
        !checkFrameSize(*field, *changed, error))
      return false;
  }
  // Commits all pairs at once.
  settings = *changed;
  return true;
}

}  // namespace kv2
