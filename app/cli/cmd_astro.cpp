// kv2cli astro: the time and coordinate conversions of the engine, for
// checking a camera and its numbers by hand.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/command.h"
#include "app/cli/json_text.h"
#include "astro/angles.h"
#include "astro/astro_state.h"
#include "astro/calibration/profile_file.h"
#include "astro/coordinates.h"
#include "astro/leap_second_rows.h"
#include "astro/lens_model.h"
#include "astro/sidereal_time.h"
#include "astro/solar_month_table.h"
#include "astro/station_geometry.h"
#include "astro/sun_newcomb.h"
#include "astro/time_scales.h"
#include "core/app_state.h"
#include "core/storage/camera_profile.h"
#include "core/storage/cell_table.h"
#include "core/storage/messages.h"
#include "core/storage/program_dir.h"
#include "core/storage/string_pool.h"
#include "core/storage/table_schemas.h"

namespace kv2::cli {
namespace {

// Collects named results and prints them as "name: value" lines or as one
// JSON object.
class Report {
 public:
  // Fixed-point text with the given number of decimals, stored unquoted so that JSON output prints
  // it as a number.
  void number(const std::string& key, double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    fields_.push_back({key, text, false});
  }
  // An angle of a full turn (sidereal time, azimuth, right ascension),
  // printed within 0..360 so that it never reads as 360 or below 0.
  void angle(const std::string& key, double degrees, int decimals) {
    // fmod keeps the sign of degrees, so a negative angle is moved up by one turn: -90 gives 270.
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0) wrapped += 360.0;
    // A value that would round up to 360 at this precision is shown as 0. With 6 decimals,
    // -0.0000001 becomes 359.9999999, which is at least 359.9999995, so it prints 0.000000 and not
    // 360.000000.
    if (wrapped >= 360.0 - 0.5 * std::pow(10.0, -decimals)) wrapped = 0.0;
    number(key, wrapped, decimals);
  }
  // Unquoted in JSON, as a number.
  void integer(const std::string& key, long value) {
    fields_.push_back({key, std::to_string(value), false});
  }
  // The only quoted kind; in JSON output it goes through jsonString.
  void text(const std::string& key, const std::string& value) {
    fields_.push_back({key, value, true});
  }
  // Fields are printed in the order they were added. JSON output is one object on one line, and
  // plain output is one aligned "key: value" line per field.
  void print(bool json) const {
    if (json) {
      std::printf("{");
      for (size_t i = 0; i < fields_.size(); ++i) {
        const Field& f = fields_[i];
        std::printf("%s\"%s\": ", i ? ", " : "", f.key.c_str());
        if (f.quoted)
          std::printf("%s", jsonString(f.value).c_str());
        else
          std::printf("%s", f.value.c_str());
      }
      std::printf("}\n");
      return;
    }
    // The widest key sets the column width, and the added colon needs one more column. With keys
    // "utc" and "mjd_tt" the width is 6, so "utc:" is padded to 7 characters.
    size_t width = 0;
    for (const Field& f : fields_) width = std::max(width, f.key.size());
    for (const Field& f : fields_)
      std::printf("%-*s  %s\n", static_cast<int>(width + 1), (f.key + ":").c_str(),
                  f.value.c_str());
  }

 private:
  // quoted is true only for fields added with text().
  struct Field {
    std::string key, value;
    bool quoted;
  };
  std::vector<Field> fields_;
};

// A calendar date and time of day without a zone. Whether it is clock time or UTC depends on the
// Inputs field that holds it.
struct CalendarTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double second = 0;
};

// "YYYY-MM-DD", "YYYY-MM-DD hh:mm[:ss[.fff]]", with '-' or '/' in the date and
// ' ' or 'T' before the time.
bool parseCalendar(const std::string& text, CalendarTime* t, std::string& error) {
  // %n records how many characters the date took, so the rest of the text can be checked for a
  // time of day.
  int y, mo, d, h = 0, mi = 0, used = 0;
  double s = 0;
  char sep1, sep2;
  const char* p = text.c_str();
  // Both separators must be the same: 2024-08-12 and 2024/08/12 pass, 2024-08/12 does not.
  if (std::sscanf(p, "%d%c%d%c%d%n", &y, &sep1, &mo, &sep2, &d, &used) != 5 || sep1 != sep2 ||
      (sep1 != '-' && sep1 != '/')) {
    error = "not a date: '" + text + "' (use YYYY-MM-DD hh:mm:ss)";
    return false;
  }
  p += used;
  // Any character other than ' ' or 'T' is left for the trailing-text check below, which refuses
  // it.
  if (*p == ' ' || *p == 'T') {
    ++p;
    int n = 0;
    // Once a time starts, hours and minutes are required. Seconds are optional and may carry a
    // fraction, as in "23:30" or "23:30:05.25".
    if (std::sscanf(p, "%d:%d%n", &h, &mi, &n) != 2) {
      error = "not a time of day in '" + text + "' (use hh:mm:ss)";
      return false;
    }
    p += n;
    if (*p == ':') {
      ++p;
      char* end = nullptr;
      // strtod takes any floating-point text here; the range check below then limits the value.
      s = std::strtod(p, &end);
      if (end == p) {
        error = "not a second in '" + text + "'";
        return false;
      }
      p = end;
    }
  }
  // Refuses anything left over, e.g. the Z of "2024-08-12 23:30:00Z".
  if (*p != '\0') {
    error = "unexpected text after the date in '" + text + "'";
    return false;
  }
  // The day is checked against daysInMonth for that year and month. The negated form of the
  // seconds test also refuses a NaN second. A second of 60 is out of range.
  if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h < 0 ||
      h > 23 || mi < 0 || mi > 59 || !(s >= 0 && s < 60.0)) {
    error = "date or time out of range: '" + text + "'";
    return false;
  }
  *t = CalendarTime{y, mo, d, h, mi, s};
  return true;
}

// Seconds are printed with three decimals in a six-character field, e.g. 5.25 is printed as
// 05.250.
std::string formatCalendar(const CalendarTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%06.3f", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return text;
}

