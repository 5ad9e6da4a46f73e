/*
 * Fits a great circle to a trail's field objects. Each object's pixel centre becomes azimuth,
 * elevation, RA and Dec, and the moment sums of the unit vectors give the circle's pole through
 * poleFromSums. Each object's distance from the circle becomes its err, from which its pass mark
 * and the fit's mean and maximum follow. Along the way it gathers zigzag counts for interlaced
 * clips and whether the trail spans more RA than Dec. With a log it writes a line per object and a
 * peak-magnitude line.
 */
#include "analysis/great_circle_fit.h"

#include <cmath>

namespace kv2 {

namespace {

// Relative size below which the moment determinants count as zero.
constexpr double kDegenerate = 1e-14;

// A pole for points that do not span a plane: a great circle through them
// (through the celestial poles when possible).
Vec3 poleThrough(const Vec3& v) {
  // Crossing with the celestial pole gives a circle through v and both celestial poles; v at a
  // celestial pole uses the x axis instead.
  Vec3 n = cross(v, Vec3{0, 0, 1});
  if (norm(n) < 1e-9) n = cross(v, Vec3{1, 0, 0});
  const double len = norm(n);
  if (len == 0) return Vec3{0, 0, 1};
  return {n.x / len, n.y / len, n.z / len};
}

void writePeakLine(const AnalysisRun& run, const Trail& t, FILE* log) {
  double peak = 100.0;
  int peakFno = 0;
  for (int i = 0; i < t.len; ++i) {
    const FieldObject& o = run.objects[t.objects[i]];
    const double m = magnitudeOf(o.Lsum, run.params.photK, run.params.photC);
    if (m < peak) {
      peak = m;
      peakFno = o.fno;
    }
  }
  const int first = run.objects[t.objects[0]].fno;
  const int last = run.objects[t.objects[t.len - 1]].fno;
  // The ratio needs two distinct field numbers to divide by. It is 0 for a peak at the first field
  // and 1 at the last, so fields 10..20 with the peak at 13 give 0.30.
  if (first < last && first <= peakFno && peakFno <= last)
    std::fprintf(log, "---- peak mag %.2f at %d, (%d..%d,%d sample) peak_pos_ratio = %.2f\n", peak,
                 peakFno, first, last, last - first + 1,
                 static_cast<double>(peakFno - first) / (last - first));
}

}  // namespace

// Treats the moment matrix M as singular along the pole and solves two rows of M·n = 0 with one
// component of n fixed at 1. *d3 receives D1 whichever branch is taken.
bool poleFromSums(const double s[6], Vec3* pole, double* d3) {
  const double Sxx = s[0], Syy = s[1], Szz = s[2], Sxy = s[3], Sxz = s[4], Syz = s[5];
  const double scale = (Sxx + Syy + Szz) * (Sxx + Syy + Szz);
  const double D1 = Sxy * Sxy - Syy * Sxx;
  const double D2 = Syz * Syz - Szz * Syy;
  const double D3 = Sxz * Sxz - Szz * Sxx;
  *d3 = D1;
  const double A1 = std::fabs(Sxx * D1), A2 = std::fabs(Syy * D2), A3 = std::fabs(Szz * D3);
  double p, q, r, den;
  // The branch with the largest |S_ii·D| is used; that product being positive keeps both the
  // determinant and the diagonal divisor non-zero.
  if (A2 < A1 && A1 > A3) {
    den = D1;
    // A determinant within kDegenerate of the squared trace counts as zero, for example when every
    // point sits at one position, and the caller falls back to poleThrough.
    if (std::fabs(den) <= kDegenerate * scale) return false;
    r = 1;
    q = (Sxx * Syz - Sxz * Sxy) / den;
    p = (-Sxz - Sxy * q) / Sxx;
  } else if (A3 < A2) {
    den = D2;
    if (std::fabs(den) <= kDegenerate * scale) return false;
    p = 1;
    r = (Syy * Sxz - Sxy * Syz) / den;
    q = (-Sxy - Syz * r) / Syy;
  } else {
    den = D3;
    if (std::fabs(den) <= kDegenerate * scale) return false;
    q = 1;
    p = (Sxy * Szz - Sxz * Syz) / den;
    r = (-Syz - Sxz * p) / Szz;
  }
  const double len = std::sqrt(p * p + q * q + r * r);
  if (!std::isfinite(len) || len == 0) return false;
  *pole = {p / len, q / len, r / len};
  return true;
}

GreatCircleFit fitGreatCircle(AnalysisRun& run, Trail& t, int trailIndex, double threshold,
                              const SkyMapping& sky, FILE* log) {
  GreatCircleFit fit;
  const int n = t.len;
  // A negative step product means a reversal in x or y; Z counts interior objects reversing in
  // both.
  const bool evidence = run.params.inter != 0 && run.params.bbfc != 0;
  double raMin = 1000, raMax = -1000, decMin = 1000, decMax = -1000;
  double sums[6] = {0, 0, 0, 0, 0, 0};
  int used = 0;
  Vec3 firstUsed{};
  for (int i = 0; i < n; ++i) {
    FieldObject& o = run.objects[t.objects[i]];
    // With a positive threshold, objects whose earlier err exceeds it fail and are left out of
    // this fit. Their stored ra and dec are still used in the second loop.
    if (threshold > 0 && threshold < o.err) {
      o.pass = 0;
      continue;
    }
    sky.pixelToHorizontal(o.xc, o.yc, &o.az, &o.ev);
    sky.horizontalToEquatorial(o.az, o.ev, &o.ra, &o.dec);
    if (evidence && i >= 1 && i <= n - 2) {
      const FieldObject& a = run.objects[t.objects[i - 1]];
      const FieldObject& b = run.objects[t.objects[i + 1]];
      const double px = (o.xc - a.xc) * (b.xc - o.xc);
      const double py = (o.yc - a.yc) * (b.yc - o.yc);
      fit.SX += px;
      fit.SY += py;
      if (px < 0 && py < 0) fit.Z += 1;
    }
    raMin = std::fmin(raMin, o.ra);
    raMax = std::fmax(raMax, o.ra);
    decMin = std::fmin(decMin, o.dec);
    decMax = std::fmax(decMax, o.dec);
    // Long trails leave out their ends, where the object enters and leaves.
    if (n >= 8 && (i == 0 || i == n - 1)) continue;
    const Vec3 v = unitVector(o.ra, o.dec);
    if (used == 0) firstUsed = v;
    ++used;
    sums[0] += v.x * v.x;
    sums[1] += v.y * v.y;
    sums[2] += v.z * v.z;
    sums[3] += v.x * v.y;
    sums[4] += v.x * v.z;
    sums[5] += v.y * v.z;
  }
  // Wraps the RA span into (−180, 180], so raMin 1 and raMax 359 give −2, a 2-degree span.
  double dra = raMax - raMin;
  if (dra > 180) dra -= 360;
  if (dra <= -180) dra += 360;
  fit.raMajor = (decMax - decMin) < std::fabs(dra);

  double d3 = 0;
  // With no plane to fit, the pole of a circle through the first used point, or else the first
  // object, is used.
  if (!poleFromSums(sums, &fit.pole, &d3)) {
    if (used == 0)
      firstUsed = unitVector(run.objects[t.objects[0]].ra, run.objects[t.objects[0]].dec);
    fit.pole = poleThrough(firstUsed);
  }
  toRaDec(fit.pole, &fit.raP, &fit.dcP);
  t.raP = fit.raP;
  t.dcP = fit.dcP;
  if (log) std::fprintf(log, "Average Pole 1 alpha=%.4f delta=%.4f D3=%f\n", fit.raP, fit.dcP, d3);

  double sumErr = 0;
  const FieldObject* prev = nullptr;
  for (int i = 0; i < n; ++i) {
    FieldObject& o = run.objects[t.objects[i]];
    const Vec3 u = unitVector(o.ra, o.dec);
    const double along = dot(u, fit.pole);
    const Vec3 onPlane{u.x - along * fit.pole.x, u.y - along * fit.pole.y,
                       u.z - along * fit.pole.z};
    if (norm(onPlane) > 1e-15) {
      toRaDec(onPlane, &o.raFit, &o.decFit);
    } else {
      o.raFit = o.ra;
      o.decFit = o.dec;
    }
    o.err = angleBetween(o.ra, o.dec, o.raFit, o.decFit);
    // A negative threshold passes every object; otherwise pass keeps its earlier value.
    if (threshold < 0) o.pass = 1;
    if (o.pass == 1) {
      sumErr += o.err;
      fit.maxErr = std::fmax(fit.maxErr, o.err);
      ++fit.passed;
    }
    if (log) {
      double av = 0;
      if (prev && o.fno != prev->fno)
        av = angleBetween(prev->ra, prev->dec, o.ra, o.dec) * run.rate / (o.fno - prev->fno);
      std::fprintf(log,
                   "fno=%03d b=%03d bm=%03d lsum=%8.1f xc=%5.1f yc=%5.1f az=%8.4f ev=%8.4f ra "
                   "%8.4f->%8.4f dec %8.4f->%8.4f av=%5.1f mag=%5.2f err=%2.4f pass=%d\n",
                   o.fno, o.b, o.bm, o.Lsum, o.xc, o.yc, o.az, o.ev, o.ra, o.raFit, o.dec, o.decFit,
                   av, magnitudeOf(o.Lsum, run.params.photK, run.params.photC), o.err, o.pass);
    }
    prev = &o;
  }
  // meanErr stays at its default when no object passed.
  if (fit.passed > 0) fit.meanErr = sumErr / fit.passed;
  if (log) {
    std::fprintf(log,
                 "---- trail %d end  f=%4d pixs=%d b=%3d bm=%3d lsum=%8.1f, cdeg:ave=%.4f, "
                 "max=%.4f\n",
                 trailIndex + 1, fit.passed, t.count, t.bmax, t.bmaxpixs, t.lsum, fit.meanErr,
                 fit.maxErr);
    writePeakLine(run, t, log);
  }
  return fit;
}

}  // namespace kv2
