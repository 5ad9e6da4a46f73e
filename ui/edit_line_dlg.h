// CEditLineDlg: the "Edit record" dialog of a grid row. One labelled field
// per column of the list definition; OK stores the editable ones back, and
// "Delete This Item" asks the page to delete the line (disabled when the grid
// has no delete message).
#pragma once

#include <QDialog>
#include <vector>

class QLineEdit;

namespace kv2 {

class CKListRows;

class CEditLineDlg : public QDialog {
 public:
  static constexpr int kDeleteId = 892;
  // Results of exec().
  static constexpr int kCancelled = 0;
  static constexpr int kStored = 1;
  static constexpr int kDeleteItem = 2;

  CEditLineDlg(CKListRows& rows, int row, QWidget* parent = nullptr);
  QLineEdit* field(int entry) const { return fields_.at(entry); }
  // OK: stores the editable fields.
  void store();

 private:
  CKListRows& rows_;
  int row_;
  std::vector<QLineEdit*> fields_;
};

}  // namespace kv2
