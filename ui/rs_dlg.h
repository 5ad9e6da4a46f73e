// CRSDlg: the Row Select dialog of a grid. Lists the column names with an "ON"
// column; clicking a row shows or hides that column at once, "allOn" and
// "allOff" set or clear all of them.
#pragma once

#include <QDialog>

class QTableWidget;

namespace kv2 {

class CKListRows;

class CRSDlg : public QDialog {
 public:
  static constexpr int kAllOnId = 890;
  static constexpr int kAllOffId = 891;

  CRSDlg(CKListRows& rows, QWidget* parent = nullptr);
  // Toggles the shown flag of a column entry (a click on its row).
  void toggle(int entry);
  void setAll(bool shown);

 private:
  void refill();

  CKListRows& rows_;
  QTableWidget* list_;
};

}  // namespace kv2
