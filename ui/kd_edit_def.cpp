/*
 * Converts between a field's bound variable (int32, float or char text) and its text, and computes
 * spin steps. formatField picks a printf format from the kind and the step, or from the value when
 * the step is 0. spinValue adds one step, rounds to the variable's type and then clamps or wraps
 * at the limits. storeFieldText and valueOfText read typed text with strtoll or strtof.
 */
#include "ui/kd_edit_def.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kv2 {

bool isNumberKind(int kind) { return kind == kKdInt || kind == kKdFloat || kind == kKdFloat0; }

const char* displayFormat(int kind, double step, double value) {
  if (kind == kKdInt) return "%d";
  if (kind == kKdFloat0) return "%.0f";
  // For floats the decimals follow the step, e.g. a step of 0.05 shows two decimals, as in 1.25.
  if (step >= 1) return "%.0f";
  if (step >= 0.1) return "%.1f";
  if (step >= 0.01) return "%.2f";
  if (step >= 0.001) return "%.3f";
  if (step >= 0.0001) return "%.3f";  // three decimals also for steps below 0.001
  if (step > 0) return "%.5f";
  // A negative step stands for the common step of the page.
  if (step < 0) return step > -3.1 ? "%.3f" : "%.4f";
  // With a step of 0 the decimals follow the value, e.g. 0.5 shows "0.5" and 0.05 shows "0.05".
  if (value > 2) return "%.0f";
  if (value > 0.2) return "%.1f";
  if (value > 0.02) return "%.2f";
  if (value > 0.002) return "%.3f";
  if (value > 0.0002) return "%.4f";
  return "%.5f";
}

std::string formatNumber(int kind, double step, double value) {
  char text[64];
  if (kind == kKdInt) {
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  } else {
    // A float's digits beyond what fits are of no use in a field.
    if (!std::isfinite(value) || std::fabs(value) > 1e30) value = 0;
    std::snprintf(text, sizeof text, displayFormat(kind, step, value), value);
  }
  return text;
}

std::string formatField(const CKDEditDef& def) {
  if (def.kind == kKdText) {
    const char* text = static_cast<const char*>(def.var);
    // strnlen stops at kKdTextMax, so a buffer with no terminator within that length still gives
    // at most kKdTextMax characters.
    return std::string(text, strnlen(text, kKdTextMax));
  }
  return formatNumber(def.kind, def.step, fieldValue(def));
}

double autoStep(double value, int direction) {
  // The thresholds shift by 0.0005 with the direction, so from exactly 2 stepping up uses 1 (2 to
  // 3) but stepping down uses 0.1 (2 to 1.9).
  const double d = direction < 0 ? 0.0005 : -0.0005;
  if (value > 2 + d) return 1;
  if (value > 0.2 + d) return 0.1;
  if (value > 0.02 + d) return 0.01;
  if (value > 0.002 + d) return 0.001;
  return 0.0001;
}

namespace {

int32_t toInt32(double value) {
  // Truncates like a C cast, but never past the type's range.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

SpinResult spinValue(const CKDEditDef& def, double value, int direction, double stepOverride) {
  SpinResult result;
  const int sign = direction < 0 ? -1 : 1;
  double step = def.step;
  if (stepOverride > 0)
    step = stepOverride;
  else if (step == 0 && def.kind != kKdInt)
    step = autoStep(value, sign);
  double next = value + sign * step;
  if (def.kind == kKdInt)
    next = toInt32(next);
  else
    next = static_cast<float>(next);
  if (def.limitMode == kKdClamp) {
    if (next > def.max) next = def.max;
    if (next < def.min) next = def.min;
  } else if (def.limitMode == kKdWrap) {
    // Wrapping jumps to the opposite limit rather than by the overshoot, e.g. with min 0 and max
    // 59, stepping 59 up by 1 gives 0 and reports def.carry.
    if (next > def.max) {
      next = def.min;
      result.carry = def.carry;
    } else if (next < def.min) {
      next = def.max;
      result.carry = def.carry;
    }
  }
  result.value = next;
  return result;
}

double fieldValue(const CKDEditDef& def) {
  if (def.kind == kKdInt) return *static_cast<const int32_t*>(def.var);
  if (def.kind == kKdFloat || def.kind == kKdFloat0) return *static_cast<const float*>(def.var);
  return 0;
}

bool storeNumber(const CKDEditDef& def, double value) {
  if (def.kind == kKdInt) {
    int32_t& var = *static_cast<int32_t*>(def.var);
    const int32_t next = toInt32(value);
    if (var == next) return false;
    var = next;
    return true;
  }
  if (def.kind == kKdFloat || def.kind == kKdFloat0) {
    float& var = *static_cast<float*>(def.var);
    const float next = static_cast<float>(value);
    if (var == next) return false;
    var = next;
    return true;
  }
  return false;
}

namespace {

// Reads a number the way "%d" / "%f" would (leading blanks, then the longest
// number at the start); false when nothing reads.
bool readNumber(int kind, const std::string& text, double& out) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  if (kind == kKdInt) {
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin) return false;
    // The long long is clamped to the int32 range, e.g. 3000000000 reads as 2147483647.
    out = toInt32(static_cast<double>(value));
  } else {
    const float value = std::strtof(begin, &end);
    if (end == begin || !std::isfinite(value)) return false;
    out = value;
  }
  return true;
}

}  // namespace

bool storeFieldText(const CKDEditDef& def, const std::string& typed) {
  const std::string text = typed.substr(0, kKdTextMax);
  if (def.kind == kKdText) {
    char* var = static_cast<char*>(def.var);
    // memcpy may write up to kKdTextMax + 1 bytes, so the variable needs room for that many.
    if (std::strncmp(var, text.c_str(), kKdTextMax + 1) == 0) return false;
    std::memcpy(var, text.c_str(), text.size() + 1);
    return true;
  }
  if (!isNumberKind(def.kind)) return false;
  double value = 0;
  if (text.empty()) {
    value = 0;
  } else if (text.size() == 1 && !std::isdigit(static_cast<unsigned char>(text[0]))) {
    value = (text[0] == '-' && def.kind != kKdInt) ? -1e-8 : 0;
  } else if (!readNumber(def.kind, text, value)) {
    return false;  // keeps the previous value
  }
  return storeNumber(def, value);
}

double valueOfText(const CKDEditDef& def, const std::string& text) {
  double value = 0;
  // Text that does not read as a number falls back to the variable's current value.
  if (readNumber(def.kind, text.substr(0, kKdTextMax), value)) return value;
  return fieldValue(def);
}

}  // namespace kv2
