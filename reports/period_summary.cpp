/*
 * Builds the period summary CSV from the clip and object tables in ReportsLayerState.
 * scanClipPeriod makes one pass over the present clip lines and finds the earliest clip, the span
 * of capture times and how many clips name a station other than the profile's.
 * periodSummaryFileName turns that result into the proposed name. writePeriodSummaryRows writes a
 * header, then one writeRow line for each present object whose class is not excluded and whose
 * clip line is present. WritePeriodSummary runs these in that order, asks for the path and writes
 * through a WholeFileWriter, showing a message when open or commit fails.
 */
#include "reports/period_summary.h"

#include <cmath>
#include <cstring>

#include "core/storage/cell_table.h"
#include "core/storage/cell_table_scan.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "core/storage/whole_file_writer.h"
#include "reports/export_common.h"
#include "reports/position_scrambler.h"
#include "reports/reports_layer_state.h"

namespace kv2 {

namespace {

// Type classes that are not exported (an object without a class, and a
// flash, are).
bool isExcludedClass(const char* cls) {
  // strcmp needs a non-null cls; the caller passes the result of GetTextOrEmpty, and the match is
  // exact and case-sensitive.
  static const char* const kExcluded[] = {"__none", "__noise", "__fast", "__slow", "__curve"};
  for (const char* name : kExcluded)
    if (std::strcmp(cls, name) == 0) return true;
  return false;
}

// Builds the capture time of a clip line as a modified Julian date from its stored date and time
// fields; scanClipPeriod uses it both to order clips and to measure the span.
double clipMjd(CKTABLE& clips, int line) {
  return captureMjd(clips.GetInt(line, ClipCol::y), clips.GetInt(line, ClipCol::mo),
                    clips.GetInt(line, ClipCol::d), clips.GetInt(line, ClipCol::h),
                    clips.GetInt(line, ClipCol::m), clips.GetFloat(line, ClipCol::s));
}

// fmod keeps the sign of its input, so -90 stays -90 and then becomes 270, while 450 becomes 90;
// the result is always in [0, 360).
double intoCircle(double degrees) {
  double x = std::fmod(degrees, 360.0);
  if (x < 0) x += 360.0;
  return x;
}

// Writes one CSV row for object line objLine and its clip line clipLine; the column order must
// match the header in writePeriodSummaryRows. Each row draws one value from state.random, so every
// row advances that generator.
void writeRow(std::FILE* out, ReportsLayerState& state, int objLine, int clipLine, int group,
              bool ctrlHeld) {
  CKTABLE& clips = *state.clips;
  CKTABLE& objs = *state.objects;
  const char* cls = objs.GetTextOrEmpty(objLine, ObjCol::class_);
  auto of = [&](int column) { return static_cast<double>(objs.GetFloat(objLine, column)); };
  auto cf = [&](int column) { return static_cast<double>(clips.GetFloat(clipLine, column)); };
  auto ci = [&](int column) { return clips.GetInt(clipLine, column); };

  // The first field depends only on whether the clip's selerr is positive, and ctrlHeld appends
  // "X" to it.
  std::fprintf(out, "%s%s", ci(ClipCol::selerr) > 0 ? "R05B27" : "R05B26", ctrlHeld ? "X, " : ", ");
  std::fprintf(out, "%s,", csvField(cls).c_str());
  const std::string name = clips.GetTextOrEmpty(clipLine, ClipCol::clip_name);
  // Drops the first character of the clip name and keeps at most the next 15; a name of length 0
  // or 1 gives an empty field.
  std::fprintf(out, "%s,", name.size() > 1 ? name.substr(1, 15).c_str() : "");
  std::fprintf(out, "%.1f,", of(ObjCol::mag));
  std::fprintf(out, "%.3f,", of(ObjCol::sec));
  std::fprintf(out, "%.3f,", of(ObjCol::av));
  // With a group the station column is lid_<group>, so lid "A" with group 2 gives "A_2"; without a
  // group it is the clip's lid_sid.
  if (group != 0) {
    const std::string station =
        std::string(clips.GetTextOrEmpty(clipLine, ClipCol::lid)) + "_" + std::to_string(group);
    std::fprintf(out, "%s,", csvField(station.c_str(), " ").c_str());
  } else {
    const std::string station = std::string(clips.GetTextOrEmpty(clipLine, ClipCol::lid)) + "_" +
                                clips.GetTextOrEmpty(clipLine, ClipCol::sid);
    std::fprintf(out, "%s,", csvField(station.c_str(), " ").c_str());
  }
  // tz is stored in seconds, so 32400 prints as 9.0; shifting the stored time by -tz gives the
  // fields the header labels UT.
  const int tz = ci(ClipCol::tz);
  std::fprintf(out, " %.1f,", tz / 3600.0);
  const CivilTime ut = shiftedTime(ci(ClipCol::y), ci(ClipCol::mo), ci(ClipCol::d), ci(ClipCol::h),
                                   ci(ClipCol::m), cf(ClipCol::s), -static_cast<double>(tz), 3);
  std::fprintf(out, "%04d,%02d,%02d,%02d,%02d,%.3f,", ut.year, ut.month, ut.day, ut.hour, ut.minute,
               ut.second);
  // Azimuth is turned half a circle and wrapped, so 270 gives 90 and 90 gives 270.
  std::fprintf(out, "%.1f,", intoCircle(of(ObjCol::az1) + 180.0));
  std::fprintf(out, "%.1f,", of(ObjCol::ev1));
  std::fprintf(out, "%f,%f,%f,%f,", of(ObjCol::ra1), of(ObjCol::dc1), of(ObjCol::ra2),
               of(ObjCol::dc2));
  std::fprintf(out, "%f,%f,", of(ObjCol::raP), of(ObjCol::dcP));
  // Longitude, latitude and altitude go out scrambled under a new key for every row; ra1 sets the
  // scale for longitude and latitude, and for altitude ctrlHeld swaps ra1 for evm, so a reader
  // needs that same angle to decode.
  const ScrambledPosition pos =
      scramblePosition(state.random.next(), cf(ClipCol::lng), cf(ClipCol::lat), cf(ClipCol::alt),
                       of(ObjCol::ra1), ctrlHeld ? of(ObjCol::evm) : of(ObjCol::ra1));
  std::fprintf(out, "%u,%u,%u,", pos.field[0], pos.field[1], pos.field[2]);
  std::fprintf(out, "%u,%u,", pos.field[3], pos.field[4]);
  std::fprintf(out, "%d,", objs.GetInt(objLine, ObjCol::io));
  std::fprintf(out, "%.5f,", cf(ClipCol::ddega));
  std::fprintf(out, "%.5f,", of(ObjCol::cdeg));
  std::fprintf(out, "%s,", csvField(cls, " ").c_str());
  // The dd column is always written as 0.0.
  std::fprintf(out, "%.1f,", 0.0);
  std::fprintf(out, "%.1f,", of(ObjCol::dr));
  std::fprintf(out, "%.1f,", of(ObjCol::Vo));
  std::fprintf(out, "%+.1f,", of(ObjCol::dv));
  std::fprintf(out, "%f,%f", of(ObjCol::ram), of(ObjCol::dcm));
  std::fprintf(out, ",%d", ci(ClipCol::rstar));
  std::fprintf(out, ",%.2f", cf(ClipCol::errm));
  std::fprintf(out, ",%.5f,%.5f", of(ObjCol::rat), of(ObjCol::dct));
  std::fprintf(out, ",%.3f", of(ObjCol::Voo));
  // The vooerr column is always -1.000.
  std::fprintf(out, ",%.3f", -1.0);
  std::fprintf(out, ",%.3f", cf(ClipCol::tme));
  // The sps column doubles the stored rate for interlaced clips, so 29.97 becomes 59.940.
  std::fprintf(out, ",%.3f",
               ci(ClipCol::interlaced) != 0 ? cf(ClipCol::fps) * 2 : cf(ClipCol::fps));
  std::fprintf(out, ",%d", objs.GetInt(objLine, ObjCol::sN));
  std::fprintf(out, ",%d", ci(ClipCol::drop));
  std::fprintf(out, ",%.3f", of(ObjCol::delay));
  std::fprintf(out, "\n");
}

}  // namespace

// Rounds the span up unless the fraction is below 0.001: a span of 0.5 gives 1, exactly 2.0 gives
// 2, and a single clip gives 0.
int ClipPeriod::dayCount() const { return static_cast<int>(latestMjd - earliestMjd + 0.999); }

// Only present lines count. The first present line sets both ends because clipCount is still 0,
// and the strict < keeps the first line among equal earliest times.
ClipPeriod scanClipPeriod(ReportsLayerState& state) {
  ClipPeriod period;
  CKTABLE& clips = *state.clips;
  for (int line = 0; line < clips.lineCount(); ++line) {
    if (!clips.IsLinePresent(line)) continue;
    const double mjd = clipMjd(clips, line);
    if (period.clipCount == 0 || mjd < period.earliestMjd) {
      period.earliestMjd = mjd;
      period.earliestLine = line;
    }
    if (period.clipCount == 0 || mjd > period.latestMjd) period.latestMjd = mjd;
    // Counts clips whose sid differs from the profile's; any such clip drops the sid from the file
    // name.
    if (std::strcmp(clips.GetTextOrEmpty(line, ClipCol::sid), state.settings.profile.p_sid) != 0)
      ++period.otherStations;
    ++period.clipCount;
  }
  return period;
}

// period.earliestLine must be a present clip line, so callers first check that clipCount is above
// 0. %02d only pads, so a four-digit year is printed in full.
std::string periodSummaryFileName(ReportsLayerState& state, const ClipPeriod& period, int group) {
  CKTABLE& clips = *state.clips;
  const int line = period.earliestLine;
  const std::string lid = fileNamePart(state.settings.profile.p_lid);
  char name[1200];
  const int y = clips.GetInt(line, ClipCol::y), mo = clips.GetInt(line, ClipCol::mo),
            d = clips.GetInt(line, ClipCol::d), h = clips.GetInt(line, ClipCol::h);
  // Group runs name the file by group number; otherwise the profile's sid is added only when no
  // clip carries a different sid.
  if (group != 0) {
    std::snprintf(name, sizeof name, "M%02d%02d%02d_%02d_%03d_%s_%d.csv", y, mo, d, h,
                  period.dayCount(), lid.c_str(), group);
  } else if (period.otherStations == 0) {
    std::snprintf(name, sizeof name, "M%02d%02d%02d_%02d_%03d_%s_%s.csv", y, mo, d, h,
                  period.dayCount(), lid.c_str(),
                  fileNamePart(state.settings.profile.p_sid).c_str());
  } else {
    std::snprintf(name, sizeof name, "M%02d%02d%02d_%02d_%03d_%s.csv", y, mo, d, h,
                  period.dayCount(), lid.c_str());
  }
  return name;
}

void writePeriodSummaryRows(std::FILE* out, ReportsLayerState& state, int group, bool ctrlHeld) {
  ScopedClassicNumbers classic;
  std::fprintf(out,
               "Ver,Group,LocalTime,Mag,Dur(sec),AV(deg/s),Loc_Cam,TZ(h),Y(UT),M(UT),D(UT),H(UT),"
               "M,S,");
  std::fprintf(out, " Dir1, Alt1, Ra1, Dec1, Ra2, Dec2,alpha,delta,");
  // These five blank header columns stand over the five scrambled position fields that each row
  // writes.
  std::fprintf(out, " , , , , ,");
  std::fprintf(out,
               "io,err1,err2,G1,dd(deg),dr(deg),Vo(km/s),dV(%%),ra_m,dec_m,refs,errm,rat,dct,voo,"
               "vooerr,tmerr,sps,sN,drop,delay(s)\n");
  CKTABLE& clips = *state.clips;
  CKTABLE& objs = *state.objects;
  for (int line = 0; line < objs.lineCount(); ++line) {
    if (!objs.IsLinePresent(line)) continue;
    if (isExcludedClass(objs.GetTextOrEmpty(line, ObjCol::class_))) continue;
    const int clip = objs.GetInt(line, ObjCol::cline);
    // An object whose clip is gone has no clip values to write.
    if (clip < 0 || clip >= clips.lineCount() || !clips.IsLinePresent(clip)) continue;
    writeRow(out, state, line, clip, group, ctrlHeld);
  }
}

int WritePeriodSummary(ReportsLayerState& state, int group, bool ctrlHeld) {
  // ctrlHeld applies only to group 0, so group runs always write unmarked rows.
  if (group != 0) ctrlHeld = false;
  const ClipPeriod period = scanClipPeriod(state);
  // With no clips there is no earliest line to name the file from, so nothing is asked or written.
  if (period.clipCount == 0) return 0;
  const std::string proposed =
      joinOutputPath(state.settings.outdir, periodSummaryFileName(state, period, group));
  // An empty path means no file was chosen.
  const std::string path = chooseExportPath("Save M*CSV file", "M*.csv", proposed);
  if (path.empty()) return 0;
  WholeFileWriter writer;
  if (!writer.open(path)) {
    ShowMessage("Cannot open %s", path.c_str());
    return 0;
  }
  writePeriodSummaryRows(writer.file(), state, group, ctrlHeld);
  // A failed commit shows the same message as a failed open.
  if (!writer.commit()) {
    ShowMessage("Cannot open %s", path.c_str());
    return 0;
  }
  return 1;
}

}  // namespace kv2
