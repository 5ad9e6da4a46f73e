// CChangeClassDlg: the "Change Class" dialog of an object grid. Lists the
// E-classes; choosing one gives it to the current object by hand (the
// record is written at once) and closes the dialog. "Cancel" closes it
// without a change.
#pragma once

#include <QDialog>

class QListWidget;

namespace kv2 {

struct AppState;

class CChangeClassDlg : public QDialog {
 public:
  static constexpr int kDialogId = 154;
  static constexpr int kListId = 1120;
  static constexpr int kCancelId = 1121;

  explicit CChangeClassDlg(AppState& state, QWidget* parent = nullptr);
  QListWidget* list() const { return list_; }
  // Gives the E-class of list row `row` to the current object and closes
  // with Accepted; a row without an E-class does nothing.
  void choose(int row);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  AppState& state_;
  QListWidget* list_;
  bool placed_ = false;
};

}  // namespace kv2
