/*
 * Builds the profile page's editors from the engine's editor table: each text row becomes a label
 * and a QLineEdit, and every other row becomes a field of one CKDEditGroup bound to a shadow
 * value. Each edit goes through editProfileValue. On success the shadow is reread from the engine,
 * the field is redrawn if the stored value differs, and edited is emitted; on failure refused
 * carries the error. The showing_ flag marks redraws from the engine so they are not taken back as
 * edits. fieldOf_ and editorOf_ map editor indices to group indices and back.
 */
#include "astro/pages/profile_editor_block.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <charconv>
#include <string>

#include "core/app_state.h"
#include "core/profile_edits.h"
#include "ui/control_id.h"
#include "ui/kd_edit.h"
#include "ui/layout_scale.h"

namespace kv2 {

namespace {

// Four columns of eight editors below the page's buttons.
constexpr int kTop = 34;
constexpr int kRowHeight = 13;
constexpr int kColumnWidth = 72;
constexpr int kLabelWidth = 26;
constexpr int kEditWidth = 30;

// Editor e sits in column e / 8 and row e % 8: editor 10 lands at x = 4 + 72 = 76, y = 34 + 2 * 13
// = 60 layout units.
int xOf(int editor) { return 4 + (editor / 8) * kColumnWidth; }
int yOf(int editor) { return kTop + (editor % 8) * kRowHeight; }

// The shortest text that reads back as the same float; if to_chars fails, the engine is sent "0".
std::string shortest(float value) {
  char text[32];
  const auto [at, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, at) : std::string("0");
}

}  // namespace

ProfileEditorBlock::ProfileEditorBlock(AppState& state, QWidget* page)
    : QObject(page), state_(state) {
  int count = 0;
  for (int e = 0; e < kProfileEditorCount; ++e) {
    const ProfileEditor& row = profileEditors()[e];
    // -1 marks a text editor, which has no field in the group.
    fieldOf_[e] = -1;
    if (row.kind == EditorKind::Text) {
      auto* label = new QLabel(row.caption, page);
      placeInLayoutUnits(label, xOf(e), yOf(e) + 1, kLabelWidth, 10);
      auto* edit = new QLineEdit(page);
      // Each editor takes five control ids from its first, whether it is text or number, so the
      // ids stay aligned with the editor index.
      setControlId(edit, kFirstEditorControlId + 5 * e);
      edit->setMaxLength(255);
      placeInLayoutUnits(edit, xOf(e) + kLabelWidth, yOf(e), kEditWidth + 10, 12);
      connect(edit, &QLineEdit::editingFinished, this, [this, e] { onTextEdited(e); });
      texts_[e] = edit;
      continue;
    }
    // Number editors are packed: count is the group index, so only the first count entries of
    // defs_ are used.
    CKDEditDef& def = defs_[count];
    def.kind = row.kind == EditorKind::Int ? kKdInt : kKdFloat;
    // The def points into shadow_, so the group's field reads and writes this editor's shadow
    // directly.
    def.var = row.kind == EditorKind::Int ? static_cast<void*>(&shadow_[e].i)
                                          : static_cast<void*>(&shadow_[e].f);
    def.step = row.step;
    def.min = static_cast<int32_t>(row.min);
    def.max = static_cast<int32_t>(row.max);
    // The engine turns a rotation above 180 degrees into the range.
    def.limitMode = std::string(row.caption) == "rot" ? kKdNoLimit : kKdClamp;
    def.carry = -1;
    def.caption = row.caption;
    // An editor with an adjust flag gives 10 units of its label width to the check box.
    def.labelWidth = kLabelWidth - (row.flagKey ? 10 : 0);  // the box takes the rest
    def.onFlag = row.flagKey ? &shadow_[e].on : nullptr;
    def.x = xOf(e);
    def.y = yOf(e);
    def.editWidth = kEditWidth;
    def.firstId = kFirstEditorControlId + 5 * e;
    fieldOf_[e] = count;
    editorOf_[count] = e;
    ++count;
  }
  // valueChanged reports a group index, which onNumberChanged turns back into an editor through
  // editorOf_.
  numbers_ = new CKDEditGroup(defs_.data(), count, kFirstEditorControlId, page);
  connect(numbers_, &CKDEditGroup::valueChanged, this,
          [this](int field) { onNumberChanged(field); });
  for (int f = 0; f < count; ++f) {
    const int e = editorOf_[f];
    connect(numbers_->field(f), &CKDEdit::onToggled, this, [this, e](int, bool on) {
      // Toggles raised while showAll sets the boxes are not sent back to the engine.
      if (!showing_) setAdjustFlag(state_, e, on);
    });
  }
  showAll();
}

void ProfileEditorBlock::readShadow(int e) {
  const std::string text = profileEditorText(state_, e);
  if (profileEditors()[e].kind == EditorKind::Int)
    shadow_[e].i = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
  else
    shadow_[e].f = std::strtof(text.c_str(), nullptr);
  // Any positive adjust flag shows as a checked box.
  shadow_[e].on = adjustFlag(state_, e) > 0 ? 1 : 0;
}

void ProfileEditorBlock::showAll() {
  // While showing_ is set, onNumberChanged, onTextEdited and the toggle handler ignore the signals
  // that the redraw raises.
  showing_ = true;
  for (int e = 0; e < kProfileEditorCount; ++e) {
    if (texts_[e]) {
      texts_[e]->setText(QString::fromStdString(profileEditorText(state_, e)));
      continue;
    }
    readShadow(e);
    CKDEdit* field = numbers_->field(fieldOf_[e]);
    field->showValue();
    if (field->onBox()) field->onBox()->setChecked(shadow_[e].on != 0);
  }
  showing_ = false;
}

void ProfileEditorBlock::setCommonStep(double step) { numbers_->setCommonStep(step); }

void ProfileEditorBlock::onNumberChanged(int field) {
  if (showing_) return;
  const int e = editorOf_[field];
  // The value sent is the shadow the field has just written, formatted as text, not the field's
  // own text.
  const std::string text = profileEditors()[e].kind == EditorKind::Int
                               ? std::to_string(shadow_[e].i)
                               : shortest(shadow_[e].f);
  std::string error;
  if (!editProfileValue(state_, e, text, &error)) {
    // What is typed stays for the user to correct; the engine keeps its value.
    emit refused(QString::fromStdString(error));
    return;
  }
  const Shadow typed = shadow_[e];
  // Rereading replaces the shadow with the value the engine stored, which is then shown if it
  // differs from what was typed.
  readShadow(e);
  // The engine may store another value than the one typed (a rotation of 200 is -160).
  if (typed.i != shadow_[e].i || typed.f != shadow_[e].f) {
    showing_ = true;
    numbers_->field(field)->showValue();
    showing_ = false;
  }
  emit edited(e);
}

void ProfileEditorBlock::onTextEdited(int e) {
  if (showing_ || !texts_[e]) return;
  const std::string text = texts_[e]->text().toStdString();
  // editingFinished also fires when focus leaves, so unchanged text is not sent to the engine
  // again.
  if (text == profileEditorText(state_, e)) return;
  std::string error;
  if (!editProfileValue(state_, e, text, &error)) {
    emit refused(QString::fromStdString(error));
    return;
  }
  emit edited(e);
}

void ProfileEditorBlock::typeInto(int e, const QString& text) {
  if (texts_[e]) {
    texts_[e]->setText(text);
    onTextEdited(e);
  } else {
    // For a number editor only the field's text is set; unlike the text branch, no edit is sent
    // from here.
    numbers_->field(fieldOf_[e])->edit()->setText(text);
  }
}

QString ProfileEditorBlock::shownText(int e) const {
  return texts_[e] ? texts_[e]->text() : numbers_->field(fieldOf_[e])->edit()->text();
}

}  // namespace kv2
