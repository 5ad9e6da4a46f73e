// The report ("> Rxml"): an XML summary of every classified object of the
// listed clips (counts per site, per class by hour of the night and by
// magnitude, and one element per object) with the stylesheet zyn_report.xsl
// beside it.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace kv2 {

struct ReportsLayerState;

inline constexpr int kMaxReportClasses = 1000;  // the three totals included
inline constexpr int kMaxReportSites = 99;

struct ReportClass {
  std::string name;
  int count = 0;
  std::array<int, 24> hours{};  // bin i: local hour (i + 12) mod 24
  std::array<int, 21> mags{};   // bin i: magnitude i - 10
};

struct ReportSite {
  std::string id;  // "<lid>_<sid>", at most 99 characters
  int meteors = 0;
  int eClasses = 0;
};

// Entries 0, 1, 2 are "Total", "Meteor total", "E-class total"; the classes
// follow in order of first appearance.
struct ReportCounts {
  std::vector<ReportClass> classes;
  std::vector<ReportSite> sites;
  std::vector<int> objectLines;  // the counted objects in table order
  double earliestDate = 0, latestDate = 0;
  int year = 0, month = 0, day = 0, hour = 0;  // first clip met on the earliest date
  int tz = 0;                                  // of the clip of the last object counted
  int dayCount() const;
};

// Hour bin of a local hour, and magnitude bin of a magnitude (rounded half
// away from zero, limited to -10 ... 10).
int reportHourBin(int hour);
int reportMagnitudeBin(double mag);

// Counts the objects with a class. Returns 0 (message shown, counts
// incomplete) when there are more classes or sites than a report holds.
int countReport(ReportsLayerState& state, ReportCounts& counts);

// The proposed file name (without directory).
std::string reportFileName(ReportsLayerState& state, const ReportCounts& counts);

// Writes the report to an open stream; withObjects adds the object elements.
void writeReportXml(std::FILE* out, ReportsLayerState& state, const ReportCounts& counts,
                    bool withObjects);

// "> Rxml": counts, proposes the name in AP.outdir, asks for the file
// ("Save Rxml file"), copies the stylesheet beside it when missing, asks
// whether to add the objects when there are more than 1000, writes the file
// whole. Returns 1 when written.
int WriteReport(ReportsLayerState& state);

}  // namespace kv2
