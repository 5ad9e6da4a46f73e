#include "astro/refraction.h"

#include <cmath>

#include "astro/angles.h"

namespace kv2 {

namespace {
// Refraction of the standard atmosphere at apparent elevations 0..10 degrees.
constexpr double kLowRefraction[11] = {0.5894, 0.4122, 0.3075, 0.2408, 0.1964, 0.1647,
                                       0.1414, 0.1233, 0.1094, 0.0981, 0.0886};
}  // namespace

void buildRefractionTable(double atc, RefractionTable* table) {
  for (int k = 0; k < RefractionTable::kSize; ++k) {
    double rf = 0.0;
    if (k <= 10)
      rf = kLowRefraction[k] * atc / 58.3;
    else if (k < 90)
      rf = atc / 3600.0 * std::tan((90 - k) * kDegToRad);
    table->rf[k] = rf;
    table->tr[k] = k - rf;
  }
  table->atc = atc;
  ++table->builds;
}

void ensureRefractionTable(double atc, RefractionTable* table) {
  if (!(table->atc == atc)) buildRefractionTable(atc, table);
}

double apparentFromTrueElevation(RefractionTable* table, double atc, double a) {
  ensureRefractionTable(atc, table);
  if (!std::isfinite(a) || a >= 90.0) return a;
  // Below the lowest tabulated true elevation the first step is extended, as
  // trueFromApparentElevation extends it below the horizon, so the two stay
  // inverse to each other for cameras that see the ground.
  int i = a < 0.0 ? 0 : static_cast<int>(a);
  if (a > table->tr[i + 1]) ++i;
  if (i > 90) return a;
  const double r0 = table->rf[i];
  const double dr = table->rf[i + 1] - table->rf[i];
  return (a + r0 - i * dr) / (1.0 - dr);
}

double trueFromApparentElevation(RefractionTable* table, double atc, double p) {
  ensureRefractionTable(atc, table);
  if (!std::isfinite(p)) return p;
  int i = static_cast<int>(p);
  if (i < 0) i = 0;
  if (i > 90) i = 90;
  return p - (table->rf[i] + (table->rf[i + 1] - table->rf[i]) * (p - i));
}

}  // namespace kv2
