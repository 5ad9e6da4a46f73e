/*
 * Builds a field widget from one CKDEditDef: an optional check box bound to an int flag, an
 * optional label, a line edit, and up/down arrows for number kinds. Typed text is stored through
 * readText on each change, while arrows and arrow keys go through spin; both emit valueChanged
 * with the field's index. CKDEditGroup creates a page's fields, places them, forwards their
 * signals and steps a wrapping field's carry target.
 */
#include "ui/kd_edit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "ui/control_id.h"
#include "ui/layout_scale.h"

namespace kv2 {

namespace {
constexpr int kCheckWidth = 10;  // layout units
constexpr int kSpinWidth = 9;
}  // namespace

CKDEdit::CKDEdit(const CKDEditDef& def, int index, int firstId, QWidget* parent)
    : QWidget(parent), def_(def), index_(index) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  const LayoutScale& scale = layoutScale();
  // Layout units are scaled to pixels and rounded, e.g. 10 units at a horizontal scale of 1.5 give
  // 15 pixels.
  auto across = [&](int units) { return static_cast<int>(std::lround(units * scale.horizontal)); };

  if (def_.onFlag) {
    onBox_ = new QCheckBox(this);
    setControlId(onBox_, firstId + kCheckOffset);
    onBox_->setChecked(*def_.onFlag != 0);
    onBox_->setFixedWidth(across(kCheckWidth));
    connect(onBox_, &QCheckBox::toggled, this, [this](bool on) {
      *def_.onFlag = on ? 1 : 0;
      emit onToggled(index_, on);
    });
    row->addWidget(onBox_);
  }
  if (def_.labelWidth > 0) {
    label_ = new QLabel(QString::fromUtf8(def_.caption ? def_.caption : ""), this);
    label_->setFixedWidth(across(def_.labelWidth));
    row->addWidget(label_);
  }
  edit_ = new QLineEdit(this);
  setControlId(edit_, firstId + kEditOffset);
  edit_->setMaxLength(kKdTextMax);
  if (isNumberKind(def_.kind)) edit_->setAlignment(Qt::AlignRight);
  if (def_.editWidth > 0) edit_->setFixedWidth(across(def_.editWidth));
  edit_->installEventFilter(this);
  connect(edit_, &QLineEdit::textChanged, this, [this] {
    // While showValue sets the text, showing_ suppresses storing; otherwise only text that changed
    // the variable emits valueChanged.
    if (!showing_ && readText()) emit valueChanged(index_);
  });
  row->addWidget(edit_);

  if (isNumberKind(def_.kind)) {
    spin_ = new QWidget(this);
    setControlId(spin_, firstId + kSpinOffset);
    auto* arrows = new QVBoxLayout(spin_);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    auto makeArrow = [&](Qt::ArrowType type, int direction) {
      auto* arrow = new QToolButton(spin_);
      arrow->setArrowType(type);
      arrow->setObjectName(direction > 0 ? "up" : "down");
      arrow->setAutoRepeat(true);
      arrow->setFocusPolicy(Qt::NoFocus);
      arrow->setFixedWidth(across(kSpinWidth));
      arrow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
      connect(arrow, &QToolButton::clicked, this, [this, direction] { spin(direction); });
      arrows->addWidget(arrow);
    };
    makeArrow(Qt::UpArrow, 1);
    makeArrow(Qt::DownArrow, -1);
    row->addWidget(spin_);
  }
  row->addStretch(1);
  showValue();
}

void CKDEdit::showValue() {
  showing_ = true;
  edit_->setText(QString::fromUtf8(formatField(def_).c_str()));
  edit_->setCursorPosition(edit_->text().size());
  showing_ = false;
  if (onBox_) {
    // The blocker keeps the check box from writing the flag back and from emitting onToggled while
    // the value is shown.
    const QSignalBlocker block(onBox_);
    onBox_->setChecked(*def_.onFlag != 0);
  }
}

bool CKDEdit::readText() { return storeFieldText(def_, edit_->text().toStdString()); }

int CKDEdit::spin(int direction, double stepOverride) {
  if (!isNumberKind(def_.kind)) return -1;
  // The step starts from the typed text, or from the variable when the text does not read as a
  // number.
  const double current = valueOfText(def_, edit_->text().toStdString());
  if (stepOverride <= 0) stepOverride = stepOverride_;
  const SpinResult result = spinValue(def_, current, direction, stepOverride);
  // The typed text may differ from the variable, so compare with both.
  const bool changed = storeNumber(def_, result.value) || current != fieldValue(def_);
  showValue();
  if (changed) emit valueChanged(index_);
  // The carry is emitted after this field shows its wrapped value, and spun comes after it, so in
  // a group spun follows any chain of carries.
  if (result.carry >= 0) emit carryRequested(index_, result.carry, direction);
  emit spun(index_, direction);
  return result.carry;
}

void CKDEdit::place() {
  int width = def_.editWidth + def_.labelWidth + (def_.onFlag ? kCheckWidth : 0) +
              (isNumberKind(def_.kind) ? kSpinWidth + 1 : 0) + 2;
  placeInLayoutUnits(this, def_.x, def_.y, width, kHeight);
}

bool CKDEdit::eventFilter(QObject* watched, QEvent* event) {
  // The arrow keys in the edit step the value, as the spin arrows do.
  if (watched == edit_ && event->type() == QEvent::KeyPress && isNumberKind(def_.kind)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      spin(key == Qt::Key_Up ? 1 : -1);
      // Returning true keeps the key from reaching the line edit.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

CKDEditGroup::CKDEditGroup(const CKDEditDef* defs, int count, int firstId, QWidget* page)
    : QObject(page) {
  for (int i = 0; i < count; ++i) {
    // E.g. with firstId 1000, the third field (i = 2) gets 1010 for its edit, 1011 for its arrows
    // and 1013 for its check box.
    const int id = defs[i].firstId > 0 ? defs[i].firstId : firstId + 5 * i;
    auto* field = new CKDEdit(defs[i], i, id, page);
    field->place();
    fields_.push_back(field);
    connect(field, &CKDEdit::valueChanged, this, &CKDEditGroup::valueChanged);
    connect(field, &CKDEdit::spun, this, &CKDEditGroup::spun);
    // A wrap steps its carry target the same way (which may wrap and carry in turn).
    connect(field, &CKDEdit::carryRequested, this, [this](int, int target, int direction) {
      if (target >= 0 && target < this->count()) fields_[target]->spin(direction);
    });
  }
}

void CKDEditGroup::showAll() {
  for (CKDEdit* field : fields_) field->showValue();
}

void CKDEditGroup::setCommonStep(double step) {
  for (CKDEdit* field : fields_)
    if (field->definition().step < 0) field->setStepOverride(step);
}

}  // namespace kv2
