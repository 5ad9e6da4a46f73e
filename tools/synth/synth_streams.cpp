/*
 * Models meteor streams for the generator. Rows come from builtInStreams or readStreamCatalogue;
 * streamActive, streamRadiant and streamVelocity place a stream at a solar longitude,
 * zenithAttractedElevation moves a radiant for gravity, and the two velocity functions convert
 * between angular rate and entry speed under the system's height model. Solar longitude
 * differences become days through the mean degrees of solar longitude per day.
 */
#include "tools/synth/synth_streams.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "astro/station_geometry.h"
#include "tools/synth/synth_sky.h"

namespace kv2::synth {

namespace {
constexpr double kDeg = 0.01745329251994329;
constexpr double kRad = 57.29577951308234;
constexpr double kDaysPerDegree = 1.0 / 0.9856262833675564;
}  // namespace

std::vector<Stream> builtInStreams() {
  // code, solp, sol1, sol2, rap, decp, vg, dra, ddec, dvg (per day), sdr, sdv
  auto row = [](const char* code, double solp, double sol1, double sol2, double ra, double dec,
                double vg, double draPerSol, double ddecPerSol, double dvgPerSol) {
    Stream s;
    s.code = code;
    s.solp = solp;
    s.sol1 = sol1;
    s.sol2 = sol2;
    s.rap = ra;
    s.decp = dec;
    s.vg = vg;
    // The table gives drifts per degree of solar longitude; multiplying by degrees per day stores
    // them per day. Every built-in row gets the same scatter, 2.5 and 2.0.
    s.dra = draPerSol * 0.9856262833675564;
    s.ddec = ddecPerSol * 0.9856262833675564;
    s.dvg = dvgPerSol * 0.9856262833675564;
    s.sdr = 2.5;
    s.sdv = 2.0;
    return s;
  };
  return {
      row("CAP", 127.1, 110, 135, 305.7, -9.3, 22.2, 0.70, 0.24, -0.13),
      row("SDA", 125.5, 114, 145, 339.0, -16.8, 40.4, 0.76, 0.20, -0.20),
      row("PER", 140.4, 123, 147, 49.2, 58.1, 59.1, 1.46, 0.23, 0.03),
      row("KCG", 145.0, 130, 152.2, 288.2, 53.7, 23.6, 0.55, 0.82, 0.22),
      row("ORI", 209.0, 198, 225, 96.1, 15.6, 65.5, 0.79, 0.04, -0.07),
      row("LEO", 235.0, 224, 245, 153.7, 22.0, 70.2, 0.60, -0.39, 0.04),
      row("GEM", 262.0, 256, 266, 113.4, 32.3, 34.0, 1.06, -0.21, 0.11),
      row("QUA", 283.0, 281, 285, 229.4, 50.0, 40.7, 0.48, -0.40, 0.17),
      row("LYR", 32.4, 30, 34, 272.3, 33.3, 46.6, 0.95, -0.32, 0.29),
      row("ETA", 46.0, 30, 66, 338.1, -0.8, 65.7, 0.71, 0.34, 0.03),
  };
}

bool readStreamCatalogue(const std::string& path, std::vector<Stream>& out) {
  out.clear();
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  // The first line is dropped as the header; an empty file still returns true with out empty.
  if (!std::getline(in, line)) return true;  // header only, or empty
  while (std::getline(in, line)) {
    // Strips the carriage return of CRLF files so the last field parses.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f;
    size_t start = 0;
    while (true) {
      size_t comma = line.find(',', start);
      // Empty fields are kept, so "a,,b" gives three fields and the column positions hold.
      f.push_back(
          line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    // Short rows are skipped; strtod turns a non-numeric field into 0.
    if (f.size() < 20 || f[1].empty()) continue;
    auto num = [&](size_t i) { return std::strtod(f[i].c_str(), nullptr); };
    Stream s;
    s.code = f[1];
    s.solp = num(3);
    s.sol1 = num(4);
    s.sol2 = num(5);
    s.rap = num(6);
    s.decp = num(7);
    s.vg = num(8);
    s.dra = num(9);
    s.ddec = num(10);
    s.dvg = num(11);
    s.sdr = num(18);
    s.sdv = num(19);
    out.push_back(s);
  }
  return true;
}

double wrapDegrees(double a) {
  a = std::fmod(a, 360.0);
  // fmod keeps the sign, then one shift lands in (-180, 180]: 350 gives -10, -190 gives 170, -180
  // gives 180.
  if (a > 180.0) a -= 360.0;
  if (a <= -180.0) a += 360.0;
  return a;
}

bool streamActive(const Stream& s, double lambda, double extraDays) {
  // The extra days as solar longitude degrees: 10 days give about 9.86.
  double w = extraDays * 360.0 / 365.25;
  double a = wrapDegrees(lambda - s.sol1), b = wrapDegrees(lambda - s.sol2);
  // Active from sol1 - w to sol2 + w; the 120-degree limits pick which side of a wrapped
  // difference counts. SDA (114 to 145) at 150 has a = 36 and b = 5, inside; at 160, b = 15
  // exceeds w and the stream is inactive.
  return -w <= a && a <= 120 && -120 <= b && b <= w;
}

void streamRadiant(const Stream& s, double lambda, double& ra, double& dec) {
  if (std::fabs(s.dra) < 0.0001 && std::fabs(s.ddec) < 0.0001) {
    ra = s.rap;
    dec = s.decp;
    return;
  }
  // Signed days from maximum; before the maximum the radiant moves backwards along its drift.
  double days = wrapDegrees(lambda - s.solp) * kDaysPerDegree;
  // bearingAndDistance turns the daily drift at the maximum's declination into a bearing and a
  // per-day step, and destinationPoint walks days * step along that great circle.
  double bearing, step;
  ::kv2::bearingAndDistance(s.decp, s.dra, s.ddec, &bearing, &step);
  ::kv2::destinationPoint(s.rap, s.decp, bearing, days * step, &ra, &dec);
}

double streamVelocity(const Stream& s, double lambda) {
  // Days from maximum are approximated as the longitude difference times 365.25 / 360.
  return s.vg + s.dvg * wrapDegrees(lambda - s.solp) * 365.25 / 360.0;
}

double zenithAttractedElevation(double ev, double v, double& vInfinity) {
  vInfinity = v;
  if (v <= 0.1) return ev;
  vInfinity = std::sqrt(v * v + 124.98);
  // h is half the geocentric zenith distance, in radians.
  double h = (90.0 - ev) / 2.0 * kDeg;
  // Gravity pulls the apparent radiant towards the zenith:
  // sin(Z - Zg/2) = sin(Zg/2) v / vInfinity, Z and Zg the apparent and
  // geocentric zenith distances.
  double s = std::sin(h) * v / vInfinity;
  s = std::fmax(-1.0, std::fmin(1.0, s));
  // The apparent elevation 90 - h - asin(s) equals ev + h - asin(s); because v < vInfinity,
  // asin(s) < h for ev between -90 and 90, so the radiant rises, and at ev = 90 it stays put.
  return ev + (h - std::asin(s)) * kRad;
}

double entrySpeedForAngularVelocity(double av, double d, double ev, double h0, double h100) {
  double w = av * kDeg;
  double k = (h100 - h0) / 100.0;
  double sd = std::sin(d * kDeg), se = std::sin(ev * kDeg);
  // With a flat-Earth range h1 / sin(ev), the beginning height h1 = h0 + k * speed solves to h0 *
  // sd * se / denom; a denom at or below zero has no finite height and is reported as 1e9.
  double denom = sd * se - w * k;
  if (denom <= 0 || sd <= 0) return 1e9;
  double h1 = h0 * sd * se / denom;
  const double r = 6371.0;
  // Slant range from the station to height h1 at elevation ev over a sphere of radius 6371 km, by
  // the law of cosines.
  double l = std::sqrt(r * r * se * se + h1 * h1 + 2 * r * h1) - r * se;
  // Range times angular rate is the transverse speed; dividing by sin(d) gives the speed along the
  // trail.
  return l * w / sd;
}

double angularVelocityForEntrySpeed(double vInf, double d, double ev, double h0, double h100) {
  double sd = std::sin(d * kDeg), se = std::sin(ev * kDeg);
  if (sd <= 0 || se <= 0) return 0;
  double k = (h100 - h0) / 100.0;
  // hi is the rate where denom reaches zero, past which the speed model returns 1e9. With the
  // default heights (k = 0.5), d = 90 and ev = 30, hi = 1 rad, about 57.3 degrees per second.
  double hi = (k > 0 ? sd * se / k : 10.0) * kRad;  // the model's height diverges there
  double lo = 0;
  // Bisection assumes the speed grows with the rate over 0..hi; 200 halvings go far past double
  // precision, and an unreachable vInf leaves the result at an end of the range.
  for (int i = 0; i < 200; ++i) {
    double mid = 0.5 * (lo + hi);
    if (entrySpeedForAngularVelocity(mid, d, ev, h0, h100) < vInf)
      lo = mid;
    else
      hi = mid;
  }
  return 0.5 * (lo + hi);
}

}  // namespace kv2::synth