// Converts degrees to hours at 15 per hour and wraps them into 0..24. The value is then counted in
// whole milliseconds, so rounding carries through seconds, minutes and hours together. Example:
// 279.2347 degrees gives 67016328 ms, printed as 18h36m56.328s.
std::string formatHms(double degrees) {
  double hours = std::fmod(degrees / 15.0, 24.0);
  if (hours < 0) hours += 24.0;
  long ms = std::lround(hours * 3600000.0);
  // Rounding can reach exactly 24 h, e.g. for 359.9999999 degrees (86400000 ms); that is shown as
  // 00h00m00.000s.
  if (ms >= 24L * 3600000) ms -= 24L * 3600000;
  char text[32];
  std::snprintf(text, sizeof text, "%02ldh%02ldm%02ld.%03lds", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

// The sign is taken before rounding, so a small negative angle keeps its minus. The magnitude is
// counted in centiseconds of arc, 360000 per degree. Example: 38.7837 gives 13962132, printed as
// +38°47'01.32".
std::string formatDms(double degrees) {
  const char sign = degrees < 0 ? '-' : '+';
  long cs = std::lround(std::fabs(degrees) * 360000.0);  // centiseconds of arc
  char text[32];
  std::snprintf(text, sizeof text, "%c%02ld°%02ld'%02ld.%02ld\"", sign, cs / 360000, cs / 6000 % 60,
                cs / 100 % 60, cs % 100);
  return text;
}

// Everything an action may need, read and checked once.
struct Inputs {
  bool json = false;
  bool hasTime = false;
  CalendarTime clock;  // as given (clock time, or UTC with offset 0)
  int offset = 0;      // clock - UTC, seconds
  // Set by readTime from clock and offset; every time-based action works from this instant.
  CalendarTime utc;
  // Filled by loadLeapTable before any time is read. It gives TAI - UTC and, through it, TT.
  LeapSecondTable leap;
  std::string leapSource;  // the leap-second file read, or "built-in"
  // The profile file given with --profile: camera, image size, station and
  // clock offset, each the default of its option.
  bool hasProfile = false;
  std::string profilePath;
  // Copied out of the application state by readProfile; meaningful only when hasProfile is true.
  CameraProfile profile;
  // The profile's image size. readCamera checks it before use whenever --size does not replace it.
  int profileCx = 0, profileCy = 0;
};

// The leap-second file of the program directory (--home, KV2_HOME, the
// working directory, the user data directory or the shipped data, the first
// that has one); the list built into the program when there is none. Nothing
// is created or copied: a conversion leaves the disk alone.
void loadLeapTable(const Args& args, Inputs* in) {
  // The candidate directories are probed in this order. The first one whose file opens is used,
  // and an invalid file there goes to FatalError rather than to the built-in list.
  const ProgramDirSources sources = programDirSources(args.value("home"));
  std::vector<std::string> dirs = {sources.homeOption, sources.envHome, sources.workingDir,
                                   sources.userDataDir};
  dirs.insert(dirs.end(), sources.shippedDataDirs.begin(), sources.shippedDataDirs.end());
  for (const std::string& dir : dirs) {
    if (dir.empty()) continue;
    const std::string path = dir + "/" + kLeapSecondFile;
    // fopen only probes whether the file can be read. The table is then loaded strictly from the
    // same path and freed once its rows are converted.
    if (std::FILE* probe = std::fopen(path.c_str(), "r")) {
      std::fclose(probe);
      CKTABLE* table = CreateTable(leapSecondSchema);
      table->LoadCsv(path, kCsvStrict);
      if (!loadLeapSeconds(leapSecondRowsFromTable(*table), &in->leap))
        FatalError("%s", kLeapSecondsInvalid);
      FreeTable(table);
      in->leapSource = path;
      return;
    }
  }
  // Reached only when no candidate directory holds the file.
  loadLeapSeconds(builtInLeapSecondRows(), &in->leap);
  in->leapSource = "built-in (to 2017-01-01)";
}

// A profile file given by path, or by name in the PROF folder of the program
// directory (--home, KV2_HOME, the working directory, the user data
// directory: the first that holds it), with or without ".XML". Empty when
// there is none.
std::string findProfile(const Args& args, const std::string& given) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An existing file is taken as given, whatever its name.
  if (fs::is_regular_file(given, ec)) return given;
  // A name containing '/' is never looked up in PROF. A path like "PROF/x.XML" therefore works
  // only when it resolves from the working directory.
  if (given.empty() || given.find('/') != std::string::npos) return {};
  // Unlike the leap-second search, the shipped data directories are not searched here.
  const ProgramDirSources sources = programDirSources(args.value("home"));
  for (const std::string& dir :
       {sources.homeOption, sources.envHome, sources.workingDir, sources.userDataDir}) {
    if (dir.empty()) continue;
    // The exact name is tried first, then the name with ".XML" appended, so "p_SITE_CAM1_" finds
    // "p_SITE_CAM1_.XML". Only that upper-case extension is tried.
    for (const std::string& name : {given, given + ".XML"}) {
      const std::string path = dir + "/" + kProfileDirName + "/" + name;
      if (fs::is_regular_file(path, ec)) return path;
    }
  }
  return {};
}

// Reads --profile with the engine's profile reader, on an application state
// set up for the read and released after it.
bool readProfile(const Args& args, Inputs* in, std::string& error) {
  const std::string given = args.value("profile");
  const std::string path = findProfile(args, given);
  if (path.empty()) {
    error = "profile file not found: '" + given +
            "' (give a path, or the name of a file in PROF of the program directory)";
    return false;
  }
  // loadProfileFile works on the global application state, so that state first gets default
  // settings, a string pool and a clip table.
  AppState& state = appState();
  setSettingsDefaults(state.settings, std::string(), std::string());
  PoolStore("initial str");
  state.clips = CreateTable(clipSchema);
  const int held = loadProfileFile(state, path);
  // The camera values and image size are copied out before resetAppState clears the state they
  // live in.
  in->profile = state.settings.profile;
  in->profileCx = state.settings.cx;
  in->profileCy = state.settings.cy;
  resetAppState();  // frees the table and the string pool
  // held is tested only after the reset, so the state is released when the read fails too.
  if (!held) {
    error = "'" + path + "' holds no camera profile (a korvane_record with its lens values)";
    return false;
  }
  in->hasProfile = true;
  in->profilePath = path;
  return true;
}

bool readTime(const Args& args, Inputs* in, std::string& error) {
  // At most one of the four time options may be given. None at all leaves hasTime false, and only
  // the actions that need a time refuse that.
  int sources = 0;
  for (const char* name : {"clock", "utc", "mjd", "jd"}) sources += args.has(name) ? 1 : 0;
  if (sources > 1) {
    error = "give the time once: --clock, --utc, --mjd or --jd";
    return false;
  }
  // A clock without --tz runs on the profile's offset.
  if (!args.intValue("tz", in->hasProfile ? in->profile.p_tz : 0, in->offset, error)) return false;
  // The offset may be at most one day either side of UTC.
  if (in->offset < -86400 || in->offset > 86400) {
    error = "--tz must lie within -86400..86400 seconds";
    return false;
  }
  // An explicit --tz counts only with --clock. A profile's offset is used silently as the default
  // and cannot raise this error.
  if (args.has("tz") && !args.has("clock")) {
    error = "--tz goes with --clock (the clock's offset from UTC)";
    return false;
  }
  if (sources == 0) return true;
  in->hasTime = true;
  if (args.has("clock") || args.has("utc")) {
    if (!parseCalendar(args.value(args.has("clock") ? "clock" : "utc"), &in->clock, error))
      return false;
    // --utc is handled as a clock with offset 0, so a profile's offset never shifts it.
    if (args.has("utc")) in->offset = 0;
  } else {
    double v;
    const bool isJd = args.has("jd");
    if (!args.doubleValue(isJd ? "jd" : "mjd", 0, v, error)) return false;
    // JD to MJD: MJD = JD - 2400000.5, e.g. JD 2460535.1 gives MJD 60534.6.
    const double mjd = isJd ? v - 2400000.5 : v;
    if (!(mjd > -678575 && mjd < 2973483)) {  // years 1..9999
      error = "--mjd/--jd out of range";
      return false;
    }
    CalendarTime& c = in->clock;
    // An MJD or JD is UTC: its calendar form goes into clock with offset 0, and the conversion
    // below leaves it unchanged.
    clockFromMjd(mjd, &c.year, &c.month, &c.day, &c.hour, &c.minute, &c.second);
    in->offset = 0;
  }
  const CalendarTime& c = in->clock;
  // UTC = clock - offset: 2024-08-12 23:30:00 with --tz 32400 gives 2024-08-12 14:30:00.
  clockToUtc(c.year, c.month, c.day, c.hour, c.minute, c.second, in->offset, &in->utc.year,
             &in->utc.month, &in->utc.day, &in->utc.hour, &in->utc.minute, &in->utc.second);
  return true;
}

// The seconds pass through float, since mjdFromCalendar takes them as float.
double utcMjd(const Inputs& in) {
  const CalendarTime& u = in.utc;
  return mjdFromCalendar(u.year, u.month, u.day, u.hour, u.minute, static_cast<float>(u.second));
}

// Terrestrial Time via the loaded leap-second table, recomputed on each call. The seconds are
// narrowed to float as in utcMjd.
double ttMjd(const Inputs& in) {
  const CalendarTime& u = in.utc;
  return ttMjdFromUtc(in.leap, u.year, u.month, u.day, u.hour, u.minute,
                      static_cast<float>(u.second));
}

// Local sidereal time at east longitude lng, computed from the UTC calendar fields.
double lstAt(const Inputs& in, double lng) {
  const CalendarTime& u = in.utc;
  return localSiderealTime(u.year, u.month, u.day, u.hour, u.minute, u.second, 0, lng);
}

// Reports only the first missing option, e.g. "to-horizontal needs --ra".
bool need(const Args& args, std::initializer_list<const char*> names, const char* why,
          std::string& error) {
  for (const char* name : names) {
    if (!args.has(name)) {
      error = std::string(why) + " needs --" + name;
      return false;
    }
  }
  return true;
}

// The isfinite check also covers the value used when the option is absent, such as a profile field
// passed in as the fallback.
bool number(const Args& args, const char* name, double fallback, double* out, std::string& error) {
  if (!args.doubleValue(name, fallback, *out, error)) return false;
  if (!std::isfinite(*out)) {
    error = std::string("option --") + name + ": not a finite number";
    return false;
  }
  return true;
}

// Longitude and latitude in degrees, altitude in metres.
struct Station {
  double lng = 0, lat = 0, altM = 0;
};

// The station from --lng/--lat/--alt, each defaulting to the profile's.
bool readStation(const Args& args, const Inputs& in, const char* why, Station* st,
                 std::string& error) {
  // Without a profile, --lng and --lat are required and --alt defaults to 0; with one, each
  // defaults to the profile's value.
  if (!in.hasProfile && !need(args, {"lng", "lat"}, why, error)) return false;
  const CameraProfile& p = in.profile;
  const bool fromProfile = in.hasProfile;
  if (!number(args, "lng", fromProfile ? p.p_lng : 0, &st->lng, error) ||
      !number(args, "lat", fromProfile ? p.p_lat : 0, &st->lat, error) ||
      !number(args, "alt", fromProfile ? p.p_alt : 0, &st->altM, error))
    return false;
  // Longitude is not range-checked; only latitude is.
  if (st->lat < -90 || st->lat > 90) {
    error = "--lat must lie within -90..90";
    return false;
  }
  return true;
}

// A profile copy with the option overrides applied, the image size, and the lens tables built from
// them.
struct Camera {
  CameraProfile profile;
  int cx = 0, cy = 0;
  LensTables tables;
};

// The camera of the profile file, or the profile defaults, with every value
// given as an option put over it.
bool readCamera(const Args& args, const Inputs& in, Camera* cam, std::string& error) {
  if (!in.hasProfile && !need(args, {"size"}, "a pixel conversion (or --profile)", error))
    return false;
  // The profile's size is the default. --size replaces it and must be used up entirely: "1280x720"
  // passes, "1280x720p" is refused.
  int w = in.profileCx, h = in.profileCy;
  if (args.has("size")) {
    const std::string size = args.value("size");
    int used = 0;
    if (std::sscanf(size.c_str(), "%dx%d%n", &w, &h, &used) != 2 ||
        used != static_cast<int>(size.size()) || w < 2 || h < 1 || w > RadialTable::kSize ||
        h > 100000) {
      error = "--size must be WIDTHxHEIGHT with a width of 2..17000 pixels";
      return false;
    }
  }
  // Checked again so that a size taken from the profile without --size meets the same width bound.
  if (w < 2 || w > RadialTable::kSize || h < 1) {
    error = "the profile's image size " + std::to_string(w) + "x" + std::to_string(h) +
            " cannot be used (give --size)";
    return false;
  }
  cam->cx = w;
  cam->cy = h;
  CameraProfile& p = cam->profile;
  // Without a profile, p keeps CameraProfile's defaults, which the options then replace field by
  // field.
  if (in.hasProfile) p = in.profile;
  // Maps each option name to the float it overrides. --fov writes p_vx, and --lng/--lat also set
  // the station that the pixel actions use for RA/Dec.
  struct Field {
    const char* name;
    float* value;
  } fields[] = {{"az", &p.p_az},  {"ev", &p.p_ev}, {"rot", &p.p_rot}, {"fov", &p.p_vx},
                {"yx", &p.p_yx},  {"dx", &p.p_dx}, {"dy", &p.p_dy},   {"k2", &p.p_k2},
                {"k3", &p.p_k3},  {"k4", &p.p_k4}, {"atc", &p.p_atc}, {"lng", &p.p_lng},
                {"lat", &p.p_lat}};
  for (const Field& f : fields) {
    double v;
    // The field's current value is the fallback, so an absent option keeps the profile's or the
    // default value. Given values are narrowed to float.
    if (!number(args, f.name, *f.value, &v, error)) return false;
    *f.value = static_cast<float>(v);
  }
  if (p.p_yx <= 0.0f || p.p_yx > 2.0f) {
    error = "--yx must lie within 0..2 (and not be 0)";
    return false;
  }
  // The radial table depends on the final profile and the width, so it is built only after every
  // override.
  buildRadialTable(p, cam->cx, &cam->tables.radial);
  return true;
}

// One text field listing the camera values in effect, so a result shows exactly which profile
// values and overrides it used.
void addCamera(Report& r, const Inputs& in, const Camera& cam) {
  if (in.hasProfile) r.text("profile", in.profilePath);
  const CameraProfile& p = cam.profile;
  char text[256];
  std::snprintf(text, sizeof text,
                "az %.4f ev %.4f rot %.4f fov %.4f yx %.5f dx %.3f dy %.3f k2 %.5f k3 %.5f k4 "
                "%.5f atc %.1f size %dx%d",
                p.p_az, p.p_ev, p.p_rot, p.p_vx, p.p_yx, p.p_dx, p.p_dy, p.p_k2, p.p_k3, p.p_k4,
                p.p_atc, cam.cx, cam.cy);
  r.text("camera", text);
}

// The time fields shared by the sky actions: UTC, and TT as an MJD.
void addTime(Report& r, const Inputs& in) {
  r.text("utc", formatCalendar(in.utc));
  r.number("mjd_tt", ttMjd(in), 8);
}

// Every argument or input error of this command exits with status 2.
int fail(const std::string& error) {
  std::fprintf(stderr, "kv2cli astro: %s\n", error.c_str());
  return 2;
}

int actionTime(const Args& args, Inputs& in, Report& r, std::string& error) {
  if (!in.hasTime) {
    error = "time needs --clock, --utc, --mjd or --jd";
    return 2;
  }
  double lng = 0;
  // Uses --lng or else the profile's longitude. LST is reported only when one of them exists.
  if (!number(args, "lng", in.hasProfile ? in.profile.p_lng : 0, &lng, error)) return 2;
  const double mjd = utcMjd(in);
  const CalendarTime& u = in.utc;
  r.text("clock", formatCalendar(in.clock));
  r.integer("offset_s", in.offset);
  r.text("utc", formatCalendar(u));
  r.number("mjd_utc", mjd, 8);
  r.number("jd_utc", mjd + 2400000.5, 8);
  // TAI - UTC at the UTC MJD, from whichever leap table loadLeapTable chose.
  r.number("tai_minus_utc_s", taiMinusUtc(in.leap, mjd), 3);
  r.text("leap_second_file", in.leapSource);
  r.number("mjd_tt", ttMjd(in), 8);
  r.number("jd_tt", ttMjd(in) + 2400000.5, 8);
  // GMST from the UTC calendar fields; r.angle wraps it into 0..360.
  const double gmst = greenwichSiderealTime(u.year, u.month, u.day, u.hour, u.minute, u.second);
  r.angle("gmst_deg", gmst, 6);
  r.text("gmst_hms", formatHms(gmst));
  if (args.has("lng") || in.hasProfile) {
    const double lst = lstAt(in, lng);
    r.number("lng_deg", lng, 6);
    r.angle("lst_deg", lst, 6);
    r.text("lst_hms", formatHms(lst));
  }
  return 0;
}

int actionToHorizontal(const Args& args, Inputs& in, Report& r, std::string& error) {
  Station st;
  double ra, dec, atc;
  if (!in.hasTime) {
    error = "to-horizontal needs a time (--clock, --utc, --mjd or --jd)";
    return 2;
  }
  // The checks short-circuit in order, so the error of the first failure is the one reported.
  // --atc defaults to 58.3 arcseconds.
  if (!need(args, {"ra", "dec"}, "to-horizontal", error) ||
      !readStation(args, in, "to-horizontal", &st, error) || !number(args, "ra", 0, &ra, error) ||
      !number(args, "dec", 0, &dec, error) || !number(args, "atc", 58.3, &atc, error))
    return 2;
  PrecessionMatrix cache;
  double az, el;
  const double lst = lstAt(in, st.lng);
  // Takes the TT MJD together with LST and the station latitude. The PrecessionMatrix is a fresh
  // cache for this one conversion.
  equatorialToHorizontal(&cache, ttMjd(in), lst, st.lat, ra, dec, &az, &el);
  RefractionTable refraction;
  addTime(r, in);
  r.angle("lst_deg", lst, 6);
  r.number("ra_deg", ra, 6);
  r.number("dec_deg", dec, 6);
  r.angle("az_deg", az, 6);
  r.number("el_deg", el, 6);
  // el is the true elevation; the apparent one adds refraction with the --atc constant.
  r.number("el_apparent_deg", apparentFromTrueElevation(&refraction, atc, el), 6);
  return 0;
}

int actionToEquatorial(const Args& args, Inputs& in, Report& r, std::string& error) {
  Station st;
  double az, el;
  if (!in.hasTime) {
    error = "to-equatorial needs a time (--clock, --utc, --mjd or --jd)";
    return 2;
  }
  if (!need(args, {"az", "el"}, "to-equatorial", error) ||
      !readStation(args, in, "to-equatorial", &st, error) || !number(args, "az", 0, &az, error) ||
      !number(args, "el", 0, &el, error))
    return 2;
  // Azimuth is not range-checked; elevation must lie within plus or minus 90.
  if (el < -90 || el > 90) {
    error = "--el must lie within -90..90";
    return 2;
  }
  PrecessionMatrix cache;
  double ra, dec;
  const double lst = lstAt(in, st.lng);
  // The reverse of to-horizontal, with the same TT MJD, LST and latitude inputs.
  horizontalToEquatorial(&cache, ttMjd(in), lst, st.lat, az, el, &ra, &dec);
  addTime(r, in);
  r.angle("lst_deg", lst, 6);
  r.number("az_deg", az, 6);
  r.number("el_deg", el, 6);
  r.angle("ra_deg", ra, 6);
  r.number("dec_deg", dec, 6);
  r.text("ra_hms", formatHms(ra));
  r.text("dec_dms", formatDms(dec));
  return 0;
}

int actionSun(const Args& args, Inputs& in, Report& r, std::string& error) {
  if (!in.hasTime) {
    error = "sun needs a time (--clock, --utc, --mjd or --jd)";
    return 2;
  }
  // sunPosition takes a Julian Date in TT: the TT MJD plus 2400000.5.
  const double jdTt = ttMjd(in) + 2400000.5;
  const SunPosition sun = sunPosition(jdTt);
  // x, y and z are treated as equatorial rectangular coordinates. RA comes from x and y and is
  // moved into 0..360; declination is z over the distance in the xy plane.
  double ra = std::atan2(sun.y, sun.x) * kRadToDeg;
  if (ra < 0) ra += 360.0;
  const double dec = std::atan2(sun.z, std::hypot(sun.x, sun.y)) * kRadToDeg;
  addTime(r, in);
  r.angle("solar_longitude_deg", sun.longitudeRad * kRadToDeg, 6);
  r.number("sun_ra_deg", ra, 6);
  r.number("sun_dec_deg", dec, 6);
  // The distance is the length of the position vector.
  r.number("sun_distance_au", std::hypot(sun.x, sun.y, sun.z), 7);
  // The azimuth part runs only when a station is at least partly given. With only one of
  // --lng/--lat and no profile, readStation refuses the missing one.
  if (args.has("lng") || args.has("lat") || in.hasProfile) {
    Station st;
    if (!readStation(args, in, "the Sun's azimuth", &st, error)) return 2;
    PrecessionMatrix cache;
    double az, el;
    equatorialToHorizontal(&cache, ttMjd(in), lstAt(in, st.lng), st.lat, ra, dec, &az, &el);
    r.angle("sun_az_deg", az, 4);
    r.number("sun_el_deg", el, 4);
  }
  return 0;
}

int actionSunDate(const Args& args, Inputs&, Report& r, std::string& error) {
  int year;
  double x;
  if (!need(args, {"year", "sollong"}, "sun-date", error) ||
      !args.intValue("year", 0, year, error) || !number(args, "sollong", 0, &x, error))
    return 2;
  // The solar month table covers kYears years from kFirstYear.
  if (year < SolarMonthTable::kFirstYear ||
      year >= SolarMonthTable::kFirstYear + SolarMonthTable::kYears) {
    error = "--year must lie within 1900..2099";
    return 2;
  }
  // A function-local static, built once per process and reused. This matters in --batch, where
  // each line runs the action again.
  static SolarMonthTable table;
  if (!table.built) buildSolarMonthTable(&table);
  int month, day;
  dateFromSolarLongitude(table, year, x, &month, &day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  r.integer("year", year);
  r.number("solar_longitude_deg", x, 6);
  r.text("date", text);
  // The solar longitude at 0h UTC of the found date, with the JD formed from the UTC MJD, lets the
  // date be checked against --sollong.
  r.number("solar_longitude_at_0h_utc_deg",
           solarLongitude(mjdFromCalendar(year, month, day, 0, 0, 0.0f) + 2400000.5), 6);
  return 0;
}

int actionPixelToSky(const Args& args, Inputs& in, Report& r, std::string& error) {
  Camera cam;
  double x, y;
  if (!need(args, {"x", "y"}, "pixel-to-sky", error) || !readCamera(args, in, &cam, error) ||
      !number(args, "x", 0, &x, error) || !number(args, "y", 0, &y, error))
    return 2;
  double az, el;
  // x counts from the left edge and y from the bottom row.
  pixelToHorizontal(cam.profile, cam.cx, cam.cy, &cam.tables, x, y, &az, &el);
  addCamera(r, in, cam);
  r.number("x", x, 4);
  r.number("y", y, 4);
  r.angle("az_deg", az, 6);
  r.number("el_deg", el, 6);
  if (in.hasTime) {
    // The station comes from the camera: readCamera has already put --lng/--lat over the profile's
    // p_lng/p_lat. They are required here only when there is no profile.
    if (!in.hasProfile && !need(args, {"lng", "lat"}, "right ascension and declination", error))
      return 2;
    PrecessionMatrix cache;
    double ra, dec;
    horizontalToEquatorial(&cache, ttMjd(in), lstAt(in, cam.profile.p_lng), cam.profile.p_lat, az,
                           el, &ra, &dec);
    addTime(r, in);
    r.angle("ra_deg", ra, 6);
    r.number("dec_deg", dec, 6);
  }
  return 0;
}

int actionSkyToPixel(const Args& args, Inputs& in, Report& r, std::string& error) {
  Camera cam;
  if (!readCamera(args, in, &cam, error)) return 2;
  double az, el;
  // Either --sky-az or --sky-el selects direct horizontal input, and then both are required.
  // Otherwise the input is --ra/--dec with a time.
  const bool horizontal = args.has("sky-az") || args.has("sky-el");
  if (horizontal) {
    if (!need(args, {"sky-az", "sky-el"}, "sky-to-pixel", error) ||
        !number(args, "sky-az", 0, &az, error) || !number(args, "sky-el", 0, &el, error))
      return 2;
  } else {
    double ra, dec;
    if (!need(args, {"ra", "dec"}, "sky-to-pixel from --ra/--dec", error) ||
        (!in.hasProfile && !need(args, {"lng", "lat"}, "sky-to-pixel from --ra/--dec", error)) ||
        !number(args, "ra", 0, &ra, error) || !number(args, "dec", 0, &dec, error))
      return 2;
    if (!in.hasTime) {
      error = "sky-to-pixel from --ra/--dec needs a time (--clock, --utc, --mjd or --jd)";
      return 2;
    }
    PrecessionMatrix cache;
    // Uses the camera's station (p_lng/p_lat after overrides), as pixel-to-sky does.
    equatorialToHorizontal(&cache, ttMjd(in), lstAt(in, cam.profile.p_lng), cam.profile.p_lat, ra,
                           dec, &az, &el);
    addTime(r, in);
    r.number("ra_deg", ra, 6);
    r.number("dec_deg", dec, 6);
  }
  double x, y;
  // inside is 0 when the direction is not inside the image.
  const int inside = projectToPixel(cam.profile, cam.cx, cam.cy, &cam.tables, az, el, &x, &y);
  addCamera(r, in, cam);
  r.number("az_deg", az, 6);
  r.number("el_deg", el, 6);
  r.number("x", x, 4);
  r.number("y", y, 4);
  r.integer("inside", inside);
  // The note depends on projectToPixel leaving x and y at 0 when it makes no projection at all.
  if (!inside && x == 0.0 && y == 0.0)
    r.text("note", "beyond 0.8 x fov from the axis (or on the axis itself): not projected");
  return 0;
}

int actionHeight(const Args& args, Inputs& in, Report& r, std::string& error) {
  double el, height, lat = 0, alt = 0;
  const CameraProfile& p = in.profile;
  if (!need(args, {"el", "height"}, "height", error) ||
      (!in.hasProfile && !need(args, {"lat"}, "height", error)) ||
      !number(args, "el", 0, &el, error) || !number(args, "height", 0, &height, error) ||
      !number(args, "lat", in.hasProfile ? p.p_lat : 0, &lat, error) ||
      !number(args, "alt", in.hasProfile ? p.p_alt : 0, &alt, error))
    return 2;
  // Only a direction above the horizon meets the given height.
  if (!(el > 0 && el <= 90)) {
    error = "--el must lie above the horizon (0 < el <= 90)";
    return 2;
  }
  // --height is in km and --alt in m, so alt is divided by 1000: with --alt 40, --height must
  // exceed 0.04.
  if (!(height > alt / 1000.0)) {
    error = "--height (km) must lie above the station height --alt (m)";
    return 2;
  }
  // From station latitude, altitude, elevation and target height, rangeToHeight gives the slant
  // distance, the ground distance and the central angle.
  const RangeToHeight range = rangeToHeight(lat, alt, el, height);
  r.number("el_deg", el, 6);
  r.number("height_km", height, 3);
  r.number("station_lat_deg", lat, 6);
  r.number("station_alt_m", alt, 1);
  r.number("slant_km", range.slantKm, 3);
  r.number("ground_km", range.groundKm, 3);
  r.number("central_angle_deg", range.centralAngleDeg, 6);
  // The ground point needs an azimuth and a longitude. Giving either asks for both, and the
  // longitude may come from the profile.
  if (args.has("az") || args.has("lng")) {
    double az, lng;
    if (!need(args, {"az"}, "the ground point", error) ||
        (!in.hasProfile && !need(args, {"lng"}, "the ground point", error)) ||
        !number(args, "az", 0, &az, error) ||
        !number(args, "lng", in.hasProfile ? p.p_lng : 0, &lng, error))
      return 2;
    double glng, glat;
    // Walks the central angle from the station along the azimuth to the point on the ground under
    // the object.
    destinationPointSigned(lng, lat, az, range.centralAngleDeg, &glng, &glat);
    r.number("az_deg", az, 6);
    r.number("ground_lng_deg", glng, 6);
    r.number("ground_lat_deg", glat, 6);
  }
  return 0;
}

// Each action reads its own options from args and adds its results to the report. A nonzero return
// means error holds the reason.
struct Action {
  const char* name;
  int (*run)(const Args&, Inputs&, Report&, std::string&);
};

// runAstro looks the positional action name up here by exact match.
constexpr Action kActions[] = {
    {"time", actionTime},
    {"to-horizontal", actionToHorizontal},
    {"to-equatorial", actionToEquatorial},
    {"sun", actionSun},
    {"sun-date", actionSunDate},
    {"pixel-to-sky", actionPixelToSky},
    {"sky-to-pixel", actionSkyToPixel},
    {"height", actionHeight},
};

// One conversion: the time of args on the inputs read once, then the action.
int convert(const Args& args, const Action& action, Inputs in, Report& report, std::string& error) {
  // in is taken by value, so each call (one per batch line) gets its own copy of the leap table
  // and profile and reads its own time into it.
  if (!readTime(args, &in, error)) return 2;
  report.text("action", action.name);
  return action.run(args, in, report, error);
}

// The cells of one CSV line: fields split at commas, blanks around them
// dropped, a field in double quotes may hold commas and "" for a quote.
bool splitCsvLine(const std::string& line, std::vector<std::string>* cells, std::string& error) {
  // Example: the line  a , "b,""c" ,d  gives the three cells a, b,"c and d.
  cells->clear();
  size_t i = 0;
  for (;;) {
    std::string cell;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i < line.size() && line[i] == '"') {
      for (++i;; ++i) {
        if (i >= line.size()) {
          error = "a quoted field is not closed";
          return false;
        }
        if (line[i] == '"') {
          // A doubled quote inside quotes is one literal quote.
          if (i + 1 < line.size() && line[i + 1] == '"') {
            cell += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        cell += line[i];
      }
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      // After the closing quote, only blanks may come before the comma or the end of the line.
      if (i < line.size() && line[i] != ',') {
        error = "text after a quoted field";
        return false;
      }
    } else {
      // An unquoted cell runs to the next comma or to the end. Trailing blanks are cut; leading
      // ones were skipped above.
      const size_t end = std::min(line.find(',', i), line.size());
      cell = line.substr(i, end - i);
      while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t')) cell.pop_back();
      i = end;
    }
    cells->push_back(cell);
    // A line ending in a comma gives an empty last cell: "a," gives "a" and "". An empty line
    // gives one empty cell.
    if (i >= line.size()) return true;
    ++i;  // the comma
  }
}

// Options a batch column may not give: they are read once for the whole
// batch, or are not values at all.
bool batchColumnAllowed(const OptionSpec& spec) {
  // Flags such as json are refused too, since a cell can only give a value.
  static const char* const kOnce[] = {"profile", "batch", "home"};
  if (!spec.takesValue) return false;
  for (const char* name : kOnce)
    if (spec.name == name) return false;
  return true;
}

const std::vector<OptionSpec>& astroOptions();

// Many conversions of one action: a CSV whose first line names options
// (without dashes) and whose other lines give their values, a cell each; an
// empty cell leaves the option as the command line gives it. Each line gives
// one JSON object on standard output; a line that does not convert gives an
// object with its error, the error on standard error, and the batch goes on.
int runBatch(const Args& args, const Action& action, const Inputs& base) {
  const std::string path = args.value("batch");
  // "-" reads standard input, which this function never closes.
  std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "r");
  if (!file) return fail("cannot read '" + path + "': " + std::strerror(errno));
  std::vector<std::string> columns;
  std::vector<std::string> cells;
  int lineNo = 0, failed = 0, converted = 0;
  std::string line, error;
  // A failure goes to both channels: stderr for the reader, and a JSON object with line and error
  // on stdout, so stdout keeps one object per data line.
  auto lineFailed = [&](const std::string& why) {
    std::fprintf(stderr, "kv2cli astro: line %d: %s\n", lineNo, why.c_str());
    Report r;
    r.integer("line", lineNo);
    r.text("error", why);
    r.print(true);
    ++failed;
  };
  bool eof = false;
  while (!eof) {
    line.clear();
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n') line += static_cast<char>(c);
    eof = c == EOF;
    // A last line without a newline is still processed; only an empty tail ends the loop at once.
    if (eof && line.empty()) break;
    ++lineNo;
    // Drops the carriage return of CRLF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines, and lines with '#' in the first column, are skipped but still counted in
    // lineNo, so reported numbers match the file.
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
    if (!splitCsvLine(line, &cells, error)) {
      // A bad header ends the whole batch; a bad data line is reported and skipped.
      if (columns.empty()) {
        if (file != stdin) std::fclose(file);
        return fail("line " + std::to_string(lineNo) + ": " + error);
      }
      lineFailed(error);
      continue;
    }
    // The first line not skipped is the header. Every name in it must be a value option other than
    // profile, batch and home.
    if (columns.empty()) {
      for (const std::string& name : cells) {
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& o : astroOptions())
          if (o.name == name) spec = &o;
        if (!spec || !batchColumnAllowed(*spec)) {
          if (file != stdin) std::fclose(file);
          return fail("line " + std::to_string(lineNo) + ": '" + name +
                      "' is not an option a batch column can give (see kv2cli astro --help)");
        }
      }
      columns = cells;
      continue;
    }
    // A data line must have exactly as many cells as the header names.
    if (cells.size() != columns.size()) {
      lineFailed(std::to_string(cells.size()) + " fields where the header names " +
                 std::to_string(columns.size()));
      continue;
    }
    // Each line starts from the command-line options, and set replaces a value rather than adding
    // one. A command line with --clock plus a utc column therefore fails each line with "give the
    // time once".
    Args lineArgs = args;
    for (size_t i = 0; i < columns.size(); ++i)
      if (!cells[i].empty()) lineArgs.set(columns[i], cells[i]);
    Report report;
    report.integer("line", lineNo);
    error.clear();
    if (convert(lineArgs, action, base, report, error) != 0) {
      lineFailed(error);
      continue;
    }
    report.print(true);
    ++converted;
  }
  // ferror is checked only after the loop; lines converted before a read error have already been
  // printed.
  const bool readError = std::ferror(file) != 0;
  if (file != stdin) std::fclose(file);
  if (readError) return fail("reading '" + path + "' failed");
  // A file with only blank or comment lines has no header, and that is an error.
  if (columns.empty()) return fail("'" + path + "' holds no header line of option names");
  // Any failed line makes the exit status 2, but only after every line has run.
  if (failed) {
    std::fprintf(stderr, "kv2cli astro: %d of %d lines did not convert\n", failed,
                 failed + converted);
    return 2;
  }
  return 0;
}

int runAstro(const Args& args) {
  if (args.positional().size() != 1)
    return fail(
        "give one action: time, to-horizontal, to-equatorial, sun, sun-date, "
        "pixel-to-sky, sky-to-pixel or height (see kv2cli astro --help)");
  const std::string& name = args.positional()[0];
  const Action* action = nullptr;
  for (const Action& a : kActions)
    if (name == a.name) action = &a;
  if (!action) return fail("unknown action '" + name + "' (see kv2cli astro --help)");
  Inputs in;
  in.json = args.has("json");
  // The leap table is loaded first for every action, including sun-date, which uses no time.
  loadLeapTable(args, &in);
  std::string error;
  // The profile is read once for the whole run. That is why --profile may not be a batch column.
  if (args.has("profile") && !readProfile(args, &in, error)) return fail(error);
  // With --batch, every line prints JSON whatever --json says.
  if (args.has("batch")) return runBatch(args, *action, in);
  Report report;
  if (convert(args, *action, in, report, error) != 0) return fail(error);
  report.print(in.json);
  return 0;
}

// A function-local static, so runBatch's header check and the registration see the same list. k2,
// k3, k4 and size carry no ValueKind, so the command-line parse takes them as text; they are
// checked as numbers only when an action reads them.
const std::vector<OptionSpec>& astroOptions() {
  static const std::vector<OptionSpec> options = {
      {"clock", true, "clock time (with --tz)", "'Y-M-D h:m:s'"},
      {"tz", true, "clock minus UTC, seconds (e.g. 32400 for UTC+9)", "SECONDS",
       ValueKind::WholeNumber},
      {"utc", true, "UTC time", "'Y-M-D h:m:s'"},
      {"mjd", true, "Modified Julian Date, UTC", "MJD", ValueKind::Number},
      {"jd", true, "Julian Date, UTC", "JD", ValueKind::Number},
      {"lng", true, "station longitude, degrees east", "DEG", ValueKind::Number},
      {"lat", true, "station latitude, degrees north", "DEG", ValueKind::Number},
      {"alt", true, "station height above sea level, metres (default 0)", "M", ValueKind::Number},
      {"ra", true, "right ascension J2000.0, degrees", "DEG", ValueKind::Number},
      {"dec", true, "declination J2000.0, degrees", "DEG", ValueKind::Number},
      {"az", true, "azimuth (to-equatorial, height) or camera axis azimuth (pixel actions)", "DEG",
       ValueKind::Number},
      {"el", true, "elevation of a direction (to-equatorial, height)", "DEG", ValueKind::Number},
      {"sky-az", true, "azimuth of the direction to project (sky-to-pixel)", "DEG",
       ValueKind::Number},
      {"sky-el", true, "true elevation of the direction to project (sky-to-pixel)", "DEG",
       ValueKind::Number},
      {"year", true, "year 1900..2099 (sun-date)", "YEAR", ValueKind::WholeNumber},
      {"sollong", true, "solar longitude, J2000.0, degrees (sun-date)", "DEG", ValueKind::Number},
      {"height", true, "height above sea level of the object, km (height)", "KM",
       ValueKind::Number},
      {"x", true, "pixel x from the left edge", "PX", ValueKind::Number},
      {"y", true, "pixel y from the bottom row", "PX", ValueKind::Number},
      {"size", true, "image size (pixel actions)", "WxH"},
      {"profile", true, "profile file: camera, image size, station and clock offset", "FILE"},
      {"ev", true, "camera axis elevation (default 45)", "DEG", ValueKind::Number},
      {"rot", true, "camera rotation about the axis (default 0)", "DEG", ValueKind::Number},
      {"fov", true, "horizontal field of view (default 56)", "DEG", ValueKind::Number},
      {"yx", true, "horizontal stretch of x offsets (default 1)", "FACTOR", ValueKind::Number},
      {"dx", true, "optical axis offset from the centre, x (default 0)", "PX", ValueKind::Number},
      {"dy", true, "optical axis offset from the centre, y (default 0)", "PX", ValueKind::Number},
      {"k2", true, "second-order distortion (default -0.03)", "K"},
      {"k3", true, "third-order distortion (default 0.06)", "K"},
      {"k4", true, "fourth-order distortion (default 0)", "K"},
      {"atc", true, "refraction constant, arcseconds (default 58.3)", "ARCSEC", ValueKind::Number},
      {"json", false, "print one JSON object", ""},
      {"batch", true, "convert each line of a CSV file (- for standard input)", "FILE"},
  };
  return options;
}

// Registers astro with its help text and options. Building it calls astroOptions(), whose static
// list is then built.
const CommandRegistration kRegistration{Command{
    "astro",
    "time, sky and camera conversions (clock/UTC/MJD/sidereal, J2000 <-> horizontal, Sun, pixels)",
    "usage: kv2cli astro ACTION [options]\n"
    "\n"
    "actions:\n"
    "  time            clock time, UTC, MJD, JD, TT and sidereal time of one instant\n"
    "  to-horizontal   J2000.0 --ra/--dec -> azimuth and elevation at a station and time\n"
    "  to-equatorial   --az/--el at a station and time -> J2000.0 right ascension, declination\n"
    "  sun             solar longitude (J2000.0 ecliptic) and the Sun's position at a time\n"
    "  sun-date        the date on which the Sun reaches --sollong in --year\n"
    "  pixel-to-sky    image pixel --x/--y -> azimuth, elevation (and RA/Dec with a time)\n"
    "  sky-to-pixel    --sky-az/--sky-el, or --ra/--dec with a time -> image pixel\n"
    "  height          slant range and ground point of a direction at a height\n"
    "\n"
    "Angles are degrees (azimuth from north through east, longitude east-positive),\n"
    "elevations are true (without refraction) unless named apparent. A time is one of\n"
    "--clock 'YYYY-MM-DD hh:mm:ss' with --tz (clock minus UTC in seconds, default 0),\n"
    "--utc 'YYYY-MM-DD hh:mm:ss', --mjd or --jd (UTC). The pixel actions take the camera\n"
    "from a profile file (--profile: a path, or the name of a file in PROF of the program\n"
    "directory) or as options (--az --ev --rot --fov --yx --dx --dy --k2 --k3 --k4 --atc,\n"
    "the profile defaults where left out, and --size); an option given with --profile\n"
    "replaces the profile's value. A profile also gives the station (--lng --lat --alt),\n"
    "the image size and the clock's offset from UTC (--tz) to every action. Pixels count\n"
    "from the left edge and the bottom row. Results are plain 'name: value' lines, or\n"
    "one JSON object with --json.\n"
    "TAI - UTC comes from ZUZa_LSec.csv of the program directory (--home, KV2_HOME, the\n"
    "working directory or the installed data), else from the list built into kv2cli.\n"
    "Computed angles of a full turn (sidereal time, azimuth, right ascension, solar\n"
    "longitude) are given within 0..360 degrees (0..24 h).\n"
    "\n"
    "With --batch FILE (- for standard input) the action runs once for each line of a\n"
    "CSV: its first line names options without their dashes (e.g. utc,ra,dec), each\n"
    "further line gives their values (an empty cell keeps the command line's value;\n"
    "blank lines and lines starting with # are skipped). Options on the command line\n"
    "(--profile, the station, ...) hold for every line. Each converted line prints one\n"
    "JSON object on its own line with \"line\" (its line number in the file); a line\n"
    "that does not convert prints {\"line\": N, \"error\": ...} and its error on\n"
    "standard error, the batch goes on, and kv2cli ends with status 2.\n"
    "\n"
    "examples:\n"
    "  kv2cli astro time --clock '2024-08-12 23:30:00' --tz 32400 --lng 139.7\n"
    "  kv2cli astro time --mjd 60534.6\n"
    "  kv2cli astro to-horizontal --utc '2024-08-12 14:30:00' --lng 139.7 --lat 35.7 \\\n"
    "      --ra 279.2347 --dec 38.7837\n"
    "  kv2cli astro to-equatorial --utc '2024-08-12 14:30:00' --lng 139.7 --lat 35.7 \\\n"
    "      --az 290.5 --el 61.2 --json\n"
    "  kv2cli astro sun --utc '2024-08-12 12:00:00'\n"
    "  kv2cli astro sun-date --year 2024 --sollong 140.0\n"
    "  kv2cli astro pixel-to-sky --size 1280x720 --az 180 --ev 45 --fov 56 --x 700 --y 500 \\\n"
    "      --utc '2024-08-12 14:30:00' --lng 139.7 --lat 35.7\n"
    "  kv2cli astro sky-to-pixel --size 1280x720 --az 180 --ev 45 --fov 56 \\\n"
    "      --sky-az 175 --sky-el 50\n"
    "  kv2cli astro pixel-to-sky --profile PROF/p_SITE_CAM1_.XML --x 700 --y 500 \\\n"
    "      --clock '2024-08-12 23:30:00'\n"
    "  kv2cli astro sky-to-pixel --profile p_SITE_CAM1_.XML --ra 279.2347 --dec 38.7837 \\\n"
    "      --utc '2024-08-12 14:30:00' --json\n"
    "  kv2cli astro height --el 30 --height 100 --lat 35.7 --alt 40 --az 200 --lng 139.7\n"
    "  printf 'utc,ra,dec\\n2024-08-12 14:30:00,279.2347,38.7837\\n' | \\\n"
    "      kv2cli astro to-horizontal --lng 139.7 --lat 35.7 --batch -",
    astroOptions(), runAstro}};

}  // namespace
}  // namespace kv2::cli
