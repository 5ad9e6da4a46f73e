// CPageMain: the "Main" page. Holds the clip-directory list ("KD") with its
// commands, the date window of the directory scan, the clip list ("KC") and
// the object list of the current clip ("KO"); the scan, the analysis and the
// exports join it as their engines arrive.
#pragma once

#include <array>

#include "ui/k_page.h"
#include "ui/kd_edit_def.h"

class QButtonGroup;
class QLabel;

namespace kv2 {

class CKList;
class CKDEditGroup;

// Window messages of the directory list.
constexpr uint32_t WM_DIR_TOGGLE_USE = 1338;  // lParam: line
constexpr uint32_t WM_DIR_DELETE = 1339;      // wParam: line
constexpr uint32_t WM_DIR_ALL_ON = 1340;      // (and 1341: all off)
constexpr uint32_t WM_DIR_ALL_OFF = 1341;
constexpr uint32_t WM_DIR_ONLY_THIS = 1342;       // lParam: line (-1: the selected one)
constexpr uint32_t WM_DIR_CHOOSE_DIR = 1343;      // lParam: line
constexpr uint32_t WM_DIR_CHOOSE_PROFILE = 1344;  // lParam: line

class CPageMain : public CKPage {
 public:
  static constexpr int kDialogId = 140;
  static constexpr int kAddDirId = 1037;
  static constexpr int kAllOnId = 1040;
  static constexpr int kAllOffId = 1039;
  static constexpr int kRangeAllId = 1020;
  static constexpr int kRangeId = 1021;
  static constexpr int kLatestId = 1022;
  static constexpr int kDateFieldsId = 2601;
  static constexpr int kReadDirId = 1035;
  static constexpr int kClipCountId = 1038;
  static constexpr int kSameTimeId = 1043;
  static constexpr int kFirstClipId = 1121;
  static constexpr int kAnalyzeClipId = 1041;
  static constexpr int kAnalyzeAllId = 1036;
  static constexpr int kSummaryId = 1029;
  static constexpr int kReportId = 1042;
  static constexpr int kDeleteClipId = 1033;
  static constexpr int kDeleteObjectId = 1034;
  // Date fields in their table.
  enum DateField { kYear, kMonth, kDay, kHour, kDays, kDateFieldCount };

  explicit CPageMain(QWidget* parent = nullptr);

  CKList* dirList() const { return dirList_; }
  CKList* clipList() const { return clipList_; }
  CKList* objectList() const { return objectList_; }
  NavigableGrid* clipGrid() override;
  NavigableGrid* objectGrid() override;
  CKDEditGroup* dateFields() const { return dateFields_; }

  // The date filter mode: 0 all, 1 range, 2 latest.
  void setDateMode(int mode);

  // "read dir": lists the clips of the directories in use and loads the first.
  void readDirectories();
  // "^": selects the first row of the clip list and loads its clip.
  void selectFirstClip();
  // "=time": shows the groups of listed clips taken within a second of each other.
  void checkSameTimes();
  // "A": analyses the current clip afresh (pointing and calibration first).
  void analyzeCurrentClip();
  // "analyze all"; with Ctrl held only unclassified and non-meteor clips.
  void analyzeAllClips(bool onlyUnclassified);
  // "> Mcsv" and "> Rxml" (Ctrl held marks the summary's rows).
  void exportSummary(bool ctrlHeld);
  void exportReport();
  // "delete a clip": the selected clip's files go by the removal mode, its
  // lines leave the tables and the row now at its place is loaded.
  void deleteSelectedClip();
  // "delete a obj": the selected object leaves its clip's analysis record.
  void deleteSelectedObject();
  // Writes the record of the clip of an edited row of the clip or object list.
  void saveEditedRow(CKList* list, int row);
  // The Change Class dialog for the current object.
  void changeClass();
  // "%d clips" with the clip list's rows.
  void showClipCount();

  void refresh() override;
  bool onMessage(const Message& message) override;

 private:
  void buildDirectoryList();
  // "allon" / "alloff" through the engine, then the list shows the result.
  void applyAllUse(uint32_t use);
  void buildDateControls();
  void buildClipLists();
  void buildActionButtons();
  void loadClip(int line);
  static bool pageShown(PageId id);
  void selectCurrentClipRow();
  void refreshAllPages();
  void onClipRowSelected();
  void onObjectRowSelected();
  void afterDateSpin(int index, int direction);
  int lineOfMessage(const Message& message) const;

  CKList* dirList_ = nullptr;
  CKList* clipList_ = nullptr;
  CKList* objectList_ = nullptr;
  CKDEditGroup* dateFields_ = nullptr;
  QButtonGroup* modes_ = nullptr;
  QLabel* clipCount_ = nullptr;
  std::array<CKDEditDef, kDateFieldCount> dateDefs_{};
};

}  // namespace kv2
