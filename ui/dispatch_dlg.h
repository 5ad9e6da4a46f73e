// CDispatchDlg: the "Move files" dialog. Moves, copies or deletes the files
// of the listed clips that match the checked criteria (names holding "=",
// no class or a type class, an E-class whose target is set), and deletes the
// checked T.jpg and A.XML files of the others. The E-class grid's "target"
// column (double click) chooses the E-classes meant.
#pragma once

#include <QDialog>
#include <vector>

#include "core/clip_file_ops.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kv2 {

class CKList;
struct AppState;

class CDispatchDlg : public QDialog {
 public:
  static constexpr int kDialogId = 155;
  static constexpr int kBrowseId = 1121;
  static constexpr int kDeleteId = 1124;
  static constexpr int kCopyId = 1125;
  static constexpr int kMoveId = 1126;
  static constexpr int kTimeIntervalId = 1149;
  static constexpr int kThumbnailsId = 1150;
  static constexpr int kRecordsId = 1151;
  static constexpr int kNonClassifiedId = 1152;
  static constexpr int kEClassId = 1153;
  static constexpr int kStatusId = 1156;
  static constexpr int kDestinationId = 1162;
  static constexpr int kCountId = 1163;
  static constexpr int kCountTextId = 1164;

  // listed: clip lines in the order the opening page lists them.
  CDispatchDlg(AppState& state, std::vector<int> listed, QWidget* parent = nullptr);

  DispatchCriteria criteria() const;
  void count();
  void move();
  void copy();
  void removeFiles();

 private:
  void takeDestination();

  AppState& state_;
  std::vector<int> listed_;
  QCheckBox* timeInterval_;
  QCheckBox* nonClassified_;
  QCheckBox* eClass_;
  QCheckBox* records_;
  QCheckBox* thumbnails_;
  QLineEdit* destination_;
  QLabel* status_;
  QLabel* countText_;
  CKList* eClasses_;
};

}  // namespace kv2
