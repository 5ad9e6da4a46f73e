// The analysis log of a clip, "<directory>/<clip_name>.txt": a header with
// the detection level and the star links of the clip, then the lines each
// trail's measurement, photometry and classification write. The log replaces
// an older one only when it was written whole.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/storage/whole_file_writer.h"

namespace kv2 {

// One valid star link as the log lists it: image position, the catalogue
// star's horizontal position at the clip time, its J2000.0 position and the
// link's error, all in degrees but the pixels.
struct LoggedStarLink {
  double x = 0, y = 0, az = 0, ev = 0, ra = 0, dec = 0, ddeg = 0;
};

// The valid star links of a clip and their errors: mean -1 and largest -1
// when there is none.
struct StarLinkSummary {
  std::vector<LoggedStarLink> links;
  double mean() const;
  double largest() const;
};

class AnalysisLog {
 public:
  // Opens "<directory>/<clipName>.txt"; false (no log, the run goes on)
  // when it cannot be created.
  bool open(const std::string& directory, const std::string& clipName);
  // The stream to write to; null when no log is open.
  std::FILE* file() const { return writer_.file(); }
  // Finishes the file; nothing when none is open.
  void close();

 private:
  WholeFileWriter writer_;
};

// The header: the clip line and the reference star lines.
void writeLogHeader(std::FILE* log, const std::string& clipName, int DL, int dloffset, int litCount,
                    int trails, const StarLinkSummary& stars);

}  // namespace kv2
