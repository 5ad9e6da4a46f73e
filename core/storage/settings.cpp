/*
 * Binds each settings-file key to a member of Settings and moves Settings through a CAppUty file
 * image. The KV2_KEY macro builds each table entry with a compile-time type check and an accessor
 * lambda, and readKey and writeKey dispatch on the entry's type. Grid column layouts are stored
 * after the keys as per-column keys such as "KO_d0" and "KO_w0". A process-wide registry holds
 * each grid's default layout, and setSettingsDefaults copies it, so grids must register before the
 * defaults are set. readSettings loads the file, reports damage and then calls applySettingsFile;
 * writeSettings composes the image with putSettings and saves it.
 */
#include "core/storage/settings.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <type_traits>

#include "core/storage/messages.h"
#include "core/storage/settings_file.h"

namespace kv2 {

namespace {

// The readers copy exactly 4 bytes straight into int and float members.
static_assert(sizeof(int) == 4 && sizeof(float) == 4);

// More columns than any table has; bounds what a damaged file can add.
constexpr size_t kMaxListColumns = 128;

// True only for char arrays such as char[256]; false for char pointers and for other arrays.
template <typename T>
constexpr bool kIsText = std::is_array_v<T>&& std::is_same_v<std::remove_extent_t<T>, char>;

// Checked at compile time: a key's type and capacity must match its member.
template <typename T>
consteval int checkedCapacity(SettingType type, int capacity) {
  // Throwing inside a consteval function makes a mismatch a compile error. For example,
  // KV2_KEY("AP.p_lid", Text, 256, profile.p_lid) compiles only if p_lid is char[256]. Int32 also
  // accepts int, which is asserted above to be 4 bytes.
  bool matches = false;
  if (type == SettingType::Int32) matches = std::is_same_v<T, int32_t> || std::is_same_v<T, int>;
  if (type == SettingType::Float32) matches = std::is_same_v<T, float>;
  if (type == SettingType::Text) matches = kIsText<T>;
  if (!matches || sizeof(T) != static_cast<size_t>(capacity))
    throw "settings key does not match its member";
  return capacity;
}

// decltype through declval gives the member's declared type without needing an object. The lambda
// captures nothing, so it converts to the plain function pointer SettingKey holds.
#define KV2_KEY(text, kind, capacity, member)                                                     \
  SettingKey {                                                                                    \
    text, SettingType::kind,                                                                      \
        checkedCapacity<decltype(std::declval<Settings&>().member)>(SettingType::kind, capacity), \
        [](Settings& s) -> void* { return &s.member; }                                            \
  }

// Some stored names end in a blank that is part of the key in the file; findSettingKey also
// accepts them without it.
const SettingKey kSettingsKeys[] = {
    KV2_KEY("AP.dlgrect.top", Int32, 4, dlgrect_top),
    KV2_KEY("AP.dlgrect.left", Int32, 4, dlgrect_left),
    KV2_KEY("AP.dlgrect.bottom", Int32, 4, dlgrect_bottom),
    KV2_KEY("AP.dlgrect.right", Int32, 4, dlgrect_right),
    KV2_KEY("AP.showcmd", Int32, 4, showcmd),
    KV2_KEY("AP.usetrash", Int32, 4, usetrash),
    KV2_KEY("AP.trashdir", Int32, 4, trashdir),
    KV2_KEY("AP.mdbdir", Text, 1024, mdbdir),
    KV2_KEY("AP.outdir", Text, 1024, outdir),
    KV2_KEY("AP.deldir", Text, 1024, deldir),
    KV2_KEY("AP.catalog", Text, 1024, catalog),
    KV2_KEY("AP.dirrange", Int32, 4, dirrange),
    KV2_KEY("AP.Y", Int32, 4, Y),
    KV2_KEY("AP.M", Int32, 4, M),
    KV2_KEY("AP.D", Int32, 4, D),
    KV2_KEY("AP.H", Int32, 4, H),
    KV2_KEY("AP.days", Int32, 4, days),
    KV2_KEY("AP.BW", Int32, 4, BW),
    KV2_KEY("AP.pstep", Float32, 4, pstep),
    KV2_KEY("AP.p_lng", Float32, 4, profile.p_lng),
    KV2_KEY("AP.p_lat", Float32, 4, profile.p_lat),
    KV2_KEY("AP.p_alt", Float32, 4, profile.p_alt),
    KV2_KEY("AP.p_tz ", Int32, 4, profile.p_tz),
    KV2_KEY("AP.p_az ", Float32, 4, profile.p_az),
    KV2_KEY("AP.p_ev", Float32, 4, profile.p_ev),
    KV2_KEY("AP.p_rot", Float32, 4, profile.p_rot),
    KV2_KEY("AP.p_vx ", Float32, 4, profile.p_vx),
    KV2_KEY("AP.p_yx ", Float32, 4, profile.p_yx),
    KV2_KEY("AP.p_dx ", Float32, 4, profile.p_dx),
    KV2_KEY("AP.p_dy ", Float32, 4, profile.p_dy),
    KV2_KEY("AP.p_k4 ", Float32, 4, profile.p_k4),
    KV2_KEY("AP.p_k3 ", Float32, 4, profile.p_k3),
    KV2_KEY("AP.p_k2 ", Float32, 4, profile.p_k2),
    KV2_KEY("AP.p_vxON ", Int32, 4, profile.p_vxON),
    KV2_KEY("AP.p_yxON ", Int32, 4, profile.p_yxON),
    KV2_KEY("AP.p_dxON ", Int32, 4, profile.p_dxON),
    KV2_KEY("AP.p_dyON ", Int32, 4, profile.p_dyON),
    KV2_KEY("AP.p_k4ON ", Int32, 4, profile.p_k4ON),
    KV2_KEY("AP.p_k3ON ", Int32, 4, profile.p_k3ON),
    KV2_KEY("AP.p_k2ON ", Int32, 4, profile.p_k2ON),
    KV2_KEY("AP.p_atc", Float32, 4, profile.p_atc),
    KV2_KEY("AP.p_ddpix", Float32, 4, profile.p_ddpix),
    KV2_KEY("AP.p_head", Int32, 4, p_head),
    KV2_KEY("AP.p_dloffset", Int32, 4, p_dloffset),
    KV2_KEY("AP.p_maxleap", Int32, 4, p_maxleap),
    KV2_KEY("AP.p_inter", Int32, 4, p_inter),
    KV2_KEY("AP.p_bbf", Int32, 4, p_bbf),
    KV2_KEY("AP.p_tme", Float32, 4, p_tme),
    KV2_KEY("AP.peakf", Int32, 4, peakf),
    KV2_KEY("AP.p_lid", Text, 256, profile.p_lid),
    KV2_KEY("AP.p_sid", Text, 256, profile.p_sid),
    KV2_KEY("AP.p_oname", Text, 256, profile.p_oname),
    KV2_KEY("AP.p_cam", Text, 256, profile.p_cam),
    KV2_KEY("AP.p_lens", Text, 256, profile.p_lens),
    KV2_KEY("AP.p_cap", Text, 256, profile.p_cap),
    KV2_KEY("AP.p_memo", Text, 256, profile.p_memo),
    KV2_KEY("AP.v_hmark", Int32, 4, v_hmark),
    KV2_KEY("AP.v_amask", Int32, 4, v_amask),
    KV2_KEY("AP.v_smask", Int32, 4, v_smask),
    KV2_KEY("AP.v_radc", Int32, 4, v_radc),
    KV2_KEY("AP.v_azev", Int32, 4, v_azev),
    KV2_KEY("AP.v_star", Int32, 4, v_star),
    KV2_KEY("AP.g_map", Text, 256, g_map),
    KV2_KEY("AP.g_zoom", Float32, 4, g_zoom),
    KV2_KEY("AP.g_ofh", Float32, 4, g_ofh),
    KV2_KEY("AP.g_ofv", Float32, 4, g_ofv),
    KV2_KEY("AP.g_text", Int32, 4, g_text),
    KV2_KEY("AP.g_addm", Int32, 4, g_addm),
    KV2_KEY("AP.g_addmfile", Text, 1024, g_addmfile),
    KV2_KEY("AP.g_h0", Int32, 4, g_h0),
    KV2_KEY("AP.g_h1", Int32, 4, g_h1),
    KV2_KEY("AP.g_h2", Int32, 4, g_h2),
    KV2_KEY("AP.g_h0on", Int32, 4, g_h0on),
    KV2_KEY("AP.g_h1on", Int32, 4, g_h1on),
    KV2_KEY("AP.g_h2on", Int32, 4, g_h2on),
    KV2_KEY("AP.g_line", Int32, 4, g_line),
    KV2_KEY("AP.m_smax", Int32, 4, m_smax),
    KV2_KEY("AP.m_slev", Float32, 4, m_slev),
    KV2_KEY("AP.m_alev", Float32, 4, m_alev),
    KV2_KEY("AP.m_clev", Float32, 4, m_clev),
    KV2_KEY("AP.m_clr", Int32, 4, m_clr),
    KV2_KEY("AP.m_shape", Int32, 4, m_shape),
    KV2_KEY("AP.m_size", Int32, 4, m_size),
    KV2_KEY("AP.m_size0", Int32, 4, m_size0),
    KV2_KEY("AP.m_size1", Int32, 4, m_size1),
    KV2_KEY("AP.m_size2", Int32, 4, m_size2),
    KV2_KEY("AP.m_asize", Int32, 4, m_asize),
    KV2_KEY("AP.m_ssize", Int32, 4, m_ssize),
    KV2_KEY("AP.m_dlim", Int32, 4, m_dlim),
    KV2_KEY("AP.m_star", Int32, 4, m_star),
    KV2_KEY("AP.m_rgraph", Int32, 4, m_rgraph),
    KV2_KEY("AP.m_mgrf", Int32, 4, m_mgrf),
    KV2_KEY("AP.m_mgln", Int32, 4, m_mgrf),
    KV2_KEY("AP.m_mode", Int32, 4, m_mode),
    KV2_KEY("AP.m_lx1", Int32, 4, m_lx1),
    KV2_KEY("AP.m_lx2", Int32, 4, m_lx2),
    KV2_KEY("AP.m_ly1", Int32, 4, m_ly1),
    KV2_KEY("AP.m_ly2", Int32, 4, m_ly2),
    KV2_KEY("AP.dispmag", Float32, 4, dispmag),
    KV2_KEY("AP.bvf", Float32, 4, bvf),
    KV2_KEY("AP.maxl", Int32, 4, maxl),
    KV2_KEY("AP.maxm", Float32, 4, maxm),
    KV2_KEY("AP.minl", Int32, 4, minl),
    KV2_KEY("AP.minm", Float32, 4, minm),
    KV2_KEY("AP.magk1", Float32, 4, magk1),
    KV2_KEY("AP.magk2", Float32, 4, magk2),
    KV2_KEY("AP.magr", Int32, 4, magr),
    KV2_KEY("AP.c_smax", Int32, 4, c_smax),
    KV2_KEY("AP.c_tmin", Float32, 4, c_tmin),
    KV2_KEY("AP.c_vmax", Float32, 4, c_vmax),
    KV2_KEY("AP.c_vmin", Float32, 4, c_vmin),
    KV2_KEY("AP.c_cmax", Float32, 4, c_cmax),
    KV2_KEY("AP.c_ddays", Int32, 4, c_ddays),
    KV2_KEY("AP.c_Nr", Float32, 4, c_Nr),
    KV2_KEY("AP.c_Nv", Float32, 4, c_Nv),
    KV2_KEY("AP.autodl", Int32, 4, autodl),
    KV2_KEY("AP.t_ra", Float32, 4, t_ra),
    KV2_KEY("AP.t_dec", Float32, 4, t_dec),
    KV2_KEY("AP.t_rot", Float32, 4, t_rot),
    KV2_KEY("AP.t_scale", Float32, 4, t_scale),
    KV2_KEY("AP.t_mag", Float32, 4, t_mag),
    KV2_KEY("AP.t_days", Float32, 4, t_mag),
    KV2_KEY("AP.t_st", Int32, 4, t_st),
    KV2_KEY("AP.t_st2", Int32, 4, t_st2),
    KV2_KEY("AP.t_ax", Int32, 4, t_ax),
    KV2_KEY("AP.t_ap", Int32, 4, t_ap),
    KV2_KEY("AP.t_star", Int32, 4, t_star),
    KV2_KEY("AP.t_bw", Int32, 4, t_bw),
    KV2_KEY("AP.t_text", Int32, 4, t_text),
    KV2_KEY("AP.t_Ro", Int32, 4, t_Ro),
    KV2_KEY("AP.t_Rt", Int32, 4, t_Rt),
    KV2_KEY("AP.ecsv", Int32, 4, ecsv),
    KV2_KEY("AP.a_selecterr", Int32, 4, a_selecterr),
    KV2_KEY("AP.a_pos", Int32, 4, a_pos),
    KV2_KEY("AP.a_M", Int32, 4, a_M),
    KV2_KEY("AP.a_remake", Int32, 4, a_remake),
    KV2_KEY("AP.a_log", Int32, 4, a_log),
    KV2_KEY("AP.a_maskc", Int32, 4, a_maskc),
    KV2_KEY("AP.a_bbfc", Int32, 4, a_bbfc),
    KV2_KEY("AP.a_flashaside", Int32, 4, a_flashaside),
    KV2_KEY("AP.a_km1", Float32, 4, a_km1),
    KV2_KEY("AP.a_km2", Float32, 4, a_km2),
    KV2_KEY("AP.a_h100", Float32, 4, a_h100),
    KV2_KEY("AP.a_h0", Float32, 4, a_h0),
    KV2_KEY("AP.a_setsmag", Int32, 4, a_setsmag),
    KV2_KEY("AP.u_trimhead", Int32, 4, u_trimhead),
    KV2_KEY("AP.u_trimtail", Int32, 4, u_trimtail),
    KV2_KEY("AP.u_trimmag ", Float32, 4, u_trimmag),
    KV2_KEY("AP.u_trimheadON", Int32, 4, u_trimheadON),
    KV2_KEY("AP.u_trimtailON", Int32, 4, u_trimtailON),
    KV2_KEY("AP.u_trimmagON", Int32, 4, u_trimmagON),
    KV2_KEY("AP.u_cachedir", Text, 1024, u_cachedir),
    KV2_KEY("IF.cx ", Int32, 4, cx),
    KV2_KEY("IF.cy ", Int32, 4, cy),
    KV2_KEY("IF.deinterace ", Int32, 4, deinterace),
};

#undef KV2_KEY

// A function-local static is built on first use, so registrations made during static
// initialisation elsewhere find it ready.
std::map<std::string, std::vector<ColumnLayout>>& layoutRegistry() {
  static std::map<std::string, std::vector<ColumnLayout>> registry;
  return registry;
}

// snprintf cuts the text to capacity-1 characters and always ends it with a zero.
void copyText(char* dest, size_t capacity, const std::string& text) {
  std::snprintf(dest, capacity, "%s", text.c_str());
}

// Builds the value from little-endian bytes whatever the host's byte order: 01 00 00 00 gives 1,
// and FF FF FF FF gives -1.
int32_t decodeLe32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

// Reads a 4-byte value; a stored length other than 4 (only 0 passes the
// capacity check) leaves the destination as it is.
bool readInt(CAppUty& file, const char* key, int32_t& out) {
  uint8_t bytes[4];
  // A missing key also returns something other than 4, so out keeps its default.
  if (file.Get(key, bytes, 4) != 4) return false;
  out = decodeLe32(bytes);
  return true;
}

// A key absent from the file leaves the member at its default. Float keys are read as raw bits and
// copied unchanged, so no int-to-float conversion alters the value.
void readKey(CAppUty& file, const SettingKey& entry, Settings& settings) {
  void* field = entry.field(settings);
  switch (entry.type) {
    case SettingType::Int32: {
      int32_t value;
      if (readInt(file, entry.key, value)) std::memcpy(field, &value, 4);
      break;
    }
    case SettingType::Float32: {
      int32_t bits;
      if (readInt(file, entry.key, bits)) std::memcpy(field, &bits, 4);
      break;
    }
    case SettingType::Text: {
      // 1024 is the largest text capacity in the table, and Get is limited to the entry's
      // capacity.
      char text[1024];
      int length = file.Get(entry.key, text, entry.capacity);
      // An absent or empty stored text leaves the member at its default.
      if (length <= 0) break;
      // A stored text without its terminating zero is cut to fit.
      if (!std::memchr(text, '\0', static_cast<size_t>(length)))
        text[length < entry.capacity ? length : entry.capacity - 1] = '\0';
      // A zero now lies within the capacity. For example, 256 stored bytes with no zero get
      // text[255] set to zero, so the copy fits the member.
      std::memcpy(field, text, std::strlen(text) + 1);
      break;
    }
  }
}

void writeKey(CAppUty& file, const SettingKey& entry, Settings& settings) {
  void* field = entry.field(settings);
  switch (entry.type) {
    case SettingType::Int32: {
      int32_t value;
      std::memcpy(&value, field, 4);
      file.PutInt(entry.key, value);
      break;
    }
    case SettingType::Float32: {
      float value;
      std::memcpy(&value, field, 4);
      file.PutFloat(entry.key, value);
      break;
    }
    case SettingType::Text:
      file.PutText(entry.key, static_cast<const char*>(field), entry.capacity);
      break;
  }
}

// kind is the format. ("KO2", "%s_w%d", 3) gives "KO2_w3", and 32 bytes hold the longest list name
// with any column number up to the cap.
std::string layoutKey(const char* list, const char* kind, size_t column) {
  char key[32];
  std::snprintf(key, sizeof key, kind, list, static_cast<int>(column));
  return key;
}

// Registered columns keep their default when their keys are absent; columns
// stored beyond the registered ones are taken as they are in the file, so a
// layout survives even when its grid registers after the settings are read.
void readListLayouts(CAppUty& file, Settings& settings) {
  // Lists are read in kListLayoutNames order. Each list is capped at kMaxListColumns.
  for (int list = 0; list < kListLayoutCount; ++list) {
    auto& columns = settings.listLayouts[list];
    for (size_t i = 0; i < kMaxListColumns; ++i) {
      const std::string display = layoutKey(kListLayoutNames[list], "%s_d%d", i);
      const std::string width = layoutKey(kListLayoutNames[list], "%s_w%d", i);
      // Registered columns read each key on its own, so a missing display or width keeps that
      // column's value.
      if (i < columns.size()) {
        readInt(file, display.c_str(), columns[i].display);
        readInt(file, width.c_str(), columns[i].width);
        continue;
      }
      ColumnLayout column;
      const bool hasDisplay = readInt(file, display.c_str(), column.display);
      const bool hasWidth = readInt(file, width.c_str(), column.width);
      // Reading stops at the first index with neither key, so any columns stored after a gap are
      // not taken. A column with only one key gets the ColumnLayout default (1 or 60) for the
      // other.
      if (!hasDisplay && !hasWidth) break;
      columns.push_back(column);
    }
  }
}

// Writes exactly the columns the settings hold, display before width for each.
void writeListLayouts(CAppUty& file, const Settings& settings) {
  for (int list = 0; list < kListLayoutCount; ++list) {
    const auto& columns = settings.listLayouts[list];
    for (size_t i = 0; i < columns.size(); ++i) {
      file.PutInt(layoutKey(kListLayoutNames[list], "%s_d%d", i).c_str(), columns[i].display);
      file.PutInt(layoutKey(kListLayoutNames[list], "%s_w%d", i).c_str(), columns[i].width);
    }
  }
}

// An empty path is treated as not existing. The error_code overload makes a filesystem error count
// as not existing instead of throwing.
bool pathExists(const char* path) {
  if (!path[0]) return false;
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace

std::span<const SettingKey> settingsKeys() { return kSettingsKeys; }

int listLayoutIndex(const std::string& name) {
  for (int i = 0; i < kListLayoutCount; ++i)
    if (name == kListLayoutNames[i]) return i;
  return -1;
}

// An unknown list name is refused with 0. Registering a name again replaces its defaults.
int registerListLayout(const std::string& name, std::vector<ColumnLayout> defaults) {
  if (listLayoutIndex(name) < 0) return 0;
  layoutRegistry()[name] = std::move(defaults);
  return 1;
}

// The reference points into the registry or to a static empty vector. It stays valid until the
// registry is cleared.
const std::vector<ColumnLayout>& registeredListLayout(const std::string& name) {
  static const std::vector<ColumnLayout> none;
  auto it = layoutRegistry().find(name);
  return it == layoutRegistry().end() ? none : it->second;
}

void clearListLayoutRegistrations() { layoutRegistry().clear(); }

// The pointer refers into settings.listLayouts and lives as long as settings does.
std::vector<ColumnLayout>* listLayout(Settings& settings, const std::string& name) {
  int index = listLayoutIndex(name);
  return index < 0 ? nullptr : &settings.listLayouts[index];
}

// Resets every member to its initialiser first. A slash is added only when missing: "data" gives
// "data/MDB", and an empty programDir gives "MDB". Layouts come from the registry, so this must
// follow the grids' registrations.
void setSettingsDefaults(Settings& settings, const std::string& programDir,
                         const std::string& documentsDir) {
  settings = Settings{};
  std::string mdb = programDir;
  if (!mdb.empty() && mdb.back() != '/') mdb += '/';
  copyText(settings.mdbdir, sizeof settings.mdbdir, mdb + "MDB");
  copyText(settings.deldir, sizeof settings.deldir, documentsDir);
  for (int list = 0; list < kListLayoutCount; ++list)
    settings.listLayouts[list] = registeredListLayout(kListLayoutNames[list]);
}

int readSettings(Settings& settings, CAppUty& file, const std::string& programDir,
                 const std::string& documentsDir) {
  // Any positive Load result becomes 1. damagedAt is asked only after a successful load; otherwise
  // damaged is -1.
  const int loaded = file.Load(programDir) > 0;
  const int damaged = loaded ? file.damagedAt() : -1;
  if (damaged >= 0) {
    // Said, and the file is kept when the settings are written again.
    ShowMessage(
        "The settings file %s/%s is damaged from byte %d on: the settings stored "
        "after it are the defaults",
        programDir.c_str(), kSettingsFileName, damaged);
    file.keepDamagedCopy = true;
  }
  applySettingsFile(settings, file, loaded, documentsDir);
  return loaded;
}

void applySettingsFile(Settings& settings, CAppUty& file, int loaded,
                       const std::string& documentsDir) {
  // A missing VERSION reads as 0, and the file is applied. A version above kSettingsVersion skips
  // every key and layout, but the window and output-directory checks below still run.
  if (loaded) {
    int32_t version = 0;
    readInt(file, "VERSION", version);
    if (version > kSettingsVersion) {
      ShowMessage("Version of Settings file is newer than program\n...ignored");
    } else {
      for (const SettingKey& entry : kSettingsKeys) readKey(file, entry, settings);
      // The name must have 'j' six characters from the end. "J14.jx.csv" (length 10) has 'j' at
      // index 4 and passes; an empty or shorter name is replaced.
      const size_t length = std::strlen(settings.catalog);
      if (length < 6 || settings.catalog[length - 6] != 'j')
        copyText(settings.catalog, sizeof settings.catalog, kDefaultCatalogName);
      readListLayouts(file, settings);
    }
  }
  // A window that was closed minimised comes back at a sensible place.
  if (settings.dlgrect_top < 0) {
    settings.dlgrect_left = 20;
    settings.dlgrect_top = 100;
    settings.dlgrect_right = 920;
    settings.dlgrect_bottom = 680;
  }
  // Also runs when no file was loaded. An empty outdir counts as not existing and becomes the
  // documents directory.
  if (!pathExists(settings.outdir)) copyText(settings.outdir, sizeof settings.outdir, documentsDir);
}

void putSettings(const Settings& settings, CAppUty& file) {
  // The key table hands out writable fields; writing only reads them.
  Settings& fields = const_cast<Settings&>(settings);
  // BeginWrite must come before the puts. VERSION goes first, then the keys in table order, then
  // the layouts.
  file.BeginWrite();
  file.PutInt("VERSION", kSettingsVersion);
  for (const SettingKey& entry : kSettingsKeys) writeKey(file, entry, fields);
  writeListLayouts(file, settings);
}

int writeSettings(const Settings& settings, CAppUty& file, const std::string& programDir) {
  putSettings(settings, file);
  // The result is Save's return value.
  return file.Save(programDir);
}

}  // namespace kv2
