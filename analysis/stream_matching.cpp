/*
 * Assigns a meteor's object row to a shower stream or leaves it sporadic. classifyStream walks the
 * stream table, keeps the streams in use and active at the solar longitude, corrects each stream's
 * radiant for zenith attraction and tests it against the trail. The radiant must lie near the
 * trail's great circle and nearer its first point than its second, and the entry velocity derived
 * from angular speed must fall within the stream's tolerance. The passing stream nearest the
 * circle is written to the row with its height and ground point. The stream table also receives
 * per-row diagnostics as a side effect.
 */
#include "analysis/stream_matching.h"

#include <cmath>
#include <cstring>
#include <string>

#include "analysis/sky_vector.h"
#include "analysis/stream_radiant.h"
#include "astro/spherical.h"
#include "astro/station_geometry.h"
#include "core/storage/cell_table.h"
#include "core/storage/settings.h"
#include "core/storage/table_schemas.h"

namespace kv2 {

namespace {

constexpr double kEarthRadiusKm = 6371.0;

void clearTrajectory(CKTABLE& o, int row) {
  // Called only when a stream is forced, so that reclassification starts from an empty trajectory.
  for (int c : {ObjCol::lng1, ObjCol::lat1, ObjCol::lng2, ObjCol::lat2})
    o.SetFloat(row, c, -999.0f);
  for (int c :
       {ObjCol::h1, ObjCol::dist1, ObjCol::gd1, ObjCol::azL1, ObjCol::evL1, ObjCol::h2,
        ObjCol::dist2, ObjCol::gd2, ObjCol::avs, ObjCol::ave, ObjCol::ras, ObjCol::dcs, ObjCol::rae,
        ObjCol::dce, ObjCol::rao, ObjCol::dco, ObjCol::Voo, ObjCol::rat, ObjCol::dct})
    o.SetFloat(row, c, -1.0f);
  o.SetFloat(row, ObjCol::Tse, 0.0f);
}

// The radiant's distance from the great circle of pole n: the angle to its
// projection onto the circle's plane.
double distanceFromCircle(const Vec3& n, double ra, double dec) {
  // Example: a pole at dec 90 and a radiant at ra 50, dec 30 give k = 0.5 and a projection at ra
  // 50, dec 0, so the distance is 30.
  const Vec3 u = unitVector(ra, dec);
  const double k = dot(u, n);
  const Vec3 p{u.x - k * n.x, u.y - k * n.y, u.z - k * n.z};
  if (norm(p) < 1e-12) return 90.0;  // the radiant sits on the pole
  double pra, pdec;
  toRaDec(p, &pra, &pdec);
  return angularDistanceDeg(static_cast<float>(ra), static_cast<float>(dec),
                            static_cast<float>(pra), static_cast<float>(pdec));
}

void logHead(FILE* log, const char* code, double dsol, double ra, double dec, double D, double az,
             double ev) {
  std::fprintf(log, "%8s dsol=%5.1f", code, dsol);
  std::fprintf(log, " ref ra= %5.1f dec= %5.1f (D=%5.1f) az= %5.1f ev= %5.1f", ra, dec, D, az, ev);
}

}  // namespace

StreamParams streamParams(const Settings& s) {
  return StreamParams{s.c_ddays, s.c_Nr, s.c_Nv, s.a_h0, s.a_h100};
}

double entryVelocityFromAngularVelocity(double av1, double ev1Deg, double DDeg,
                                        const StreamParams& p, double* H1) {
  const double w = av1 * kDegToRad;
  // k is the height change per unit over 0 .. 100; when h100 equals h0, k is 0 and h reduces to
  // h0.
  const double k = (p.h100 - p.h0) / 100.0;
  const double S = std::sin(ev1Deg * kDegToRad);
  const double sinD = std::sin(DDeg * kDegToRad);
  const double h = p.h0 * sinD * S / (sinD * S - w * k);
  // L is the slant range along elevation ev1 to height h above a sphere of radius 6371 km: the
  // positive root of L² + 2RS·L = h² + 2Rh.
  const double L =
      std::sqrt(kEarthRadiusKm * kEarthRadiusKm * S * S + h * h + 2.0 * kEarthRadiusKm * h) -
      kEarthRadiusKm * S;
  if (H1) *H1 = h;
  // The linear speed that appears as angular speed w at range L, for a path that lies D degrees
  // from the radiant.
  return L * w / sinD;
}

int classifyStream(CKTABLE& o, int row, CKTABLE& streams, const ClipSky& sky,
                   const StreamParams& params, FILE* log, int stream, StreamMatch* match) {
  // Rows with m set are left alone unless a stream is forced.
  if (o.GetUnsigned(row, ObjCol::m) != 0 && stream == -1) return 0;
  o.SetFloat(row, ObjCol::dr, -1.0f);
  o.SetFloat(row, ObjCol::dv, -1.0f);
  o.SetFloat(row, ObjCol::Vo, -1.0f);
  // A class starting with '_' is kept as it is; dr, dv and Vo have already been reset to -1.
  if (o.GetTextOrEmpty(row, ObjCol::class_)[0] == '_') return 0;
  if (stream >= 0) clearTrajectory(o, row);
  o.SetText(row, ObjCol::class_, "spo");

  const double lambda = sky.solarLongitude;
  // ddays converted to degrees of solar longitude; for example, 2 days give about 1.97 degrees.
  const double window = params.ddays * 360.0 / 365.25;
  const Vec3 pole = unitVector(o.GetFloat(row, ObjCol::raP), o.GetFloat(row, ObjCol::dcP));
  const float ra1 = o.GetFloat(row, ObjCol::ra1), dc1 = o.GetFloat(row, ObjCol::dc1);
  const float ra2 = o.GetFloat(row, ObjCol::ra2), dc2 = o.GetFloat(row, ObjCol::dc2);
  const double av1 = o.GetFloat(row, ObjCol::av1);
  const double ev1 = o.GetFloat(row, ObjCol::ev1);
  if (log) std::fprintf(log, "--- metoer classification ---- at sol=%.1f ---\n", lambda);

  StreamMatch best;
  double bestR = 180.0;
  // Each visited stream has its diagnostics zeroed first, so a stream that fails a later test
  // shows zeros.
  for (int s = 1; s < streams.lineCount(); ++s) {
    if (!streams.IsLinePresent(s) || (stream != -1 && s != stream)) continue;
    for (int c : {StreamCol::dsol, StreamCol::dR, StreamCol::dvg_pct, StreamCol::vgc})
      streams.SetFloat(s, c, 0.0f);
    streams.SetUnsigned(s, StreamCol::sel, 0);
    streams.SetInt(s, StreamCol::valid, 0);
    if (streams.GetUnsigned(s, StreamCol::in_use) == 0) continue;

    if (!streamActiveAt(streams.GetFloat(s, StreamCol::sol1), streams.GetFloat(s, StreamCol::sol2),
                        lambda, window))
      continue;
    // dsol is wrapped to ±180; the 365.25/360 factor turns it into days for the daily velocity
    // drift dvg.
    const double dsol = wrapSigned180(lambda - streams.GetFloat(s, StreamCol::solp));
    streams.SetFloat(s, StreamCol::dsol, static_cast<float>(dsol));
    double ra, dec, az, ev;
    streamRadiant(streams, s, lambda, &ra, &dec);
    sky.toHorizontal(ra, dec, &az, &ev);
    const double v = streams.GetFloat(s, StreamCol::vg) +
                     streams.GetFloat(s, StreamCol::dvg) * dsol * 365.25 / 360.0;
    double vInf = v;
    // At 0.1 or below there is no zenith-attraction correction; otherwise ra and dec are
    // recomputed from the corrected elevation.
    if (v > 0.1) {
      ev = zenithAttractedElevation(ev, v, &vInf);
      sky.toEquatorial(az, ev, &ra, &dec);
    }
    if (ev < -10.0) continue;
    const float fra = static_cast<float>(ra), fdec = static_cast<float>(dec);
    if (std::fabs(vertexAngle(ra1, dc1, fra, fdec, ra2, dc2)) > 90.0) continue;

    const char* code = streams.GetTextOrEmpty(s, StreamCol::code);
    const double r = distanceFromCircle(pole, ra, dec);
    streams.SetFloat(s, StreamCol::dR, static_cast<float>(r));
    const double D = angularDistanceDeg(ra1, dc1, fra, fdec);
    // The radiant must lie within Nr times sdr of the circle; misses under 45 degrees are still
    // logged.
    if (r > streams.GetFloat(s, StreamCol::sdr) * params.Nr) {
      if (log && r < 45.0) {
        logHead(log, code, dsol, ra, dec, D, az, ev);
        std::fprintf(log, " r= %4.1f .. r too big\n", r);
      }
      continue;
    }
    const double D2 = angularDistanceDeg(ra2, dc2, fra, fdec);
    // The radiant must be no farther from the first point than from the second, since the meteor
    // moves away from it.
    if (D > D2) {
      if (log) {
        logHead(log, code, dsol, ra, dec, D, az, ev);
        std::fprintf(log, " .... invalidf order(radant-p2-p1)\n");
      }
      continue;
    }
    double H1;
    const double Vo = entryVelocityFromAngularVelocity(av1, ev1, D, params, &H1);
    const double dv = (Vo - vInf) / vInf * 100.0;
    const double sdv = streams.GetFloat(s, StreamCol::sdv);
    // dv is measured against vInf, but the limit is scaled by v; for example, Nv 2, sdv 3 and v 60
    // give 10 percent.
    const double limit = params.Nv * sdv / v * 100.0;
    streams.SetFloat(s, StreamCol::dvg_pct, static_cast<float>(dv));
    streams.SetFloat(s, StreamCol::vgc, static_cast<float>(Vo));
    streams.SetInt(s, StreamCol::valid, 1);
    // Passing also requires Vo between 12 and 100.
    const bool passed = Vo >= 12.0 && Vo <= 100.0 && std::fabs(dv) <= limit;
    if (log) {
      logHead(log, code, dsol, ra, dec, D, az, ev);
      std::fprintf(log, " r= %4.1f", r);
      std::fprintf(log, " H1= %3.0fkm Vo=%4.1fkm/s Vis=%.1f", H1, Vo, vInf);
      std::fprintf(log, " sdv =%.1f ", sdv);
      std::fprintf(log,
                   passed ? " dv= %3.0f%% (lim %.1f%%) ... passed\n"
                          : " dv= %3.0f%% (lim %.1f%%) ... Vo1 invalid\n",
                   dv, limit);
    }
    // bestR starts at 180, and the strict comparison keeps the earlier stream on a tie.
    if (passed && r < bestR) {
      bestR = r;
      best = StreamMatch{s, ra, dec, r, H1, Vo, dv};
    }
  }
  // If no stream passed, the row stays "spo" with dr, dv and Vo at -1.
  if (best.stream < 0) return 0;

  streams.SetUnsigned(best.stream, StreamCol::sel, 1);
  const char* code = streams.GetTextOrEmpty(best.stream, StreamCol::code);
  o.SetText(row, ObjCol::class_, code);
  o.SetFloat(row, ObjCol::h1, static_cast<float>(best.H1));
  double c, ground, lng1, lat1;
  // The entry point lies from the station along az1, at the distance that groundDistanceToHeight
  // gives for elevation ev1 and height H1.
  groundDistanceToHeight(sky.lat, sky.alt, ev1, best.H1, &c, &ground);
  destinationPointSigned(sky.lng, sky.lat, o.GetFloat(row, ObjCol::az1), c, &lng1, &lat1);
  o.SetFloat(row, ObjCol::lng1, static_cast<float>(lng1));
  o.SetFloat(row, ObjCol::lat1, static_cast<float>(lat1));
  o.SetFloat(row, ObjCol::dr, static_cast<float>(best.r));
  o.SetFloat(row, ObjCol::dv, static_cast<float>(best.dv));
  o.SetFloat(row, ObjCol::Vo, static_cast<float>(best.Vo));
  if (log)
    std::fprintf(log, "--->%s r=%.1fdeg  lng1=%.2f lat1=%.2f H=%.0fkm\n", code, best.r, lng1, lat1,
                 best.H1);
  if (match) *match = best;
  return 1;
}

}  // namespace kv2
