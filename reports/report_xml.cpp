/*
 * Builds the Rxml report from the object and clip tables: per-class counts by hour and by
 * magnitude, per-site totals and, optionally, one element per object. countReport fills a
 * ReportCounts in one pass over present, classified objects whose clip line is present.
 * reportFileName names the file from that result. writeReportXml prints it and relies on the first
 * three class entries being Total, Meteor total and E-class total. WriteReport calls these in
 * order, copies the stylesheet beside the chosen file and writes through a WholeFileWriter.
 */
#include "reports/report_xml.h"

#include <cmath>
#include <filesystem>

#include "core/storage/cell_table.h"
#include "core/storage/cell_table_scan.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "core/storage/whole_file_writer.h"
#include "platform/ui_hooks.h"
#include "reports/export_common.h"
#include "reports/reports_layer_state.h"

namespace kv2 {

namespace {

constexpr const char* kStylesheetName = "zyn_report.xsl";
// Above this many objects the user is asked whether to include the per-object elements.
constexpr int kObjectQuestionLimit = 1000;

// Texts from the tables go into attribute values; the markup characters are
// written as entities so the report stays well-formed whatever a class or
// station is called.
std::string attributeText(const std::string& text) {
  std::string out;
  // Text is copied byte by byte, so multi-byte UTF-8 passes through unchanged; a<b&c becomes
  // a&lt;b&amp;c.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// hourBin must be 0..23 and magBin 0..20, which are the only values reportHourBin and
// reportMagnitudeBin return.
void addTo(ReportClass& entry, int hourBin, int magBin) {
  ++entry.count;
  ++entry.hours[hourBin];
  ++entry.mags[magBin];
}

// Indices of entries from..end-1 by decreasing count; equal counts keep
// their order (selection sort taking the first largest).
std::vector<int> byDecreasingCount(const ReportCounts& counts, bool eClasses) {
  // Starts at 3 to skip the three totals; eClasses selects the names that begin with '_'.
  std::vector<int> left;
  for (int i = 3; i < static_cast<int>(counts.classes.size()); ++i)
    if ((counts.classes[i].name[0] == '_') == eClasses) left.push_back(i);
  std::vector<int> order;
  while (!left.empty()) {
    size_t best = 0;
    for (size_t i = 1; i < left.size(); ++i)
      if (counts.classes[left[i]].count > counts.classes[left[best]].count) best = i;
    order.push_back(left[best]);
    left.erase(left.begin() + static_cast<long>(best));
  }
  return order;
}

void countLineStart(std::FILE* out, const char* element, const ReportClass& entry) {
  std::fprintf(out, "\t<%s class=\"%s\" count=\"%d\"", element, attributeText(entry.name).c_str(),
               entry.count);
}

void timeCountLine(std::FILE* out, const ReportClass& entry) {
  countLineStart(out, "zyn_class_time_count", entry);
  // Bin i holds hour (i+12)%24, so bin 0 prints as h12 and bin 12 as h00; the attributes run from
  // h12 round to h11, and empty bins print "" rather than 0.
  for (int i = 0; i < 24; ++i) {
    if (entry.hours[i] != 0)
      std::fprintf(out, " h%02d=\"%d\"", (i + 12) % 24, entry.hours[i]);
    else
      std::fprintf(out, " h%02d=\"\"", (i + 12) % 24);
  }
  std::fprintf(out, "/>\n");
}

void magCountLine(std::FILE* out, const ReportClass& entry) {
  countLineStart(out, "zyn_class_mag_count", entry);
  // Bin i is magnitude i-10; %03d counts the sign in its width, so -3 prints m-03 and 4 prints
  // m004.
  for (int i = 0; i < 21; ++i) {
    if (entry.mags[i] != 0)
      std::fprintf(out, " m%03d=\"%d\"", i - 10, entry.mags[i]);
    else
      std::fprintf(out, " m%03d=\"\"", i - 10);
  }
  std::fprintf(out, "/>\n");
}

// Copies the program's stylesheet into dir unless dir has one; a missing
// source is ignored.
void copyStylesheet(const std::string& programDir, const std::string& dir) {
  std::error_code error;
  // An empty directory stands for the current one.
  const std::string sheet = joinOutputPath(dir.empty() ? "." : dir, kStylesheetName);
  // A sheet already at the target is never replaced.
  if (std::filesystem::exists(sheet, error)) return;
  std::FILE* in = std::fopen(joinOutputPath(programDir, kStylesheetName).c_str(), "rb");
  if (!in) return;
  WholeFileWriter writer;
  if (writer.open(sheet)) {
    char buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
      std::fwrite(buffer, 1, n, writer.file());
    // Commit is skipped when reading the source hit an error.
    if (!std::ferror(in)) writer.commit();
  }
  std::fclose(in);
}

}  // namespace

// Uses the same rounding as ClipPeriod::dayCount but over midnight dates, so objects on three
// consecutive dates give 2.
int ReportCounts::dayCount() const { return static_cast<int>(latestDate - earliestDate + 0.999); }

// Shifts by 12 so that bin 0 is noon: hour 12 gives 0, hour 0 gives 12 and hour 23 gives 11. The
// second modulo keeps negative hours in range, so -1 gives 11.
int reportHourBin(int hour) { return ((hour + 12) % 24 + 24) % 24; }

int reportMagnitudeBin(double mag) {
  if (std::isnan(mag)) return 20;    // no magnitude: counted with the faintest
  // Rounds, clamps to -10..10 and shifts to 0..20: 2.5 gives bin 13, -2.5 gives bin 7, and 14
  // gives bin 20.
  double rounded = std::round(mag);  // halves away from zero
  if (rounded < -10) rounded = -10;
  if (rounded > 10) rounded = 10;
  return static_cast<int>(rounded) + 10;
}

int countReport(ReportsLayerState& state, ReportCounts& counts) {
  // counts is reset on each call; on an overflow the function returns 0 with counts filled only up
  // to that object.
  counts = ReportCounts{};
  counts.classes.resize(3);
  counts.classes[0].name = "Total";
  counts.classes[1].name = "Meteor total";
  counts.classes[2].name = "E-class total";
  CKTABLE& clips = *state.clips;
  CKTABLE& objs = *state.objects;
  for (int line = 0; line < objs.lineCount(); ++line) {
    if (!objs.IsLinePresent(line)) continue;
    const char* cls = objs.GetText(line, ObjCol::class_);
    // Objects without a class, and objects whose clip line is missing, are left out of every count
    // and out of objectLines.
    if (!cls || !*cls) continue;
    const int clip = objs.GetInt(line, ObjCol::cline);
    if (clip < 0 || clip >= clips.lineCount() || !clips.IsLinePresent(clip)) continue;
    const bool eKind = cls[0] == '_';  // E-class; all other names count as meteors

    int entry = -1;
    // An exact-name linear search from entry 3 on, so a class actually named "Total" still gets
    // its own entry.
    for (int i = 3; i < static_cast<int>(counts.classes.size()); ++i)
      if (counts.classes[i].name == cls) entry = i;
    if (entry < 0) {
      // The limit includes the three totals, so it allows kMaxReportClasses minus three named
      // classes.
      if (static_cast<int>(counts.classes.size()) >= kMaxReportClasses) {
        ShowMessage(" Reprt data overlow");
        return 0;
      }
      counts.classes.push_back(ReportClass{});
      counts.classes.back().name = cls;
      entry = static_cast<int>(counts.classes.size()) - 1;
    }
    // Sites are keyed by lid_sid cut to 99 characters, so two ids that agree in their first 99
    // characters are merged.
    std::string siteId = std::string(clips.GetTextOrEmpty(clip, ClipCol::lid)) + "_" +
                         clips.GetTextOrEmpty(clip, ClipCol::sid);
    if (siteId.size() > 99) siteId.resize(99);
    int site = -1;
    for (int i = 0; i < static_cast<int>(counts.sites.size()); ++i)
      if (counts.sites[i].id == siteId) site = i;
    if (site < 0) {
      if (static_cast<int>(counts.sites.size()) >= kMaxReportSites) {
        ShowMessage("report site overflow");
        return 0;
      }
      counts.sites.push_back(ReportSite{siteId});
      site = static_cast<int>(counts.sites.size()) - 1;
    }

    const int hourBin = reportHourBin(clips.GetInt(clip, ClipCol::h));
    const int magBin = reportMagnitudeBin(objs.GetFloat(line, ObjCol::mag));
    addTo(counts.classes[entry], hourBin, magBin);
    addTo(counts.classes[0], hourBin, magBin);
    addTo(counts.classes[eKind ? 2 : 1], hourBin, magBin);
    if (eKind)
      ++counts.sites[site].eClasses;
    else
      ++counts.sites[site].meteors;

    const int y = clips.GetInt(clip, ClipCol::y), mo = clips.GetInt(clip, ClipCol::mo),
              d = clips.GetInt(clip, ClipCol::d);
    // The earliest date sets year, month, day and that clip's hour, and the strict < keeps the
    // first object among ties.
    const double date = captureMjd(y, mo, d, 0, 0, 0);
    if (counts.objectLines.empty() || date < counts.earliestDate) {
      counts.earliestDate = date;
      counts.year = y;
      counts.month = mo;
      counts.day = d;
      counts.hour = clips.GetInt(clip, ClipCol::h);
    }
    if (counts.objectLines.empty() || date > counts.latestDate) counts.latestDate = date;
    // tz comes from the last counted object, not from the earliest one.
    counts.tz = clips.GetInt(clip, ClipCol::tz);
    counts.objectLines.push_back(line);
  }
  return 1;
}

std::string reportFileName(ReportsLayerState& state, const ReportCounts& counts) {
  const std::string lid = fileNamePart(state.settings.profile.p_lid);
  char name[1200];
  // With one site the profile's sid is appended, not the site's own; with several sites only lid
  // is used.
  if (counts.sites.size() == 1) {
    std::snprintf(name, sizeof name, "M%02d%02d%02d_%02d_%03d_%s_%sR.xml", counts.year,
                  counts.month, counts.day, counts.hour, counts.dayCount(), lid.c_str(),
                  fileNamePart(state.settings.profile.p_sid).c_str());
  } else {
    std::snprintf(name, sizeof name, "M%02d%02d%02d_%02d_%03d_%sR.xml", counts.year, counts.month,
                  counts.day, counts.hour, counts.dayCount(), lid.c_str());
  }
  return name;
}

void writeReportXml(std::FILE* out, ReportsLayerState& state, const ReportCounts& counts,
                    bool withObjects) {
  ScopedClassicNumbers classic;
  std::fprintf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n");
  std::fprintf(out, "<?xml-stylesheet type=\"text/xsl\" href=\"zyn_report.xsl\"?>\n");
  std::fprintf(out, "<korvane_report version=\"200\"");
  std::fprintf(out, "\t y=\"%d\" mo=\"%d\" d=\"%d\" h=\"%d\" tz=\"%d\" days=\"%d\">\n", counts.year,
               counts.month, counts.day, counts.hour, counts.tz, counts.dayCount());
  std::fprintf(out, "<zyn_systems>\n");
  for (const ReportSite& site : counts.sites) {
    std::fprintf(out, "\t<zyn_system id=\"%s\" meteors=\"%d\" e-class=\"%d\" total=\"%d\"/>\n",
                 attributeText(site.id).c_str(), site.meteors, site.eClasses,
                 site.meteors + site.eClasses);
  }
  std::fprintf(out, "</zyn_systems>\n");

  // Named classes are listed by decreasing count, each group is followed by its own total line,
  // and the grand total comes last.
  const std::vector<int> meteors = byDecreasingCount(counts, false);
  const std::vector<int> eClasses = byDecreasingCount(counts, true);
  std::fprintf(out, "<zyn_class_time_counts>\n");
  if (counts.classes[1].count != 0) {
    std::fprintf(out, "<zyn_class_time_count_meteor>\n");
    for (int i : meteors) timeCountLine(out, counts.classes[i]);
    timeCountLine(out, counts.classes[1]);
    std::fprintf(out, "</zyn_class_time_count_meteor>\n");
  }
  if (counts.classes[2].count != 0) {
    std::fprintf(out, "<zyn_class_time_count_e-class>\n");
    for (int i : eClasses) timeCountLine(out, counts.classes[i]);
    timeCountLine(out, counts.classes[2]);
    std::fprintf(out, "</zyn_class_time_count_e-class>\n");
  }
  timeCountLine(out, counts.classes[0]);
  std::fprintf(out, "</zyn_class_time_counts>\n");

  // The magnitude section has only the meteor group and the grand total, so e-classes appear here
  // only inside Total.
  std::fprintf(out, "<zyn_class_mag_counts>\n");
  if (counts.classes[1].count != 0) {
    std::fprintf(out, "<zyn_class_mag_count_meteor>\n");
    for (int i : meteors) magCountLine(out, counts.classes[i]);
    magCountLine(out, counts.classes[1]);
    std::fprintf(out, "</zyn_class_mag_count_meteor>\n");
  }
  magCountLine(out, counts.classes[0]);
  std::fprintf(out, "</zyn_class_mag_counts>\n");

  if (withObjects) {
    CKTABLE& clips = *state.clips;
    CKTABLE& objs = *state.objects;
    std::fprintf(out, "<zyn_objects>\n");
    for (int line : counts.objectLines) {
      // countReport already checked that each line in objectLines has a present clip line; the
      // tables must not change between the two calls.
      const int clip = objs.GetInt(line, ObjCol::cline);
      auto of = [&](int column) { return static_cast<double>(objs.GetFloat(line, column)); };
      std::fprintf(out,
                   "\t <zyn_object y=\"%d\" mo=\"%d\" d=\"%d\" h=\"%d\" m=\"%d\" s=\"%.1f\" "
                   "class=\"%s\"",
                   clips.GetInt(clip, ClipCol::y), clips.GetInt(clip, ClipCol::mo),
                   clips.GetInt(clip, ClipCol::d), clips.GetInt(clip, ClipCol::h),
                   clips.GetInt(clip, ClipCol::m),
                   static_cast<double>(clips.GetFloat(clip, ClipCol::s)),
                   attributeText(objs.GetTextOrEmpty(line, ObjCol::class_)).c_str());
      std::fprintf(out,
                   " sec=\"%.2f\" mag=\"%.1f\" av=\"%.2f\" az1=\"%.1f\" ev1=\"%.1f\" ra1=\"%.4f\" "
                   "dc1=\"%.4f\" az2=\"%.1f\" ev2=\"%.1f\" ra2=\"%.4f\" dc2=\"%.4f\">",
                   of(ObjCol::sec), of(ObjCol::mag), of(ObjCol::av), of(ObjCol::az1),
                   of(ObjCol::ev1), of(ObjCol::ra1), of(ObjCol::dc1), of(ObjCol::az2),
                   of(ObjCol::ev2), of(ObjCol::ra2), of(ObjCol::dc2));
      // Each object element is written with an empty body.
      std::fprintf(out, "</zyn_object>\n");
    }
    std::fprintf(out, "</zyn_objects>\n");
  }
  std::fprintf(out, "</korvane_report>\n");
}

int WriteReport(ReportsLayerState& state) {
  ReportCounts counts;
  // A zero from countReport means it has already shown its overflow message.
  if (!countReport(state, counts)) return 0;
  // When no object can be counted, a message is shown and no file is asked for.
  if (counts.objectLines.empty()) {
    ShowMessage("No object to report");
    return 0;
  }
  const std::string path =
      chooseExportPath("Save Rxml file", "*R.xml",
                       joinOutputPath(state.settings.outdir, reportFileName(state, counts)));
  if (path.empty()) return 0;
  WholeFileWriter writer;
  if (!writer.open(path)) {
    ShowMessage("Cannot open %s", path.c_str());
    return 0;
  }
  // The stylesheet goes beside the report so a browser can show it; an
  // existing copy is kept.
  // The sheet is looked for beside the report, so it goes into the chosen
  // file's directory.
  copyStylesheet(state.programDir, std::filesystem::path(path).parent_path().string());
  // Up to 1000 objects are always included; above that, objects are added only when the answer is
  // Yes.
  bool withObjects = true;
  if (static_cast<int>(counts.objectLines.size()) > kObjectQuestionLimit) {
    withObjects =
        uiHooks().ask("Objects > 1000 \n Add objects info to report?\n OK to add, cancel to skip",
                      false) == Answer::Yes;
  }
  writeReportXml(writer.file(), state, counts, withObjects);
  if (!writer.commit()) {
    ShowMessage("Cannot open %s", path.c_str());
    return 0;
  }
  return 1;
}

}  // namespace kv2
