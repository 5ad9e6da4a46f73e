// The numeric field control's definition and its rules: how a typed text is
// stored, how the spin arrows step the value within its limits, and how the
// value is shown. Pages describe their fields in static tables of CKDEditDef.
#pragma once

#include <cstdint>
#include <string>

namespace kv2 {

// Value kinds.
constexpr int kKdInt = 1;      // int32 variable, "%d"
constexpr int kKdFloat = 6;    // float variable, decimals by the step
constexpr int kKdText = 8;     // char[16] (or larger) variable, at most 15 characters
constexpr int kKdFloat0 = 11;  // float variable shown without decimals

// Out-of-range modes.
constexpr int kKdNoLimit = 0;
constexpr int kKdClamp = 1;
constexpr int kKdWrap = 2;  // above the maximum -> minimum and the reverse, with a carry

// Longest text a field reads or a text variable takes.
constexpr int kKdTextMax = 15;

struct CKDEditDef {
  int kind;     // kKdInt, kKdFloat, kKdText, kKdFloat0
  void* var;    // int32_t*, float* or char* (16 bytes at least)
  double step;  // spin step; 0 for floats: derived from the value; < 0: common step
  int32_t min;  // limits, whole numbers also for float fields
  int32_t max;
  int limitMode;        // kKdNoLimit, kKdClamp, kKdWrap
  int carry;            // index of the field a wrap carries into, or -1
  const char* caption;  // label text
  int labelWidth;       // layout units; 0: no label
  int* onFlag;          // check box in front of the label, or null
  int x, y;             // position in layout units
  int editWidth;        // layout units
  int firstId;          // control identifier of the edit (0: given by the page)
};

bool isNumberKind(int kind);

// The printf format a value is shown with.
const char* displayFormat(int kind, double step, double value);
// The text shown for a number.
std::string formatNumber(int kind, double step, double value);
// The text shown for the field's variable.
std::string formatField(const CKDEditDef& def);

// The step a float field with step 0 takes from its value; direction +1 up, -1 down.
double autoStep(double value, int direction);

struct SpinResult {
  double value = 0;
  int carry = -1;  // the field to step the same way in turn, or -1
};
// One click of the spin arrows from value; stepOverride > 0 replaces the
// definition's step.
SpinResult spinValue(const CKDEditDef& def, double value, int direction, double stepOverride = 0);

// The field's variable as a number (0 for text fields).
double fieldValue(const CKDEditDef& def);
// Writes a number into the variable (integers keep the whole part); true when it changed.
bool storeNumber(const CKDEditDef& def, double value);

// Reads what the user typed into the variable; true when the variable changed.
// An empty text or a lone non-digit stores 0, a lone minus in a float field
// -1e-8 (so the sign survives while typing); a text that does not read as a
// number keeps the previous value.
bool storeFieldText(const CKDEditDef& def, const std::string& text);

// The number a field's text stands for, for spinning; the variable's value
// when the text does not read as a number.
double valueOfText(const CKDEditDef& def, const std::string& text);

}  // namespace kv2
