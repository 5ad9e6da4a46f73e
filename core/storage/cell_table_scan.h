// Number reading for the table files, with the acceptance of the C scanf
// conversions "%d", "%u" and "%f" (leading white space skipped, the number
// ends at the first character that does not belong to it) but without their
// undefined behaviour on out-of-range values: integers saturate, floats
// become infinite.
#pragma once

#include <locale.h>

#include <clocale>
#include <cstdint>

namespace kv2 {

// The "C" locale, made once. The file formats always use a decimal point,
// whatever locale the front end has switched the process to.
locale_t classicLocale();

// Makes the calling thread format and read numbers in the "C" locale while
// it lives (files are written with printf formats).
class ScopedClassicNumbers {
 public:
  ScopedClassicNumbers()
      : previous_(classicLocale() ? uselocale(classicLocale()) : static_cast<locale_t>(nullptr)) {}
  ~ScopedClassicNumbers() {
    if (previous_) uselocale(previous_);
  }
  ScopedClassicNumbers(const ScopedClassicNumbers&) = delete;
  ScopedClassicNumbers& operator=(const ScopedClassicNumbers&) = delete;

 private:
  locale_t previous_;
};

// Each returns true and stores the value when text starts (after white space)
// with a number; false when nothing converts.
bool scanInt(const char* text, std::int32_t* value);
// Like "%u": a leading minus negates modulo 2^32 ("-1" gives 4294967295).
bool scanUnsigned(const char* text, std::uint32_t* value);
bool scanFloat(const char* text, float* value);

}  // namespace kv2
