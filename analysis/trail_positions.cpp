/*
 * Turns one linked trail into its row values. It fits the great circle, then smooths the path and
 * measures the angular velocity. Start, end and reference points are read from the trail's objects
 * afterwards. The fit and smoothing write raFit/decFit into run.objects, so those points must be
 * read after smoothTrail. fieldOrderLooksReversed later uses the SX, SY and Z values kept from the
 * first fit.
 */
#include "analysis/trail_positions.h"

#include "analysis/angular_velocity.h"
#include "analysis/trail_smoothing.h"

namespace kv2 {

namespace {

// Start or end point: the fitted position when the trail is long enough and
// it maps back into the image, else the raw one.
void endPoint(const FieldObject& o, int len, const SkyMapping& sky, double* x, double* y,
              double* az, double* ev, double* ra, double* dc) {
  double faz, fev, fx, fy;
  sky.equatorialToHorizontal(o.raFit, o.decFit, &faz, &fev);
  // Trails of 5 or fewer objects always use raw positions. A fitted point that fails to project
  // into the image also falls back to raw.
  if (len > 5 && sky.projectToPixel(faz, fev, &fx, &fy)) {
    *x = fx;
    *y = fy;
    *az = faz;
    *ev = fev;
    *ra = o.raFit;
    *dc = o.decFit;
  } else {
    *x = o.xc;
    *y = o.yc;
    *az = o.az;
    *ev = o.ev;
    *ra = o.ra;
    *dc = o.dec;
  }
}

// The point must be clear of a margin of about 4 pixels. On a 640-wide frame, x must lie strictly
// between 3 and 636.
bool inside(double x, double y, int W, int H) { return 3 < x && x < W - 4 && 3 < y && y < H - 4; }

}  // namespace

int insideFlags(double x1, double y1, double x2, double y2, int W, int H) {
  // Both points inside gives 3, only the end point gives 2, and neither gives 0.
  return (inside(x1, y1, W, H) ? 1 : 0) + (inside(x2, y2, W, H) ? 2 : 0);
}

TrailRow measureTrail(AnalysisRun& run, int trailIndex, const SkyMapping& sky, int clipHead,
                      FILE* log) {
  Trail& t = run.trails[trailIndex];
  const int n = t.len;
  TrailRow row;
  row.len = n;
  if (log)
    std::fprintf(log,
                 "-- trail #%d len=%d count=%d bmax=%d bmaxpixs=%d lsum=%8.1f interlace=%d "
                 "bbf=%d\n",
                 trailIndex, n, t.count, t.bmax, t.bmaxpixs, t.lsum, run.params.inter,
                 run.params.bbf);

  GreatCircleFit fit = fitGreatCircle(run, t, trailIndex, -1, sky, log);
  // The field-order evidence wants every step, so it comes from the first fit.
  row.SX = fit.SX;
  row.SY = fit.SY;
  row.Z = fit.Z;
  // The refit runs only with selecterr set and more than 10 objects. It receives the first fit's
  // mean error where the first call passed -1.
  if (run.params.selecterr != 0 && n > 10)
    fit = fitGreatCircle(run, t, trailIndex, fit.meanErr, sky, log);
  smoothTrail(run, t, fit, log);
  const AngularVelocity v = measureAngularVelocity(run, t, log);

  auto obj = [&](int j) -> const FieldObject& { return run.objects[t.objects[j]]; };
  // ix.H picks the object whose fitted position is reported with the angular velocity.
  const AvIndexes ix = avIndexes(n, run.k);
  const FieldObject& m = obj(ix.H);
  sky.equatorialToHorizontal(m.raFit, m.decFit, &row.azm, &row.evm);
  row.ram = m.raFit;
  row.dcm = m.decFit;
  if (log)
    std::fprintf(log,
                 "   ==== Angular velocity measured at fno=%d : ra=%.4f, dec=%.4f, ev=%.4f    "
                 "av=%.4f ====\n",
                 m.fno, row.ram, row.dcm, row.evm, v.av);

  endPoint(obj(0), n, sky, &row.x1, &row.y1, &row.az1, &row.ev1, &row.ra1, &row.dc1);
  endPoint(obj(n - 1), n, sky, &row.x2, &row.y2, &row.az2, &row.ev2, &row.ra2, &row.dc2);
  row.io = insideFlags(row.x1, row.y1, row.x2, row.y2, run.W, run.H);

  row.fs = obj(0).fno;
  row.fe = obj(n - 1).fno;
  if (row.fs == 0 && row.fe == 0) {
    // A trail without frames (nothing detected) is placed at the trigger.
    row.fs = row.fe = run.params.inter ? 2 * clipHead + 1 : clipHead + 1;
  }
  row.fN = row.fe - row.fs + 1;
  row.sN = n;
  // For example, 26 frames at 25 per second give 1 s.
  row.sec = (row.fN - 1) / run.rate;
  row.av = v.av;
  row.av1 = v.av1;
  row.avs = v.avs;
  row.ave = v.ave;
  row.ras = v.ras;
  row.dcs = v.dcs;
  row.rae = v.rae;
  row.dce = v.dce;
  row.Tse = v.Tse;
  row.pix = t.count;
  row.bmax = t.bmax;
  row.bN = t.bmaxpixs;
  row.cdeg = fit.meanErr;
  row.cdegmax = fit.maxErr;
  row.raP = t.raP;
  row.dcP = t.dcP;
  // The start frame's time, counted from the beginning of the clip's head.
  row.delay = row.fs / run.rate - run.headTime;
  row.Lmax = t.lsum;
  return row;
}

bool fieldOrderLooksReversed(const AnalysisParams& params, const TrailRow& row,
                             const std::string& className) {
  // Classes starting with '_' are excluded, while an empty class name counts. Example: len 21
  // needs Z above (40)/5 = 8, with SX and SY both negative.
  return params.inter != 0 && params.bbfc != 0 && (className.empty() || className[0] != '_') &&
         row.len > 10 && (2 * row.len - 2) / 5 < row.Z && row.SX < 0 && row.SY < 0;
}

}  // namespace kv2
