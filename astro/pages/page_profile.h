// CPageProfile: the "Profile/Analyze" page. The camera profile's 32 editors,
// reading and saving profile files, the adjustments and the photometric fit,
// the analysis of the selected clip, the Height Setting dialog, and the clip
// and object lists. Every command is the engine's; the page shows the result.
#pragma once

#include "ui/k_page.h"

class QCheckBox;
class QLabel;

namespace kv2 {

class CKList;
class ProfileEditorBlock;

class CPageProfile : public CKPage {
 public:
  static constexpr int kDialogId = 144;
  static constexpr int kProfileNameId = 1113;
  static constexpr int kReadId = 1041;
  static constexpr int kSaveId = 1042;
  static constexpr int kSaveRecordId = 1092;
  static constexpr int kStepLabelId = 1040;
  static constexpr int kStepArrowsId = 1039;
  static constexpr int kDdpixLabelId = 1090;
  static constexpr int kDdpixArrowsId = 1091;
  static constexpr int kMoveXId = 1103;
  static constexpr int kMoveYId = 1102;
  static constexpr int kAdjustAllId = 1086;
  static constexpr int kPos3Id = 1097;
  static constexpr int kAdjustId = 1116;
  static constexpr int kMagId = 1088;
  static constexpr int kAnalyzeId = 1121;
  static constexpr int kAnalyzeAfreshId = 1128;
  static constexpr int kInterlacedId = 1111;
  static constexpr int kBottomFirstId = 1112;
  static constexpr int kRetryId = 1127;
  static constexpr int kHeightId = 1141;
  static constexpr int kDeleteClipId = 1123;
  static constexpr int kDeleteObjectId = 1124;
  static constexpr int kAddObjectId = 1138;
  static constexpr int kClick1Id = 1139;
  static constexpr int kClick2Id = 1140;
  static constexpr int kSummaryId = 1087;
  static constexpr int kLineTextId = 1096;
  static constexpr int kStatusId = 1099;

  explicit CPageProfile(QWidget* parent = nullptr);

  ProfileEditorBlock* editors() const { return editors_; }
  CKList* clipList() const { return clipList_; }
  CKList* objectList() const { return objectList_; }
  NavigableGrid* clipGrid() override;
  NavigableGrid* objectGrid() override;

  // The commands of the buttons.
  void readProfile();
  void saveProfile();
  void saveRecordAsProfile();
  void stepCommon(int direction);
  void stepDdpix(int direction);
  void nudge(int axis, int sign);
  void adjustAll();
  void adjustPointingOnly();
  void adjustAndFit();
  void fitMagnitudes();
  void analyze(bool ctrlHeld);
  void analyzeAfresh();
  void openHeightSetting();
  void deleteClip();
  void deleteObject();
  void addObject();
  void clickPoint(int which);

  void refresh() override;
  bool onMessage(const Message& message) override;

 private:
  void buildButtons();
  void buildLists();
  void showLabels();
  // The mask editor is shown in its sheet before an adjustment, so that its
  // picture, links and layer are current.
  void showMaskEditor();
  void afterProfileChange();
  void refreshOthers();
  void loadSelectedClip();

  ProfileEditorBlock* editors_ = nullptr;
  CKList* clipList_ = nullptr;
  CKList* objectList_ = nullptr;
  QLabel* profileName_ = nullptr;
  QLabel* step_ = nullptr;
  QLabel* ddpix_ = nullptr;
  QLabel* summary_ = nullptr;
  QLabel* lineText_ = nullptr;
  QLabel* status_ = nullptr;
  QCheckBox* interlaced_ = nullptr;
  QCheckBox* bottomFirst_ = nullptr;
  QCheckBox* retry_ = nullptr;
};

}  // namespace kv2
