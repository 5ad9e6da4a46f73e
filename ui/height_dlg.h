// CHeightDlg: the "Height Setting" dialog (dialog 153). Two spinners set the
// heights of the first and last point of one object; each change goes to the
// engine, which places both points again, and the dialog shows where they
// lie. Closing it writes the clip's analysis record.
#pragma once

#include <QDialog>

class QLabel;
class QSpinBox;

namespace kv2 {

struct AppState;

class CHeightDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 153;
  static constexpr int kClipNameId = 1143;
  static constexpr int kEv1Id = 1139;
  static constexpr int kPoint1Id = 1140;
  static constexpr int kEv2Id = 1141;
  static constexpr int kPoint2Id = 1142;
  static constexpr int kHeight1Id = 1144;
  static constexpr int kHeight2Id = 1145;

  // row: the object's line in the object table.
  CHeightDlg(AppState& state, int row, QWidget* parent = nullptr);

  QSpinBox* heightBox(int which) const { return which == 1 ? h1_ : h2_; }

  void done(int result) override;

 signals:
  // A height was stored and the points placed again.
  void heightChanged();

 private:
  void showPoints();
  void onHeight(int which, int km);

  AppState& state_;
  int row_;
  QSpinBox* h1_ = nullptr;
  QSpinBox* h2_ = nullptr;
  QLabel* ev1_ = nullptr;
  QLabel* ev2_ = nullptr;
  QLabel* point1_ = nullptr;
  QLabel* point2_ = nullptr;
};

}  // namespace kv2
