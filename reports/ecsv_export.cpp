/*
 * Writes one ECSV file per object of a clip. writeEcsvFiles follows the clip's object chain and
 * renders each object whole in memory through ecsvText and writeEcsvObject. It then takes the
 * identity lines out of that text and names the file with ecsvFilePath and uniqueEcsvPath.
 * mayWriteTo compares any file already at that name against the identity before WholeFileWriter
 * writes the text. The caller's `taken` set carries the names of the whole export, so a name
 * reserved for one clip is not handed out again for the next. Times are kept as MJD and turned
 * into calendar fields by shiftedTime.
 */
#include "reports/ecsv_export.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/storage/cell_table.h"
#include "core/storage/cell_table_scan.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "core/storage/whole_file_writer.h"
#include "reports/export_common.h"

namespace kv2 {

namespace {

// A text as a YAML value inside a flow mapping: as it stands when YAML reads
// it back as the same text, else single-quoted, so a comma, colon or brace
// in a station or camera name cannot break the header.
std::string yamlText(const char* text) {
  // A null text is treated as empty, and an empty text is never plain, so it comes out as ''.
  const std::string s = text ? text : "";
  // A YAML reader would trim leading or trailing spaces and read a trailing colon as a key, so any
  // of these forces quotes.
  bool plain = !s.empty() && s.front() != ' ' && s.back() != ' ' && s.back() != ':';
  // A first character that is a YAML indicator, such as '&' or '!', would change how the value is
  // read.
  if (plain && std::strchr("?:,[]{}#&*!|>'\"%@`", s.front())) plain = false;
  // A leading "- " would read as a list item.
  if (plain && s.size() > 1 && s.front() == '-' && s[1] == ' ') plain = false;
  for (size_t i = 0; plain && i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The value sits inside a {key: value} flow mapping, so control characters and the flow
    // characters ,[]{} force quotes anywhere in the text.
    if (c < 0x20 || c == 0x7f || std::strchr(",[]{}", c)) plain = false;
    // A ": " inside the text would start a nested value, while a colon with no space after it, as
    // in a clock time, stays plain.
    if (c == ':' && i + 1 < s.size() && s[i + 1] == ' ') plain = false;
    // A " #" starts a YAML comment. A leading '#' has already cleared plain before the loop, so
    // the loop does not run and s[i - 1] is only read for i of 1 or more.
    if (c == '#' && s[i - 1] == ' ') plain = false;
  }
  if (plain) return s;
  // Inside single quotes the only escape is a doubled quote: "it's" becomes 'it''s', and "Cam, A"
  // becomes 'Cam, A'.
  std::string quoted = "'";
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = ' ';  // line breaks would end the comment line
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

void printTime(std::FILE* out, const char* format, double mjd) {
  // 51544 is the MJD of the base date passed to shiftedTime, so the difference in days times 86400
  // is the shift in seconds. Rounding to 3 decimals matches the %02.3f that every format passed
  // here ends with.
  const CivilTime t = shiftedTime(2000, 1, 1, 0, 0, 0, (mjd - 51544.0) * 86400.0, 3);
  std::fprintf(out, format, t.year, t.month, t.day, t.hour, t.minute, t.second);
}

double magnitudeOf(double lsum, double k, double c) {
  // The logarithm is undefined at 0 or below and negative between 0 and 1, so any light sum under
  // 1 gives c alone. For example, lsum 1000 with k -2.5 and c 20 gives -7.5 + 20 = 12.5.
  return lsum < 1 ? c : k * std::log10(lsum) + c;
}

}  // namespace

double ecsvStartMjd(CKTABLE& clips, CKTABLE& objects, int clipLine, int objectLine) {
  const double capture =
      captureMjd(clips.GetInt(clipLine, ClipCol::y), clips.GetInt(clipLine, ClipCol::mo),
                 clips.GetInt(clipLine, ClipCol::d), clips.GetInt(clipLine, ClipCol::h),
                 clips.GetInt(clipLine, ClipCol::m), clips.GetFloat(clipLine, ClipCol::s));
  // Both tz and delay are in seconds and turned into days here: with tz 3600 and delay 2.5, the
  // start is the capture MJD minus 3597.5 / 86400.
  return capture - (clips.GetInt(clipLine, ClipCol::tz) -
                    static_cast<double>(objects.GetFloat(objectLine, ObjCol::delay))) /
                       86400.0;
}

std::string ecsvFilePath(CKTABLE& clips, CKTABLE& objects, int clipLine, int objectLine) {
  const double start = ecsvStartMjd(clips, objects, clipLine, objectLine);
  // Rounded to whole seconds before splitting, so the name never shows second 60.
  const CivilTime t = shiftedTime(2000, 1, 1, 0, 0, 0, (start - 51544.0) * 86400.0, 0);
  // A name longer than the buffer is cut off by snprintf.
  char name[2200];
  // lid and sid go through fileNamePart, so a separator in them cannot move the file out of the
  // clip's directory.
  std::snprintf(name, sizeof name, "%04d-%02d-%02dT%02d_%02d_%02.0f_KV2_%s_%s.ecsv", t.year,
                t.month, t.day, t.hour, t.minute, t.second,
                fileNamePart(clips.GetTextOrEmpty(clipLine, ClipCol::lid)).c_str(),
                fileNamePart(clips.GetTextOrEmpty(clipLine, ClipCol::sid)).c_str());
  return joinOutputPath(clips.GetTextOrEmpty(clipLine, ClipCol::directory), name);
}

void writeEcsvObject(std::FILE* out, CKTABLE& clips, CKTABLE& objects, int clipLine, int objectLine,
                     const ObjectFrames& frames, double photK, double photC) {
  ScopedClassicNumbers classic;
  auto cf = [&](int column) { return static_cast<double>(clips.GetFloat(clipLine, column)); };
  auto ci = [&](int column) { return clips.GetInt(clipLine, column); };
  // Each text value is passed through yamlText, so every name in the header is quoted when YAML
  // would misread it.
  auto ct = [&](int column) { return yamlText(clips.GetTextOrEmpty(clipLine, column)); };
  const double start = ecsvStartMjd(clips, objects, clipLine, objectLine);
  const double sec = objects.GetFloat(objectLine, ObjCol::sec);

  std::fprintf(out, "# %%ECSV 0.9\n");
  std::fprintf(out, "# ---\n");
  std::fprintf(out, "# datatype:\n");
  std::fprintf(out, "# - {name: datetime, datatype: string}\n");
  std::fprintf(out, "# - {name: ra, unit: deg, datatype: float64}\n");
  std::fprintf(out, "# - {name: dec, unit: deg, datatype: float64}\n");
  std::fprintf(out, "# - {name: azimuth, unit: deg, datatype: float64}\n");
  std::fprintf(out, "# - {name: altitude, unit: deg, datatype: float64}\n");
  std::fprintf(out, "# - {name: mag, datatype: float64}\n");
  std::fprintf(out, "# - {name: x_image, datatype: float64}\n");
  std::fprintf(out, "# - {name: y_image, datatype: float64}\n");
  std::fprintf(out, "# delimiter: ','\n");
  std::fprintf(out, "# meta: !!omap\n");
  std::fprintf(out, "# - {obs_latitude: %f}\n", cf(ClipCol::lat));
  std::fprintf(out, "# - {obs_longitude: %f}\n", cf(ClipCol::lng));
  std::fprintf(out, "# - {obs_elevation: %.1f}\n", cf(ClipCol::alt));
  // The prefix and the version text are joined first and quoted as one value.
  std::fprintf(
      out, "# - {origin: %s}\n",
      yamlText(("Korvane_Ver_" + std::string(clips.GetTextOrEmpty(clipLine, ClipCol::kv))).c_str())
          .c_str());
  std::fprintf(out, "# - {location: %s}\n", ct(ClipCol::lid).c_str());
  std::fprintf(out, "# - {telescope: %s}\n", ct(ClipCol::sid).c_str());
  // lid and sid are joined with "_" before quoting, so the whole camera id becomes a single YAML
  // value.
  std::fprintf(out, "# - {camera_id: %s}\n",
               yamlText((std::string(clips.GetTextOrEmpty(clipLine, ClipCol::lid)) + "_" +
                         clips.GetTextOrEmpty(clipLine, ClipCol::sid))
                            .c_str())
                   .c_str());
  std::fprintf(out, "# - {observer: %s}\n", ct(ClipCol::observer).c_str());
  std::fprintf(out, "# - {comment: ''}\n");
  std::fprintf(out, "# - {instrument: %s}\n", ct(ClipCol::cam).c_str());
  std::fprintf(out, "# - {lens: %s}\n", ct(ClipCol::lens).c_str());
  std::fprintf(out, "# - {cx: %d}\n", ci(ClipCol::cx));
  std::fprintf(out, "# - {cy: %d}\n", ci(ClipCol::cy));
  std::fprintf(out, "# - {photometric_band: Unknown}\n");
  std::fprintf(
      out, "# - {image_file: %s}\n",
      yamlText((std::string(clips.GetTextOrEmpty(clipLine, ClipCol::clip_name)) + ".AVI").c_str())
          .c_str());
  printTime(out, "# - {isodate_start_obs: '%04d-%02d-%02dT%02d:%02d:%02.3f'}\n", start);
  // When stars were measured, the calibration time is mid-exposure: with sec 4 it is the start
  // plus 2 s. With rstar 0 it is the start itself.
  printTime(out, "# - {isodate_calib: '%04d-%02d-%02dT%02d:%02d:%02.3f'}\n",
            ci(ClipCol::rstar) > 0 ? start + sec / 2 / 86400.0 : start);
  std::fprintf(out, "# - {exposure_time: %.3f}\n", sec);
  std::fprintf(out, "# - {astrometry_number_stars: %d}\n", ci(ClipCol::rstar));
  std::fprintf(out, "# - {mag_label: mag}\n");
  std::fprintf(out, "# - {no_frags: 1}\n");
  std::fprintf(out, "# - {obs_az: %f}\n", cf(ClipCol::az));
  std::fprintf(out, "# - {obs_ev: %f}\n", cf(ClipCol::ev));
  std::fprintf(out, "# - {obs_rot: %f}\n", cf(ClipCol::rot));
  std::fprintf(out, "# - {fov_horiz: %f}\n", cf(ClipCol::vx));
  // The horizontal field is scaled by the frame's aspect, corrected by yx: with vx 60, cx 640, cy
  // 480 and yx 1, this gives 60 / 640 / 1 * 480 = 45.
  std::fprintf(out, "# - {fov_vert: %f}\n",
               cf(ClipCol::vx) / ci(ClipCol::cx) / cf(ClipCol::yx) * ci(ClipCol::cy));
  // The version entry belongs to the meta list; after the schema line YAML
  // would not read it, so it comes first.
  std::fprintf(out, "# - {kv: %d}\n", kEcsvProgramVersion);
  std::fprintf(out, "# schema: astropy-2.0\n");
  // The column line does not start with '#', which is where identityOf stops reading the header.
  std::fprintf(out, "datetime,ra,dec,azimuth,altitude,mag,x_image,y_image\n");

  const double fps = cf(ClipCol::fps);
  double step = fps > 0 ? 1.0 / fps : 0.0;  // no frame rate: every frame at the start
  // For interlaced clips the step per fno is halved: 25 fps gives 0.04 s, and 0.02 s when
  // interlaced.
  if (ci(ClipCol::interlaced) > 0) step /= 2;
  // Row times count from the first frame's fno, so the first row is at start. At 25 fps, fno 110
  // after a first fno of 100 is start + 0.4 s.
  const int firstFno = frames.empty() ? 0 : frames.front()->fno;
  for (const FieldObject* frame : frames) {
    printTime(out, "%04d-%02d-%02dT%02d:%02d:%02.3f",
              start + (frame->fno - firstFno) * step / 86400.0);
    // Every frame's magnitude is derived from its light sum through the same photometric line.
    std::fprintf(out, ",%f,%f,%f,%f,%.2f,%.2f,%.2f\n", frame->ra, frame->dec, frame->az, frame->ev,
                 magnitudeOf(frame->Lsum, photK, photC), frame->xc, frame->yc);
  }
}

std::string uniqueEcsvPath(const std::string& path, std::set<std::string>& taken) {
  std::string unique = path;
  // The last five characters are dropped, which takes for granted that path ends in ".ecsv", as
  // every ecsvFilePath result does.
  const std::string stem = path.substr(0, path.size() - std::strlen(".ecsv"));
  // insert fails while the candidate is taken: with a.ecsv and a_2.ecsv taken, this returns
  // a_3.ecsv. The result stays in taken, so a further call with the same path goes on past it.
  for (int n = 2; !taken.insert(unique).second; ++n)
    unique = stem + "_" + std::to_string(n) + ".ecsv";
  return unique;
}

namespace {

// The header lines that tell whose object a file holds: the clip, the
// station and camera, and the object's start to the millisecond.
constexpr const char* kIdentityKeys[] = {
    "# - {obs_latitude: ", "# - {obs_longitude: ", "# - {camera_id: ", "# - {image_file: ",
    "# - {isodate_start_obs: "};

// The identity lines of an ECSV text (its header up to the column line).
std::string identityOf(const std::string& text) {
  std::string identity;
  size_t at = 0;
  // Only the leading '#' lines are scanned, so the scan ends at the column line and never reaches
  // the data rows.
  while (at < text.size() && text[at] == '#') {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    for (const char* key : kIdentityKeys)
      if (line.rfind(key, 0) == 0) identity += line + "\n";
    at = end + 1;
  }
  return identity;
}

// Whether path is free, or holds a file of the same object (which it may
// replace). Anything else there (another clip's object, a file that is no
// ECSV of ours, a directory) stays.
bool mayWriteTo(const std::string& path, const std::string& identity) {
  // With the error_code overloads, filesystem errors are reported through error rather than
  // thrown.
  std::error_code error;
  // symlink_status sees the link itself, so a dangling link counts as present. Because
  // is_regular_file follows the link and finds nothing, such a path is left alone.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return true;
  // A link to a regular file is compared like the file itself. Directories and other kinds of
  // entry are never replaced.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return false;
  std::string header(64 * 1024, '\0');  // far more than a header takes
  header.resize(std::fread(header.data(), 1, header.size(), in));
  std::fclose(in);
  return identityOf(header) == identity;
}

// One object's file, whole, in memory.
std::string ecsvText(CKTABLE& clips, CKTABLE& objects, int clipLine, int objectLine,
                     const ObjectFrames& frames, double photK, double photC) {
  char* buffer = nullptr;
  size_t size = 0;
  // open_memstream grows buffer as writeEcsvObject prints. buffer and size hold the final text
  // only after fclose, which is why the copy comes after it.
  std::FILE* out = open_memstream(&buffer, &size);
  // An empty text stands for failure here, and writeEcsvFiles reports it like a file it cannot
  // write.
  if (!out) return {};
  writeEcsvObject(out, clips, objects, clipLine, objectLine, frames, photK, photC);
  std::fclose(out);
  std::string text(buffer ? buffer : "", size);
  std::free(buffer);
  return text;
}

}  // namespace

int writeEcsvFiles(CKTABLE& clips, CKTABLE& objects, int clipLine,
                   const std::vector<ObjectFrames>& frames, double photK, double photC,
                   std::set<std::string>* taken) {
  std::set<std::string> ownNames;
  if (!taken) taken = &ownNames;
  for (int column : {ClipCol::lid, ClipCol::sid, ClipCol::kv, ClipCol::cam, ClipCol::lens,
                     ClipCol::observer, ClipCol::memo}) {
    // The "-" is stored into the clip table itself, so the header values and the lid and sid parts
    // of the file name are never empty.
    if (!clips.GetText(clipLine, column)) clips.SetText(clipLine, column, "-");
  }
  const int count = clips.GetInt(clipLine, ClipCol::o);
  int written = 0;
  const ObjectFrames none;
  // The walk ends after count objects, or at a negative link, or at a link to a line that is
  // outside the table or not present.
  for (int line = clips.GetInt(clipLine, ClipCol::oline), k = 0;
       line >= 0 && k < count && line < objects.lineCount() && objects.IsLinePresent(line);
       line = objects.GetInt(line, ObjCol::olinenext), ++k) {
    const std::string text =
        ecsvText(clips, objects, clipLine, line,
                 k < static_cast<int>(frames.size()) ? frames[k] : none, photK, photC);
    const std::string identity = identityOf(text);
    const std::string named = ecsvFilePath(clips, objects, clipLine, line);
    // first is reserved in taken even when it turns out to be occupied on disk.
    const std::string first = uniqueEcsvPath(named, *taken);
    std::string path = first;
    while (!mayWriteTo(path, identity)) path = uniqueEcsvPath(named, *taken);
    if (path != first)
      ShowMessage("%s holds another object; this one is written to %s", first.c_str(),
                  path.c_str());
    WholeFileWriter writer;
    if (!writer.open(path)) {
      ShowMessage("Cannot open %s", path.c_str());
      // Files written before this one stay on disk, and the returned count covers only them.
      return written;
    }
    std::fwrite(text.data(), 1, text.size(), writer.file());
    // An empty text means the in-memory rendering failed. It is reported like a failed open, and
    // nothing is counted for it.
    if (text.empty() || !writer.commit()) {
      ShowMessage("Cannot open %s", path.c_str());
      return written;
    }
    ++written;
  }
  return written;
}

}  // namespace kv2
