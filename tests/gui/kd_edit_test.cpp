// The numeric field control: how typing is stored, how the arrows step within
// the limits, and how values are shown.
#include "ui/kd_edit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <climits>
#include <cstring>
#include <ostream>
#include <string>

#include "ui/control_id.h"
#include "ui/kd_edit_def.h"

namespace kv2 {
namespace {

// Builds a number field bound to var, with label "x", no check-box variable and width 40. carry is
// the target index for wraps, -1 by default.
CKDEditDef numberDef(int kind, void* var, double step, int32_t min, int32_t max, int mode,
                     int carry = -1) {
  return CKDEditDef{kind, var, step, min, max, mode, carry, "x", 0, nullptr, 0, 0, 40, 0};
}

// One spin case: start value, direction (+1 or -1), a caller step (0 keeps the definition's), and
// the expected value, carry and shown text.
struct SpinCase {
  const char* name;
  int kind;
  double step;
  int32_t min, max;
  int mode;
  double start;
  int direction;
  double stepOverride;
  double expected;
  int expectedCarry;
  const char* expectedText;
};

// Step 0 lets the value choose the step: 2 goes up by 1 but down by 0.1. Wrapping cases expect
// carry 1 because the test builds every definition with carry target 1.
const SpinCase kSpinCases[] = {
    {"auto step: 2 goes up by 1", kKdFloat, 0, -100, 100, kKdClamp, 2, 1, 0, 3, -1, "3"},
    {"auto step: 2 goes down by 0.1", kKdFloat, 0, -100, 100, kKdClamp, 2, -1, 0, 1.9, -1, "1.9"},
    {"auto step: 1.9 goes up by 0.1, 2 is shown with one decimal", kKdFloat, 0, -100, 100, kKdClamp,
     1.9, 1, 0, 2, -1, "2.0"},
    {"auto step: 0.2 goes down by 0.01", kKdFloat, 0, -100, 100, kKdClamp, 0.2, -1, 0, 0.19, -1,
     "0.19"},
    {"auto step: 0.0005 goes up by 0.0001", kKdFloat, 0, -1, 1, kKdClamp, 0.0005, 1, 0, 0.0006, -1,
     "0.0006"},
    {"wrap above the maximum carries", kKdInt, 1, 1, 12, kKdWrap, 12, 1, 0, 1, 1, "1"},
    {"wrap below the minimum carries", kKdInt, 1, 1, 12, kKdWrap, 1, -1, 0, 12, 1, "12"},
    {"wrap inside the limits does not carry", kKdInt, 1, 1, 12, kKdWrap, 5, 1, 0, 6, -1, "6"},
    {"clamp at the maximum", kKdInt, 1, 0, 10, kKdClamp, 10, 1, 0, 10, -1, "10"},
    {"clamp a float at the minimum", kKdFloat, 0.1, -5, 11, kKdClamp, -5, -1, 0, -5, -1, "-5.0"},
    {"no limit passes the maximum", kKdInt, 1, 0, 12, kKdNoLimit, 12, 1, 0, 13, -1, "13"},
    {"a caller's step replaces the definition's", kKdInt, 5, 0, 100, kKdClamp, 3, 1, 2, 5, -1, "5"},
    {"integers keep the whole part going up", kKdInt, 1.5, -10, 10, kKdClamp, 1, 1, 0, 2, -1, "2"},
    {"integers keep the whole part going down", kKdInt, 1.5, -10, 10, kKdClamp, 1, -1, 0, 0, -1,
     "0"},
    {"kind 11 is shown without decimals", kKdFloat0, 0.5, 0, 100, kKdClamp, 2, 1, 0, 2.5, -1, "2"},
    {"a common step for a negative step", kKdFloat, -1, -10, 10, kKdClamp, 1, 1, 0.5, 1.5, -1,
     "1.500"},
};

// Gives gtest the case name for its failure output.
void PrintTo(const SpinCase& c, std::ostream* out) { *out << c.name; }

class SpinTest : public ::testing::TestWithParam<SpinCase> {};

TEST_P(SpinTest, StepsLimitsAndShows) {
  const SpinCase& c = GetParam();
  SCOPED_TRACE(c.name);
  int32_t intVar = static_cast<int32_t>(c.start);
  float floatVar = static_cast<float>(c.start);
  // Both variables hold the start value and var points to the one matching the kind, so integer
  // kinds start from the truncated value.
  void* var = c.kind == kKdInt ? static_cast<void*>(&intVar) : static_cast<void*>(&floatVar);
  const CKDEditDef def = numberDef(c.kind, var, c.step, c.min, c.max, c.mode, 1);

  // spinValue computes the step without a widget. The widget below must reach the same value and
  // carry.
  const SpinResult result = spinValue(def, fieldValue(def), c.direction, c.stepOverride);
  EXPECT_FLOAT_EQ(result.value, c.expected);
  EXPECT_EQ(result.carry, c.expectedCarry);

  // The widget steps the same way, writes the variable and shows the value.
  CKDEdit field(def, 0, 2000);
  // Spinning the widget writes the variable, returns the same carry and redraws the text with the
  // cursor at its end.
  const int carry = field.spin(c.direction, c.stepOverride);
  EXPECT_EQ(carry, c.expectedCarry);
  EXPECT_FLOAT_EQ(fieldValue(def), c.expected);
  EXPECT_EQ(field.edit()->text().toStdString(), c.expectedText);
  EXPECT_EQ(field.edit()->cursorPosition(), field.edit()->text().size());
}

// Tests are named case0, case1 and so on, because the descriptive names contain spaces.
INSTANTIATE_TEST_SUITE_P(Cases, SpinTest, ::testing::ValuesIn(kSpinCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(KdEditDisplay, FormatFollowsKindStepAndValue) {
  struct Case {
    int kind;
    double step;
    double value;
    const char* text;
  } cases[] = {
      {kKdInt, 1, 42, "42"},
      {kKdFloat0, 0.1, 2.6, "3"},
      {kKdFloat, 1, 12.7, "13"},
      {kKdFloat, 0.1, 1.26, "1.3"},
      {kKdFloat, 0.01, 1.234, "1.23"},
      {kKdFloat, 0.001, 1.2341, "1.234"},
      {kKdFloat, 0.0005, 1.5, "1.500"},  // three decimals, not four
      {kKdFloat, 0.0001, 1.5, "1.500"},
      {kKdFloat, 0.00005, 1.5, "1.50000"},
      {kKdFloat, -1, 1.5, "1.500"},  // common step
      {kKdFloat, -3.0, 1.5, "1.500"},
      {kKdFloat, -5, 1.5, "1.5000"},
      {kKdFloat, 0, 3, "3"},
      {kKdFloat, 0, 0.5, "0.5"},
      {kKdFloat, 0, 0.05, "0.05"},
      {kKdFloat, 0, 0.005, "0.005"},
      {kKdFloat, 0, 0.0005, "0.0005"},
      {kKdFloat, 0, 0.0001, "0.00010"},
  };
  // A positive step sets the decimals: 0.01 turns 1.234 into "1.23". A negative step uses the
  // common step, giving three or four decimals, and step 0 lets the value decide, so 0.0001 shows
  // as "0.00010".
  for (const Case& c : cases)
    EXPECT_EQ(formatNumber(c.kind, c.step, c.value), c.text)
        << "kind " << c.kind << " step " << c.step << " value " << c.value;
}

TEST(KdEditTyping, NumbersFromTypedText) {
  struct Case {
    int kind;
    double previous;
    const char* text;
    double expected;
    bool changed;
  } cases[] = {
      {kKdInt, 5, "12", 12, true},
      {kKdInt, 5, "", 0, true},
      {kKdInt, 5, "x", 0, true},
      {kKdInt, 5, "-", 0, true},
      {kKdInt, 0, "", 0, false},  // unchanged values are not written
      {kKdInt, 3, "3", 3, false},
      {kKdInt, 7, "12abc", 12, true},
      {kKdInt, 7, "ab", 7, false},  // does not read: the previous value stays
      {kKdInt, 7, "99999999999", INT32_MAX, true},
      {kKdFloat, 3.5, "-", -1e-8, true},  // keeps the sign while typing
      {kKdFloat, 3.5, ".", 0, true},
      {kKdFloat, 3.5, "ab", 3.5, false},
      {kKdFloat, 3.5, "2.25", 2.25, true},
      {kKdFloat, 3.5, "-0.5", -0.5, true},
      {kKdFloat0, 1, "7", 7, true},
  };
  // Readable text is stored: "12abc" reads its leading 12 and an overflow clamps to INT32_MAX. For
  // a float, a lone "-" stores -1e-8 so the sign survives while the user types.
  for (const Case& c : cases) {
    int32_t intVar = static_cast<int32_t>(c.previous);
    float floatVar = static_cast<float>(c.previous);
    void* var = c.kind == kKdInt ? static_cast<void*>(&intVar) : static_cast<void*>(&floatVar);
    const CKDEditDef def = numberDef(c.kind, var, 0.1, -100, 100, kKdClamp);
    // storeFieldText returns whether the stored value changed, not whether the text read.
    EXPECT_EQ(storeFieldText(def, c.text), c.changed) << "kind " << c.kind << " '" << c.text << "'";
    EXPECT_FLOAT_EQ(fieldValue(def), c.expected) << "kind " << c.kind << " '" << c.text << "'";
  }
}

TEST(KdEditTyping, TextFieldsKeepFifteenCharacters) {
  // A 16-byte buffer keeps at most 15 characters plus the terminator.
  char text[16] = "old";
  const CKDEditDef def{kKdText, text, 0, 0, 0, kKdNoLimit, -1, "name", 20, nullptr, 0, 0, 60, 0};
  EXPECT_TRUE(storeFieldText(def, "observer station 42"));
  EXPECT_STREQ(text, "observer statio");
  // The same text again changes nothing and returns false.
  EXPECT_FALSE(storeFieldText(def, "observer statio"));
  EXPECT_TRUE(storeFieldText(def, ""));
  EXPECT_STREQ(text, "");
}

TEST(KdEditWidget, TypingWritesTheVariableAndReportsIt) {
  float value = 1.0f;
  const CKDEditDef def = numberDef(kKdFloat, &value, 0.1, -5, 11, kKdClamp);
  // The 4 given here is the number valueChanged reports.
  CKDEdit field(def, 4, 2491);
  QSignalSpy changed(&field, &CKDEdit::valueChanged);
  field.edit()->clear();
  QTest::keyClicks(field.edit(), "-2.5");
  EXPECT_FLOAT_EQ(value, -2.5f);
  ASSERT_GE(changed.count(), 1);
  EXPECT_EQ(changed.last().at(0).toInt(), 4);
  // The arrows start from what is typed.
  QTest::mouseClick(field.findChild<QToolButton*>("up"), Qt::LeftButton);
  EXPECT_FLOAT_EQ(value, -2.4f);
  EXPECT_EQ(field.edit()->text(), "-2.4");
  // The Down key steps like the down arrow, back to -2.5.
  QTest::keyClick(field.edit(), Qt::Key_Down);
  EXPECT_FLOAT_EQ(value, -2.5f);
}

TEST(KdEditWidget, ControlsCarryTheirIdentifiers) {
  int flag = 1;
  int32_t number = 3;
  char text[16] = "abc";
  const CKDEditDef defs[] = {
      {kKdInt, &number, 1, 0, 9, kKdClamp, -1, "n", 20, &flag, 0, 0, 30, 0},
      {kKdText, text, 0, 0, 0, kKdNoLimit, -1, "t", 0, nullptr, 0, 14, 60, 0},
  };
  QWidget page;
  // Identifiers count up from 2351: the first field's edit is 2351, its arrows 2352 and its check
  // box 2354, and the second field starts at 2356.
  CKDEditGroup group(defs, 2, 2351, &page);
  EXPECT_NE(findControl<QLineEdit>(&page, 2351), nullptr);
  EXPECT_NE(findControl(&page, 2352), nullptr);  // spin arrows
  QCheckBox* on = findControl<QCheckBox>(&page, 2354);
  ASSERT_NE(on, nullptr);
  EXPECT_TRUE(on->isChecked());
  // The check box is bound to flag, so unchecking it writes 0.
  on->setChecked(false);
  EXPECT_EQ(flag, 0);
  // The text field: its edit at 2356, no arrows, no check box.
  ASSERT_NE(findControl<QLineEdit>(&page, 2356), nullptr);
  EXPECT_EQ(findControl<QLineEdit>(&page, 2356)->text(), "abc");
  EXPECT_EQ(findControl(&page, 2357), nullptr);
  EXPECT_EQ(findControl(&page, 2359), nullptr);
  // Number edits are right-aligned.
  EXPECT_EQ(findControl<QLineEdit>(&page, 2351)->alignment() & Qt::AlignRight, Qt::AlignRight);
}

TEST(KdEditWidget, GroupCarriesAWrapIntoItsTarget) {
  // Minute wraps into hour, hour into day: 23:59 + 1 minute.
  int32_t day = 5, hour = 23, minute = 59;
  // minute carries into field 1 (hour) and hour into field 0 (day). day clamps and carries
  // nowhere.
  const CKDEditDef defs[] = {
      {kKdInt, &day, 1, 1, 31, kKdClamp, -1, "D", 0, nullptr, 0, 0, 20, 0},
      {kKdInt, &hour, 1, 0, 23, kKdWrap, 0, "H", 0, nullptr, 30, 0, 20, 0},
      {kKdInt, &minute, 1, 0, 59, kKdWrap, 1, "M", 0, nullptr, 60, 0, 20, 0},
  };
  QWidget page;
  CKDEditGroup group(defs, 3, 2500, &page);
  // 59 + 1 wraps minute to 0 and carries into hour, whose 23 + 1 wraps to 0 and carries into day,
  // giving 6.
  group.field(2)->spin(1);
  EXPECT_EQ(minute, 0);
  EXPECT_EQ(hour, 0);
  EXPECT_EQ(day, 6);
  EXPECT_EQ(group.field(0)->edit()->text(), "6");
  // Stepping down borrows back through the same chain: minute 59, hour 23, day 5.
  group.field(2)->spin(-1);
  EXPECT_EQ(minute, 59);
  EXPECT_EQ(hour, 23);
  EXPECT_EQ(day, 5);
}

TEST(KdEditWidget, CommonStepDrivesFieldsWithNegativeStep) {
  float a = 1.0f, b = 1.0f;
  const CKDEditDef defs[] = {
      {kKdFloat, &a, -1, -10, 10, kKdClamp, -1, "a", 0, nullptr, 0, 0, 30, 0},
      {kKdFloat, &b, 0.1, -10, 10, kKdClamp, -1, "b", 0, nullptr, 0, 14, 30, 0},
  };
  QWidget page;
  CKDEditGroup group(defs, 2, 2251, &page);
  // Field a's step of -1 takes the common step 0.25, so it goes from 1 to 1.25 and shows three
  // decimals. Field b keeps its own 0.1.
  group.setCommonStep(0.25);
  QTest::mouseClick(group.field(0)->findChild<QToolButton*>("up"), Qt::LeftButton);
  QTest::mouseClick(group.field(1)->findChild<QToolButton*>("up"), Qt::LeftButton);
  EXPECT_FLOAT_EQ(a, 1.25f);
  EXPECT_FLOAT_EQ(b, 1.1f);
  EXPECT_EQ(group.field(0)->edit()->text(), "1.250");
}

}  // namespace
}  // namespace kv2
