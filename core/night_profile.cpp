/*
 * Finds, for each clip whose own calibration was refused, the calibrated clip of the same camera
 * nearest to it in time, and analyses those clips again with that donor. planNightProfiles reads
 * each listed clip's analysis record and builds one NightClip per clip that has a status. It then
 * fills state.calibration.nightDonors and nightReasons, both indexed by clip line.
 * analyzeWithNightProfiles narrows the analysis driver's include filter to clips with a donor for
 * one analyzeAll pass. It then restores the filter and clears the plan with endNightProfiles, so
 * the donor tables hold values only during that pass.
 */
#include "core/night_profile.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "core/analysis_driver.h"
#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "platform/ui_hooks.h"

namespace kv2 {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
long daysFromCivil(long y, long m, long d) {
  // Starts the year in March, so the leap day falls last and January and February count as months
  // 10 and 11 of the year before. Worked: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe
  // 135080, and 4*146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Rounds toward minus infinity for negative years, so a year before 0 falls in a negative era.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Used here only through differences between clips. A non-finite seconds cell counts as 0, so one
// bad cell cannot turn every gap into NaN.
double clipSeconds(CKTABLE& clips, int line) {
  const long days = daysFromCivil(clips.GetInt(line, ClipCol::y), clips.GetInt(line, ClipCol::mo),
                                  clips.GetInt(line, ClipCol::d));
  const double s = clips.GetFloat(line, ClipCol::s);
  return days * 86400.0 + clips.GetInt(line, ClipCol::h) * 3600.0 +
         clips.GetInt(line, ClipCol::m) * 60.0 + (std::isfinite(s) ? s : 0.0);
}

// An absent or unreadable file gives an empty string rather than an error.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// A linear scan in which a candidate must be another clip, calibrated, with exactly the same
// camera string. Ties go to the earlier clip whatever the list order: with clip i at 1000 s and
// calibrated clips at 1100 s and 900 s, both gaps are 100 and the one at 900 s wins.
int nearestCalibratedClip(const std::vector<NightClip>& clips, size_t i) {
  int best = -1;
  double bestGap = 0;
  for (size_t j = 0; j < clips.size(); ++j) {
    if (j == i || !clips[j].calibrated || clips[j].camera != clips[i].camera) continue;
    const double gap = std::fabs(clips[j].seconds - clips[i].seconds);
    const bool earlier = best >= 0 && gap == bestGap && clips[j].seconds < clips[best].seconds;
    if (best < 0 || gap < bestGap || earlier) {
      best = static_cast<int>(j);
      bestGap = gap;
    }
  }
  return best;
}

std::vector<int> planNightProfiles(AppState& state) {
  std::vector<int> planned;
  endNightProfiles(state);
  if (!state.clips) return planned;
  CKTABLE& clips = *state.clips;
  std::vector<NightClip> night;
  std::vector<int> lines;
  std::vector<std::string> reasons;
  for (int line = 0; line < clips.lineCount(); ++line) {
    if (!clips.IsLinePresent(line)) continue;
    // A clip whose record yields an empty status is left out entirely, both as a possible donor
    // and as a taker.
    const RecordCalibration record = recordCalibrationOf(readText(analysisRecordPath(clips, line)));
    if (record.status.empty()) continue;
    NightClip clip;
    clip.calibrated = record.status == "calibrated";
    clip.refused = record.status == "not calibrated";
    clip.seconds = clipSeconds(clips, line);
    // The camera key is "<directory>|<cx>x<cy>", for example "<directory>|720x480". Clips match
    // only when these strings are identical.
    clip.camera = std::string(clips.GetTextOrEmpty(line, ClipCol::directory)) + "|" +
                  std::to_string(clips.GetInt(line, ClipCol::cx)) + "x" +
                  std::to_string(clips.GetInt(line, ClipCol::cy));
    night.push_back(clip);
    lines.push_back(line);
    reasons.push_back(record.reason);
  }
  CalibrationState& c = state.calibration;
  // Indexed by clip line, not by position in night. Lines that were not refused, or found no
  // donor, keep -1 and an empty reason.
  c.nightDonors.assign(clips.lineCount(), -1);
  c.nightReasons.assign(clips.lineCount(), std::string());
  for (size_t i = 0; i < night.size(); ++i) {
    if (!night[i].refused) continue;
    const int donor = nearestCalibratedClip(night, i);
    if (donor < 0) continue;
    // donor indexes night, so it is mapped back to a clip line through lines.
    c.nightDonors[lines[i]] = lines[donor];
    c.nightReasons[lines[i]] = reasons[i];
    planned.push_back(lines[i]);
  }
  return planned;
}

int analyzeWithNightProfiles(AppState& state) {
  const std::vector<int> planned = planNightProfiles(state);
  int analysed = 0;
  if (!planned.empty() && !runControl().stopAll) {
    AnalysisDriver& driver = analysisDriver();
    // Chains the batch's own filter, so a clip is analysed only when it has a donor and also
    // passes the old filter. The lambda refers to this local copy, which outlives it because the
    // filter is restored inside this block.
    const auto include = driver.include;
    driver.include = [&](AppState& s, int line) {
      const auto& donors = s.calibration.nightDonors;
      if (line < 0 || line >= static_cast<int>(donors.size()) || donors[line] < 0) return false;
      return !include || include(s, line);
    };
    state.currentClip = -1;
    analysed = analyzeAll(state);
    driver.include = include;
  }
  // Runs on every path, so later analyses of single clips find no donor.
  endNightProfiles(state);
  return analysed;
}

void endNightProfiles(AppState& state) {
  state.calibration.nightDonors.clear();
  state.calibration.nightReasons.clear();
}

}  // namespace kv2
