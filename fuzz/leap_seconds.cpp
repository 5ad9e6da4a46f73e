// Loads arbitrary bytes as the leap-second file, builds the TAI - UTC table
// from it, and converts instants across the table's steps and from the input
// itself from UTC to TT. A table whose steps are finite must give finite
// results, and one whose steps never go down must give a TT that never goes
// back while UTC goes forward.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "astro/astro_state.h"
#include "astro/time_scales.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_ui.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "leap seconds: %s\n", what);
  std::abort();
}

// Instants (UTC MJD) to convert: around every step of the table, and one for
// each four input bytes, spread over -100000 .. 200000 days.
std::vector<double> instantsFor(const kv2::LeapSecondTable& table, const std::uint8_t* data,
                                std::size_t size) {
  std::vector<double> mjds;
  for (const auto& entry : table.entries)
    for (double delta : {-1.0, -1e-6, 0.0, 1e-6, 0.5, 1.0})
      if (std::isfinite(entry.startMjd)) mjds.push_back(entry.startMjd + delta);
  for (std::size_t at = 0; at + 4 <= size && mjds.size() < 512; at += 4) {
    std::uint32_t bits;
    std::memcpy(&bits, data + at, 4);
    mjds.push_back(-100000.0 + 300000.0 * (bits / 4294967296.0));
  }
  std::sort(mjds.begin(), mjds.end());
  return mjds;
}

void convert(const kv2::LeapSecondTable& table, const std::uint8_t* data, std::size_t size) {
  bool finiteSteps = true, risingSteps = true;
  // Entries run latest first; the steps rise when each is not below the next.
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    const auto& entry = table.entries[i];
    finiteSteps = finiteSteps && std::isfinite(entry.taiMinusUtc) && std::isfinite(entry.startMjd);
    if (i + 1 < table.entries.size())
      risingSteps = risingSteps && entry.taiMinusUtc >= table.entries[i + 1].taiMinusUtc &&
                    entry.startMjd >= table.entries[i + 1].startMjd;
  }
  double previousTt = -INFINITY;
  for (double mjd : instantsFor(table, data, size)) {
    const double offset = kv2::taiMinusUtc(table, mjd);
    const double tt = mjd + (offset + 32.184) / 86400.0;
    if (finiteSteps) check(std::isfinite(offset) && std::isfinite(tt), "not finite");
    if (finiteSteps && risingSteps) {
      check(tt >= previousTt, "TT goes back while UTC goes forward");
      previousTt = tt;
    }
    // The same instant through the calendar path the clip time uses.
    int year, month, day, hour, minute;
    double second;
    kv2::clockFromMjd(mjd, &year, &month, &day, &hour, &minute, &second);
    const double viaCalendar =
        kv2::ttMjdFromUtc(table, year, month, day, hour, minute, static_cast<float>(second));
    if (finiteSteps) check(std::isfinite(viaCalendar), "calendar path not finite");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv2::fuzz::installFuzzUi();
  const kv2::fuzz::InputStream input(data, size);
  std::FILE* in = input.file();
  if (!in) return 0;
  // One table for the whole run, cleared between inputs as the program does.
  static kv2::CKTABLE* file = kv2::CreateTable(kv2::leapSecondSchema);
  file->Clear();
  try {
    file->LoadCsvStream(in, kv2::kCsvStrict);
    kv2::LeapSecondTable table;
    if (kv2::loadLeapSeconds(kv2::leapSecondRowsFromTable(*file), &table))
      convert(table, data, size);
  } catch (const kv2::fuzz::FatalThrown&) {
  }
  file->Clear();
  return 0;
}
