// CPageUty: the "Uty" page of batch tools. The switches of "Analyze all",
// the trash options, twelve numeric parameters (heights, peak-hold interval,
// time shift, trimming, photometric constants), the stream catalogue and
// replay cache choosers, and the buttons over the current clip or the listed
// clips: peak-hold image, trimming, object CSV, deleting a clip, the Move
// files dialog and the capture-log imports. Its clip grid ("KC5") is the
// list the batch tools walk.
#pragma once

#include <array>
#include <vector>

#include "ui/clip_grids_page.h"
#include "ui/kd_edit_def.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace kv2 {

class CKList;
class CKDEditGroup;

class CPageUty : public CClipGridsPage {
 public:
  static constexpr int kDialogId = 152;
  static constexpr int kMakePeakId = 1119;
  static constexpr int kTimeAdjustId = 1120;
  static constexpr int kTrimId = 1121;
  static constexpr int kTrashBoxId = 1122;
  static constexpr int kTrimAllId = 1123;
  static constexpr int kDeleteClipId = 1125;
  static constexpr int kTrashDirId = 1126;
  static constexpr int kVersionId = 1155;
  static constexpr int kCaptureRecordsId = 1157;
  static constexpr int kCaptureProfileId = 1158;
  static constexpr int kMoveFilesId = 1161;
  static constexpr int kFlashAsideId = 1180;
  static constexpr int kObjectCsvId = 1152;
  static constexpr int kCatalogueId = 1167;
  static constexpr int kChooseCatalogueId = 1168;
  static constexpr int kCacheDirId = 1169;
  static constexpr int kChooseCacheId = 1170;
  static constexpr int kFieldsId = 2351;
  static constexpr int kFieldCount = 12;

  explicit CPageUty(QWidget* parent = nullptr);

  CKDEditGroup* fields() const { return fields_; }

  // The clip lines of the clip grid in display order.
  std::vector<int> listedClips() const;

  void makePeakHold();
  void trimCurrent();
  void trimAll();
  // "TimeAdjust": the listed clips' times move by "+/- sec".
  void adjustTimes();
  // "Ccsv->A.XML" and "Ccsv->Prof": imports from the capture program's logs.
  void importCaptureRecords();
  void importCaptureProfile();
  void writeObjectCsv();
  void openMoveFiles();
  void chooseCatalogue();
  void chooseCacheDir();
  // TrashBox / TrashDir: switching one on switches the other off.
  void setTrash(bool box, bool on);

  void refresh() override;

 protected:
  void onSetActive() override;
  void objectChosen() override;

 private:
  void buildSwitches();
  void buildFields();
  void buildButtons();
  void buildLists();
  void showTexts();

  CKDEditGroup* fields_ = nullptr;
  std::array<CKDEditDef, kFieldCount> defs_{};
  QCheckBox* trashBox_ = nullptr;
  QCheckBox* trashDir_ = nullptr;
  std::vector<QCheckBox*> switches_;
  QLabel* catalogue_ = nullptr;
  QLabel* cacheDir_ = nullptr;
  QPushButton* peakButton_ = nullptr;
  bool busy_ = false;
};

}  // namespace kv2
