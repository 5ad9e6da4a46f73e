// CKDEdit: the numeric field control. One edit field bound to one variable by a
// CKDEditDef, with an optional ON check box, a label and spin arrows. Pages
// build rows of them from static tables with CKDEditGroup.
#pragma once

#include <QWidget>
#include <vector>

#include "ui/kd_edit_def.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace kv2 {

class CKDEdit : public QWidget {
  Q_OBJECT

 public:
  // Identifier offsets from the field's first identifier.
  static constexpr int kEditOffset = 0;
  static constexpr int kSpinOffset = 1;
  static constexpr int kCheckOffset = 3;
  // Height of a field in layout units.
  static constexpr int kHeight = 12;

  // index: the field's place in its page's table; firstId: its edit's identifier.
  CKDEdit(const CKDEditDef& def, int index, int firstId, QWidget* parent = nullptr);

  const CKDEditDef& definition() const { return def_; }
  int index() const { return index_; }
  QLineEdit* edit() const { return edit_; }
  QCheckBox* onBox() const { return onBox_; }

  // Shows the variable's value (caret at the end).
  void showValue();
  // Reads the typed text into the variable; true when it changed.
  bool readText();
  // One spin click (+1 up, -1 down); stepOverride > 0 replaces the step.
  // Returns the carry target the caller steps the same way, or -1.
  int spin(int direction, double stepOverride = 0);
  // Places the field at its position in layout units.
  void place();
  // Step used by the arrows in place of the definition's (0: the definition's).
  void setStepOverride(double step) { stepOverride_ = step; }

 signals:
  // The variable changed by typing or by the arrows.
  void valueChanged(int index);
  // A wrap asks for the carry target to be stepped in the same direction.
  void carryRequested(int index, int target, int direction);
  // A spin click has been handled, carries included (direction +1 or -1).
  void spun(int index, int direction);
  // The ON check box was toggled (the flag is already written).
  void onToggled(int index, bool on);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CKDEditDef def_;
  int index_;
  QCheckBox* onBox_ = nullptr;
  QLabel* label_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QWidget* spin_ = nullptr;
  double stepOverride_ = 0;
  bool showing_ = false;
};

// The fields of one page, built from a static table; field i gets the
// identifiers from firstId + 5 i (unless its definition names its own), and
// carries of wrapping fields are passed on to their targets.
class CKDEditGroup : public QObject {
  Q_OBJECT

 public:
  CKDEditGroup(const CKDEditDef* defs, int count, int firstId, QWidget* page);

  int count() const { return static_cast<int>(fields_.size()); }
  CKDEdit* field(int i) const { return fields_.at(i); }
  void showAll();
  // Common step for the fields whose step is negative (0: none).
  void setCommonStep(double step);

 signals:
  void valueChanged(int index);
  void spun(int index, int direction);

 private:
  std::vector<CKDEdit*> fields_;
};

}  // namespace kv2
