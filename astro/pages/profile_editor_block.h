// The 32 editors of the profile page, built from the engine's editor table.
// The fields hold what is typed; every value goes to the engine, which
// checks it, stores it and rebuilds what depends on it, and the fields then
// show what the engine holds.
#pragma once

#include <QObject>
#include <QString>
#include <array>

#include "core/storage/profile_editors.h"
#include "ui/kd_edit_def.h"

class QLineEdit;
class QWidget;

namespace kv2 {

struct AppState;
class CKDEditGroup;

class ProfileEditorBlock : public QObject {
  Q_OBJECT

 public:
  ProfileEditorBlock(AppState& state, QWidget* page);

  // Shows every editor's value and adjust flag from the engine; edits are
  // not taken meanwhile.
  void showAll();
  // The common step of the editors whose step is the common one.
  void setCommonStep(double step);

  // Types text into editor i as the user would (tests and the page).
  void typeInto(int editor, const QString& text);
  QString shownText(int editor) const;

 signals:
  // An editor's value was stored (editor index).
  void edited(int editor);
  // A value was refused; the text says why.
  void refused(const QString& reason);

 private:
  struct Shadow {
    int32_t i = 0;
    float f = 0;
    int on = 0;
  };
  void onNumberChanged(int field);
  void onTextEdited(int editor);
  void readShadow(int editor);

  AppState& state_;
  bool showing_ = false;
  std::array<Shadow, kProfileEditorCount> shadow_{};
  std::array<QLineEdit*, kProfileEditorCount> texts_{};  // text editors only
  std::array<int, kProfileEditorCount> fieldOf_{};       // number editors: index in the group
  std::array<int, kProfileEditorCount> editorOf_{};      // group index -> editor
  std::array<CKDEditDef, kProfileEditorCount> defs_{};
  CKDEditGroup* numbers_ = nullptr;
};

}  // namespace kv2
