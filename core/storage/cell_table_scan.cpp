/*
 * Turns table-file text into 32-bit integers and floats. scanSigned reads the sign and digits
 * once, and scanInt and scanUnsigned clip its 64-bit magnitude to their own range. scanFloat reads
 * in the "C" locale that classicLocale creates on first call and keeps for the process, so a
 * decimal point is read whatever the current locale is.
 */
#include "core/storage/cell_table_scan.h"

#include <cctype>
#include <cstdlib>
#include <limits>

namespace kv2 {

namespace {

// Reads [sign] digits after white space. magnitude saturates at 2^63.
bool scanSigned(const char* text, bool* negative, std::uint64_t* magnitude) {
  // The cast keeps bytes above 127 non-negative for isspace and isdigit, whose argument must be
  // representable as unsigned char.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (std::isspace(*p)) ++p;
  *negative = false;
  if (*p == '+' || *p == '-') {
    *negative = *p == '-';
    ++p;
  }
  // A sign with no digit after it, as in "-x" or "+", converts nothing.
  if (!std::isdigit(*p)) return false;
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  std::uint64_t value = 0;
  for (; std::isdigit(*p); ++p) {
    if (value < kLimit) value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    if (value > kLimit) value = kLimit;
  }
  *magnitude = value;
  return true;
}

}  // namespace

locale_t classicLocale() {
  // newlocale returns a null locale_t on failure, and callers test for it and fall back to the
  // current locale.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

bool scanInt(const char* text, std::int32_t* value) {
  bool negative;
  std::uint64_t magnitude;
  if (!scanSigned(text, &negative, &magnitude)) return false;
  constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int32_t>::max();
  // "-2147483648" has magnitude 2147483648, which is above kMaxPositive, so it maps exactly to the
  // minimum.
  if (negative) {
    *value = magnitude > kMaxPositive ? std::numeric_limits<std::int32_t>::min()
                                      : -static_cast<std::int32_t>(magnitude);
  } else {
    *value = magnitude > kMaxPositive ? std::numeric_limits<std::int32_t>::max()
                                      : static_cast<std::int32_t>(magnitude);
  }
  return true;
}

bool scanUnsigned(const char* text, std::uint32_t* value) {
  bool negative;
  std::uint64_t magnitude;
  if (!scanSigned(text, &negative, &magnitude)) return false;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  const std::uint32_t clipped = magnitude > kMax ? std::numeric_limits<std::uint32_t>::max()
                                                 : static_cast<std::uint32_t>(magnitude);
  *value = negative ? static_cast<std::uint32_t>(0u - clipped) : clipped;
  return true;
}

bool scanFloat(const char* text, float* value) {
  char* end = nullptr;
  const locale_t classic = classicLocale();
  const float parsed = classic ? strtof_l(text, &end, classic) : std::strtof(text, &end);
  if (end == text) return false;
  *value = parsed;
  return true;
}

}  // namespace kv2
