/*
 * Averages and maxima of a clip's star-link errors, and the clip's log file. open drops any file
 * still in progress before it creates the new one. close commits only a file that is open.
 * writeLogHeader writes the clip line, the reference star summary and one line per star link.
 */
#include "analysis/analysis_log.h"

#include <algorithm>

namespace kv2 {

double StarLinkSummary::mean() const {
  // With no links, mean and largest both return -1, and the header prints that value as it is.
  if (links.empty()) return -1;
  double sum = 0;
  for (const LoggedStarLink& l : links) sum += l.ddeg;
  return sum / static_cast<double>(links.size());
}

double StarLinkSummary::largest() const {
  if (links.empty()) return -1;
  double m = 0;
  for (const LoggedStarLink& l : links) m = std::max(m, l.ddeg);
  return m;
}

bool AnalysisLog::open(const std::string& directory, const std::string& clipName) {
  // Any file still in progress is dropped first, so an empty clip name or a failed create leaves
  // no stream open from the last clip.
  writer_.discard();
  if (clipName.empty()) return false;
  return writer_.open(directory + "/" + clipName + ".txt");
}

void AnalysisLog::close() {
  if (writer_.file()) writer_.commit();
}

void writeLogHeader(std::FILE* log, const std::string& clipName, int DL, int dloffset, int litCount,
                    int trails, const StarLinkSummary& stars) {
  // A null stream means no log, and nothing is written.
  if (!log) return;
  std::fprintf(log, "[ %s ] DL=%d (%+d) total %d pixel, obj=%d\n", clipName.c_str(), DL, dloffset,
               litCount, trails);
  std::fprintf(log, "kv2_refstars count=%d ddeg_ave=%.4f ddeg_max=%.4f\n",
               static_cast<int>(stars.links.size()), stars.mean(), stars.largest());
  for (const LoggedStarLink& l : stars.links)
    std::fprintf(log,
                 "\tmslink x=%12.7f y=%12.7f az=%12.7f ev=%12.7f ra=%12.7f dec=%12.7f "
                 "ddeg=%8.5f\n",
                 l.x, l.y, l.az, l.ev, l.ra, l.dec, l.ddeg);
}

}  // namespace kv2
