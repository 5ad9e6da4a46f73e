/*
 * Estimates a meteor's entry velocity by scanning the beginning heights a linear height model
 * allows. Each height gives a velocity, and the height whose velocity best matches the one implied
 * by the start and end angular velocities and the time between them is kept. The match then places
 * the apparent radiant on the trail's great circle. geocentricRadiant corrects that radiant for
 * the Earth's rotation and for gravity before the row's columns are written.
 */
#include "analysis/entry_velocity.h"

#include <cmath>

#include "analysis/sky_vector.h"
#include "astro/spherical.h"
#include "astro/station_geometry.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"

namespace kv2 {

namespace {

constexpr double kHeightStep = 0.005;  // km

// The point of the great circle of pole n nearest to (ra, dec).
void ontoCircle(const Vec3& n, double ra, double dec, double* outRa, double* outDec) {
  const Vec3 u = unitVector(ra, dec);
  const double k = dot(u, n);
  const Vec3 p{u.x - k * n.x, u.y - k * n.y, u.z - k * n.z};
  if (norm(p) < 1e-12) {
    *outRa = ra;
    *outDec = dec;
    return;
  }
  toRaDec(p, outRa, outDec);
}

}  // namespace

// Inverts the model N = A·Hs + B, whose A and B put 0 km/s at h0 and 100 km/s at h100. For h0 80
// and h100 120, A is 2.5 and B is −200, so heights run from 84.8 to 109.2 km, about 4880 steps.
VoSearchRange voSearchRange(double h0, double h100) {
  const double A = 100.0 / (h100 - h0), B = -h0 * A;
  return VoSearchRange{(12.0 - B) / A, (73.0 - B) / A};
}

int estimateEntryVelocity(CKTABLE& o, int row, const ClipSky& sky, double h0, double h100,
                          FILE* log) {
  const double T = o.GetFloat(row, ObjCol::Tse);
  // Too short a time, a negative angular velocity or a model with h100 not above h0 returns 0 with
  // the row untouched.
  if (T < 0.013) return 0;
  const double avs = o.GetFloat(row, ObjCol::avs), ave = o.GetFloat(row, ObjCol::ave);
  if (avs < 0 || ave < 0) return 0;
  if (h100 <= h0) return 0;  // no velocity model to search
  const double ws = avs * kDegToRad, we = ave * kDegToRad;
  const float ras = o.GetFloat(row, ObjCol::ras), dcs = o.GetFloat(row, ObjCol::dcs);
  const float rae = o.GetFloat(row, ObjCol::rae), dce = o.GetFloat(row, ObjCol::dce);
  const double P = angularDistanceRad(ras, dcs, rae, dce);
  double azs, evs;
  sky.toHorizontal(ras, dcs, &azs, &evs);

  const double A = 100.0 / (h100 - h0), B = -h0 * A;
  const VoSearchRange range = voSearchRange(h0, h100);
  if (log) {
    std::fprintf(log, "[ Vo matching estimation ] ");
    std::fprintf(log,
                 " T=%.3fsec, PathAngle=%.1fdeg, vs=%.2fdeg/s ve=%.2fdeg/sec search "
                 "Hs in(%.1f..%.1fkm)\n",
                 T, P * kRadToDeg, avs, ave, range.lo, range.hi);
  }

  double best = 99999.9, bestV = 0, bestHs = 0, bestD = 0;
  // Each height comes from the index rather than a running sum, so rounding does not build up over
  // thousands of steps.
  for (long i = 0;; ++i) {
    const double Hs = range.lo + i * kHeightStep;
    if (!(Hs < range.hi)) break;
    const double Ls = slantRange(sky.lat, sky.alt, evs, Hs);
    const double N = A * Hs + B;
    const double s = Ls * ws / N;
    // Angular velocity is V·sin(psi)/L at distance L, so the start gives sin(psi) = Ls·ws/N. A
    // height whose sine leaves [−1, 1], or whose velocity lies outside 12..73 km/s, is skipped.
    if (std::fabs(s) > 1.0 || N < 12.0 || N > 73.0) continue;
    // Two geometries: the path meets the line of sight at psi or at its supplement.
    const double psi1 = std::asin(s), psi2 = kPi - psi1;
    auto disagreement = [&](double psi) {
      // At the end the angle to the line of sight has grown by P, giving Le. The law of cosines on
      // Ls, Le and P gives the path length, and that length over T is the velocity that should
      // equal N.
      const double Le = std::sin(psi + P) * N / we;
      const double V = std::sqrt(Ls * Ls + Le * Le - 2.0 * Ls * Le * std::cos(P)) / T;
      return std::fabs(N - V);
    };
    const double d1 = disagreement(psi1), d2 = disagreement(psi2);
    const double psi = d1 < d2 ? psi1 : psi2;  // the second on equal values
    const double diff = d1 < d2 ? d1 : d2;
    if (diff < best) {
      best = diff;
      bestV = N;
      bestHs = Hs;
      bestD = psi * kRadToDeg;
    }
  }
  // Only a disagreement under 1 km/s is accepted; otherwise nothing is written.
  if (!(best < 1.0)) return 0;

  double bearing, dist, pra, pdec, rao, dco;
  bearingAndDistance(dcs, ras - rae, dcs - dce, &bearing, &dist);
  // psi, the angle between path and sight line at the start, is also the start's distance from the
  // radiant. The point bestD from the start is moved onto the trail's circle (raP, dcP).
  destinationPoint(ras, dcs, bearing, bestD, &pra, &pdec);
  ontoCircle(unitVector(o.GetFloat(row, ObjCol::raP), o.GetFloat(row, ObjCol::dcP)), pra, pdec,
             &rao, &dco);
  o.SetFloat(row, ObjCol::rao, static_cast<float>(rao));
  o.SetFloat(row, ObjCol::dco, static_cast<float>(dco));
  o.SetFloat(row, ObjCol::Voo, static_cast<float>(bestV));
  if (log) {
    std::fprintf(log, "D = %5.1fdeg,Hs=%6.1fkm, dvo=%6.2f\n", bestD, bestHs, best);
    std::fprintf(log, "******* rao=%.1f, deco=%.1f Voo=%6.1fkm/s, *********\n", rao, dco, bestV);
  }
  double rat, dct;
  geocentricRadiant(sky.lstDeg, sky.lat, rao, dco, bestV, &rat, &dct);
  o.SetFloat(row, ObjCol::rat, static_cast<float>(rat));
  o.SetFloat(row, ObjCol::dct, static_cast<float>(dct));
  if (log) std::fprintf(log, "******* rat=%.1f, dect=%.1f                *********\n", rat, dct);
  return 1;
}

void geocentricRadiant(double lst, double lat, double ra, double dec, double V, double* rat,
                       double* dct) {
  const double L = lst * kDegToRad, phi = lat * kDegToRad;
  const double a = ra * kDegToRad, d = dec * kDegToRad;
  // The radiant vector points against the meteor's motion; the station's
  // eastward velocity from the Earth's rotation is taken off it.
  const double v = 0.465 * std::cos(phi);
  const Vec3 w{V * std::cos(d) * std::cos(a) + v * std::sin(L),
               V * std::cos(d) * std::sin(a) - v * std::cos(L), V * std::sin(d)};
  const double W = norm(w);
  const Vec3 u{w.x / W, w.y / W, w.z / W};
  const Vec3 zenith{std::cos(L) * std::cos(phi), std::sin(L) * std::cos(phi), std::sin(phi)};
  const double cz = dot(zenith, u);
  Vec3 p{zenith.x - cz * u.x, zenith.y - cz * u.y, zenith.z - cz * u.z};
  const double pn = norm(p);
  // Vg is W with 124.98 km²/s² taken off its square, so W 20 gives Vg ≈ 16.58.
  if (pn < 1e-12 || W * W <= 124.98) {  // radiant at the zenith, or no speed left
    toRaDec(u, rat, dct);
    return;
  }
  p = {p.x / pn, p.y / pn, p.z / pn};
  const double Vg = std::sqrt(W * W - 124.98);
  // dot(zenith, p)/(cz + 1) is tan(z/2) for zenith distance z. The radiant moves by 2h, away from
  // the zenith, where tan h = tan(z/2)·(W−Vg)/(W+Vg).
  const double h = std::atan(dot(zenith, p) * ((W - Vg) / (W + Vg)) / (cz + 1.0));
  const Vec3 corrected{u.x * std::cos(2 * h) - p.x * std::sin(2 * h),
                       u.y * std::cos(2 * h) - p.y * std::sin(2 * h),
                       u.z * std::cos(2 * h) - p.z * std::sin(2 * h)};
  toRaDec(corrected, rat, dct);
}

}  // namespace kv2
