// Every user setting of the program with its default, the key table that
// maps the settings file's keys onto them, and the grid column layouts.
//
// The key table drives both directions: reading goes through it after the
// defaults are set, writing puts every key in table order. Two keys share a
// value (AP.m_mgln with AP.m_mgrf, AP.t_days with AP.t_mag): both are written
// from it and both are read into it, the later key last.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/storage/camera_profile.h"

namespace kv2 {

class CAppUty;

// Settings file version written by this program; newer files are ignored.
inline constexpr int32_t kSettingsVersion = 303;
inline constexpr const char* kDefaultCatalogName = "J14.jx.csv";

// One column of a grid list's layout: shown flag and width in pixels.
struct ColumnLayout {
  int32_t display = 1;
  int32_t width = 60;
  bool operator==(const ColumnLayout&) const = default;
};

// The grid lists whose layouts are kept, in the order written and read.
inline constexpr int kListLayoutCount = 15;
inline constexpr std::array<const char*, kListLayoutCount> kListLayoutNames = {
    "KO",  "KO2", "KO3", "KO4", "KO5", "KC",  "KC2", "KC3",
    "KC4", "KC5", "KS",  "KS2", "KE",  "KE2", "KD"};

struct Settings {
  int32_t dlgrect_top = 10;      // main window top edge, pixels
  int32_t dlgrect_left = 20;     // main window left edge
  int32_t dlgrect_bottom = 600;  // main window bottom edge
  int32_t dlgrect_right = 1018;  // main window right edge
  int32_t showcmd = 1;           // main window show state (1 normal)
  // "TrashBox" check box: removed clip files go to the system's recycle bin instead of being erased
  int32_t usetrash = 0;
  // "TrashDir" check box: removed clip files are moved into the folder Trash of the clip's
  // directory; checked before "AP.usetrash"
  int32_t trashdir = 0;
  char mdbdir[1024] = {};  // analysis database directory; default: the program directory's MDB
  // output directory for reports and exports ("Doc" on the Main page); becomes the documents
  // directory when it does not name an existing path after reading
  char outdir[1024] = {};
  // destination directory for moving and copying clips; default: the documents directory
  char deldir[1024] = {};
  char catalog[1024] = "J14.jx.csv";  // stream catalogue file name
  int32_t dirrange = 0;               // clip date filter: 0 all, 1 range, 2 latest
  int32_t Y = 2007;                   // date range start: year
  int32_t M = 1;                      // date range start: month
  int32_t D = 1;                      // date range start: day
  int32_t H = 12;                     // date range start: hour
  int32_t days = 1;                   // date range length in days
  int32_t BW = 0;                     // ground map drawn in black and white
  float pstep = 0.1f;                 // profile adjustment step
  // The current camera profile (the AP.p_ keys); the keys below that are not
  // lens or station values belong to the profile files as well.
  CameraProfile profile;
  int32_t p_head = 30;  // frames recorded before the trigger (clip column head)
  // offset added to the measured noise level to give the detection level ("ddl")
  int32_t p_dloffset = 5;
  int32_t p_maxleap = 40;  // largest apparent jump accepted when linking a trail ("leap")
  int32_t p_inter = 1;     // video is interlaced
  int32_t p_bbf = 0;       // field order flag (clip column bbf)
  // timing error value of the profile ("tme" on the profile page, clip column tme; the period
  // summary's tmerr)
  float p_tme = 1.0f;
  int32_t peakf = 1;                     // only every n-th frame is merged into the peak-hold image
  int32_t v_hmark = 0;                   // View page check boxes
  int32_t v_amask = 0;                   // View page check box
  int32_t v_smask = 0;                   // View page check box
  int32_t v_radc = 0;                    // View page check box
  int32_t v_azev = 0;                    // View page check box
  int32_t v_star = 0;                    // View page check box
  char g_map[256] = "GMe136n34_16.DAT";  // ground map file name
  float g_zoom = 4.0f;                   // ground map zoom
  float g_ofh = 0.0f;                    // ground map horizontal offset
  float g_ofv = 0.0f;                    // ground map vertical offset
  int32_t g_text = 1;                    // ground map text labels
  int32_t g_addm = 0;                    // show added map marks
  char g_addmfile[1024] = {};            // added map marks file name
  int32_t g_h0 = 80;                     // plot height 0, km
  int32_t g_h1 = 100;                    // plot height 1, km
  int32_t g_h2 = 120;                    // plot height 2, km
  int32_t g_h0on = 0;                    // plot height 0 shown
  int32_t g_h1on = 1;                    // plot height 1 shown
  int32_t g_h2on = 0;                    // plot height 2 shown
  int32_t g_line = 2;                    // outline divisions of plotted fields of view ("div")
  int32_t m_smax = 20;                   // largest extent of a star-mask region ("smax")
  float m_slev = 3.0f;                   // star-mask level ("slev")
  float m_alev = -20.0f;                 // ground-mask level ("glev")
  float m_clev = 40.0f;                  // mask editor parameter
  // mask kind being edited: 0 detection area, 1 area mask, 2 scintillation mask, 3 optional mask
  int32_t m_clr = 0;
  int32_t m_shape = 2;   // mask editor drawing shape
  int32_t m_size = 0;    // mask editor pen size selector
  int32_t m_size0 = 2;   // mask editor pen size 0
  int32_t m_size1 = 4;   // mask editor pen size 1
  int32_t m_size2 = 16;  // mask editor pen size 2
  int32_t m_asize = 5;   // half-size of a ground-mask square, pixels ("g-pix")
  int32_t m_ssize = 3;   // brush diameter of a star mask, pixels ("s-pix")
  int32_t m_dlim = 7;    // search radius, pixels, for the catalogue star of a link
  int32_t m_star = 1;    // catalogue stars drawn on the mask editor ("s")
  int32_t m_rgraph = 0;  // residual graph drawn on the mask editor ("r")
  // mask editor "mg" check box; AP.m_mgln is stored from and read into it as well
  int32_t m_mgrf = 0;
  int32_t m_mode = 0;    // mask editor mode
  int32_t m_lx1 = 5;     // left margin (clip column Lmrgn)
  int32_t m_lx2 = 5;     // right margin (Rmrgn)
  int32_t m_ly1 = 5;     // lower margin (Dmrgn)
  int32_t m_ly2 = 5;     // upper margin (Umrgn)
  float dispmag = 5.0f;  // magnitude display limit
  // colour factor: a catalogue star's effective magnitude is its magnitude plus this factor
  // times its colour index (clip column BVF)
  float bvf = -0.3f;
  int32_t maxl = 255;       // saturation level (clip column maxLev)
  float maxm = 2.0f;        // magnitude at maxl (maxMag)
  int32_t minl = 50;        // lower level (minLev)
  float minm = 4.0f;        // magnitude at minl (mimMag)
  float magk1 = -2.5f;      // photometric coefficient
  float magk2 = -2.5f;      // photometric coefficient
  int32_t magr = 5;         // photometric aperture radius, pixels ("magR")
  int32_t c_smax = 50;      // type threshold for flashes, pixels
  float c_tmin = 0.06f;     // type threshold for noise, seconds
  float c_vmax = 40.0f;     // type threshold for fast objects, degrees per second
  float c_vmin = 0.5f;      // type threshold for slow objects, degrees per second
  float c_cmax = 0.15f;     // type threshold for curved trails, degrees
  int32_t c_ddays = 10;     // classification: days around the stream activity
  float c_Nr = 3.0f;        // radiant-distance factor of stream matching ("Nr")
  float c_Nv = 20.0f;       // velocity factor of stream matching ("Nv")
  int32_t autodl = 1;       // automatic retries of an analysis with an adjusted detection level
  float t_ra = 120.0f;      // Trail Map centre right ascension
  float t_dec = 30.0f;      // Trail Map centre declination
  float t_rot = 0.0f;       // Trail Map rotation
  float t_scale = 120.0f;   // Trail Map scale
  float t_mag = 3.5f;       // Trail Map magnitude limit; AP.t_days shares it
  int32_t t_st = 0;         // Trail Map check box
  int32_t t_st2 = 1;        // Trail Map check box
  int32_t t_ax = 1;         // Trail Map check box
  int32_t t_ap = 1;         // Trail Map check box
  int32_t t_star = 1;       // Trail Map check box
  int32_t t_bw = 0;         // Trail Map check box
  int32_t t_text = 1;       // Trail Map check box
  int32_t t_Ro = 0;         // Trail Map check box
  int32_t t_Rt = 0;         // Trail Map check box
  int32_t ecsv = 0;         // write an ECSV file with each analysis record
  int32_t a_selecterr = 1;  // "Analyze all param": select err
  int32_t a_pos = 1;        // adjust pos
  int32_t a_M = 1;          // adjust mag
  int32_t a_remake = 1;     // remask
  int32_t a_log = 0;        // analyzelog
  int32_t a_maskc = 0;      // MScheck
  int32_t a_bbfc = 1;       // bbf check
  // one head frame far above the others (a flash) does not set the detection level
  int32_t a_flashaside = 1;
  // height assumed for an object's start point, km ("H1 default(km)")
  float a_km1 = 100.0f;
  float a_km2 = 70.0f;       // height assumed for an object's end point, km ("H2 default(km)")
  float a_h100 = 130.0f;     // beginning height of a meteor entering at 100 km/s, km
  float a_h0 = 80.0f;        // beginning height of a meteor entering at 0 km/s, km
  int32_t a_setsmag = 1;     // set smag
  int32_t u_trimhead = 15;   // trimming: frames kept before the object
  int32_t u_trimtail = 10;   // trimming: frames kept after the object
  float u_trimmag = -1.0f;   // trimming: magnitude limit
  int32_t u_trimheadON = 1;  // head trimming on
  int32_t u_trimtailON = 1;  // tail trimming on
  // "Trim All" leaves clips brighter than the magnitude limit above untrimmed
  int32_t u_trimmagON = 1;
  char u_cachedir[1024] = {};  // cache directory ("cache dir" on the Uty page)
  int32_t cx = 640;            // frame width, pixels
  int32_t cy = 480;            // frame height, pixels
  int32_t deinterace = 0;  // View page check box "D.I.stepping": stepping shows one field at a time

