/*
 * Converts light sums to magnitudes on the photometric line and uses them per object row and per
 * clip. During a run, trailRowPhotometry is called for each written row: it logs peakLine and
 * calls rowPhotometry, which writes Lmax and mag and updates a BrightestObject.
 * applyBrightestObject then copies that row's mag, sec and class to the clip. clipPhotometry
 * instead rebuilds the same clip summary, plus cdegmax, by walking the clip's object chain.
 */
#include "analysis/photometry.h"

#include <algorithm>
#include <cmath>

#include "astro/calibration/photometric_fit.h"
#include "core/storage/table_schemas.h"

namespace kv2 {

double rowPhotometry(CKTABLE& objects, int row, const Trail& trail, const PhotometricLine& line,
                     BrightestObject* brightest) {
  const double mag = magnitudeOf(line, trail.lsum);
  objects.SetFloat(row, ObjCol::Lmax, static_cast<float>(trail.lsum));
  objects.SetFloat(row, ObjCol::mag, static_cast<float>(mag));
  // Compare what the row holds, so the clip gets exactly the row's value.
  const double stored = objects.GetFloat(row, ObjCol::mag);
  // Strict less-than: when mags are equal, the earlier row stays the brightest.
  if (brightest && stored < brightest->mag) {
    brightest->mag = stored;
    brightest->row = row;
  }
  return mag;
}

std::string peakLine(const AnalysisRun& run, const Trail& trail, const PhotometricLine& line) {
  if (trail.len <= 0) return {};
  // Starting at 100, any magnitude below it wins; if none does, peakFno stays -1 and the range
  // check rejects the trail.
  double peak = 100.0;
  int peakFno = -1;
  for (int i = 0; i < trail.len; ++i) {
    const FieldObject& o = run.objects[trail.objects[i]];
    const double m = magnitudeOf(line, o.Lsum);
    if (m < peak) {
      peak = m;
      peakFno = o.fno;
    }
  }
  const int first = run.objects[trail.objects[0]].fno;
  const int last = run.objects[trail.objects[trail.len - 1]].fno;
  // first < last also keeps the ratio's divisor positive; for example, first 10, last 20 and peak
  // 13 give 11 samples and a ratio of 0.30.
  if (!(first < last && first <= peakFno && peakFno <= last)) return {};
  char text[160];
  std::snprintf(text, sizeof text,
                "---- peak mag %.2f at %d, (%d..%d,%d sample) peak_pos_ratio = %.2f\n", peak,
                peakFno, first, last, last - first + 1,
                static_cast<double>(peakFno - first) / (last - first));
  return text;
}

void applyBrightestObject(CKTABLE& clips, CKTABLE& objects, int clip,
                          const BrightestObject& brightest) {
  // With no brightest row, the clip keeps its current values.
  if (brightest.row < 0) return;
  clips.SetFloat(clip, ClipCol::mag, objects.GetFloat(brightest.row, ObjCol::mag));
  clips.SetFloat(clip, ClipCol::sec, objects.GetFloat(brightest.row, ObjCol::sec));
  clips.SetText(clip, ClipCol::class_, objects.GetText(brightest.row, ObjCol::class_));
}

void clipPhotometry(CKTABLE& clips, CKTABLE& objects, int clip) {
  int row = clips.GetInt(clip, ClipCol::oline);
  // Without a chain, the clip's summary is reset to zeros and an empty class.
  if (row < 0) {
    clips.SetFloat(clip, ClipCol::mag, 0.0f);
    clips.SetFloat(clip, ClipCol::sec, 0.0f);
    clips.SetText(clip, ClipCol::class_, "");
    clips.SetFloat(clip, ClipCol::cdegmax, 0.0f);
    return;
  }
  // Starting at 99, rows with mag 99 or more never set the clip, which then keeps its earlier mag,
  // sec and class.
  double minimum = 99.0;
  double cdegmax = 0.0;
  // A chain that loops or leaves the table is not followed further.
  for (int steps = 0; row >= 0 && row < objects.lineCount() && objects.IsLinePresent(row) &&
                      steps < objects.lineCount();
       ++steps) {
    const double mag = objects.GetFloat(row, ObjCol::mag);
    if (mag < minimum) {
      minimum = mag;
      clips.SetFloat(clip, ClipCol::mag, objects.GetFloat(row, ObjCol::mag));
      clips.SetFloat(clip, ClipCol::sec, objects.GetFloat(row, ObjCol::sec));
      clips.SetText(clip, ClipCol::class_, objects.GetText(row, ObjCol::class_));
    }
    // cdegmax starts at 0, so negative cdeg values leave it at 0.
    cdegmax = std::max(cdegmax, static_cast<double>(objects.GetFloat(row, ObjCol::cdeg)));
    row = objects.GetInt(row, ObjCol::olinenext);
  }
  clips.SetFloat(clip, ClipCol::cdegmax, static_cast<float>(cdegmax));
}

}  // namespace kv2

#include "analysis/analysis_layer_state.h"

namespace kv2 {
double trailRowPhotometry(AnalysisLayerState& state, int line, int trail, FILE* log,
                          BrightestObject* brightest) {
  // The photometric line is rebuilt from the settings on every call.
  const PhotometricLine photometric = photometricLineOf(state.settings);
  const Trail& t = state.analysis.trails[trail];
  if (log) {
    const std::string peak = peakLine(state.analysis, t, photometric);
    if (!peak.empty()) std::fputs(peak.c_str(), log);
  }
  return rowPhotometry(*state.objects, line, t, photometric, brightest);
}
}  // namespace kv2
