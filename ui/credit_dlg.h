// CCreditDlg: the window shown while the program starts, with the version and
// the loading state of the ground map and the star catalogue.
#pragma once

#include <QDialog>

class QLabel;

namespace kv2 {

class CCreditDlg : public QDialog {
 public:
  static constexpr int kVersionId = 1069;
  static constexpr int kStarMapId = 1070;
  static constexpr int kGroundMapId = 1071;

  explicit CCreditDlg(QWidget* parent = nullptr);

  // Sets the text of control 1069, 1070 or 1071 and shows it at once.
  void setStatus(int controlId, const QString& text);
  QString status(int controlId) const;
};

// "KorvaneV2 V3.03".
QString versionText();

}  // namespace kv2