  // Column layouts of the grid lists, indexed as kListLayoutNames; as many
  // columns as the grid definitions registered (registerListLayout).
  std::array<std::vector<ColumnLayout>, kListLayoutCount> listLayouts;
};

enum class SettingType { Int32, Float32, Text };

// One key of the settings file. capacity: 4 for numbers, the text's buffer
// size (terminating zero included) for texts.
struct SettingKey {
  const char* key;  // as stored, trailing blank included where there is one
  SettingType type;
  int capacity;
  void* (*field)(Settings&);
};

// The keys in the order they are written.
std::span<const SettingKey> settingsKeys();

// Index of a list layout name in kListLayoutNames, or -1.
int listLayoutIndex(const std::string& name);

// The grid definitions register each list's column count and default layout
// before the settings are read (registered columns whose keys are absent keep
// their default). Reading also takes every further column stored in the file;
// writing covers the columns the settings hold. Returns 0 for an unknown list
// name.
int registerListLayout(const std::string& name, std::vector<ColumnLayout> defaults);
// The registered default layout of a list (empty when none).
const std::vector<ColumnLayout>& registeredListLayout(const std::string& name);
// Forgets every registration (tests).
void clearListLayoutRegistrations();

// The current layout of a list in the settings, or null for an unknown name.
std::vector<ColumnLayout>* listLayout(Settings& settings, const std::string& name);

// Every setting to its default. The analysis database directory becomes
// programDir/MDB and the delete directory the documents directory.
void setSettingsDefaults(Settings& settings, const std::string& programDir,
                         const std::string& documentsDir);

// Reads KV2_PARAM.KVS of programDir into settings that hold their defaults,
// then applies the checks on the catalogue name, the window rectangle and the
// output directory. Returns 1 when the file was read, 0 when there was none
// (the checks run in both cases).
int readSettings(Settings& settings, CAppUty& file, const std::string& programDir,
                 const std::string& documentsDir);

// The reading above on an image already loaded (loaded: 1 when there was one).
void applySettingsFile(Settings& settings, CAppUty& file, int loaded,
                       const std::string& documentsDir);

// Composes the file image: VERSION, every key in table order, the layouts.
void putSettings(const Settings& settings, CAppUty& file);

// Writes every key, then the list layouts, to KV2_PARAM.KVS of programDir.
// Returns 1, or 0 when the file could not be written (message shown).
int writeSettings(const Settings& settings, CAppUty& file, const std::string& programDir);

}  // namespace kv2
