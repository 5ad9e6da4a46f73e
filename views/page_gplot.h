// CPageGPlot: the "Plot" page. Chooses what the ground map and the trail map
// show: the clips and objects (their display flags), the streams and the
// E-classes, the camera profiles whose fields of view the ground map
// plots, and the three heights with their switches, "div" and "fill".
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ui/k_page.h"
#include "ui/kd_edit_def.h"
#include "views/gmap_render.h"

class QListWidget;

namespace kv2 {

class CKDEditGroup;
class CKList;

class CPageGPlot : public CKPage {
 public:
  static constexpr int kDialogId = 145;
  static constexpr int kAllDispId = 1121;
  static constexpr int kAllOffId = 1122;
  static constexpr int kFillId = 1097;
  static constexpr int kProfileListId = 1095;
  static constexpr int kH0OnId = 1079;
  static constexpr int kH1OnId = 1080;
  static constexpr int kH2OnId = 1081;
  static constexpr int kFieldsId = 2551;

  explicit CPageGPlot(QWidget* parent = nullptr);

  void refresh() override;
  bool onMessage(const Message& message) override;

  // "all disp" / "all off".
  void allDisplay(bool on);
  // "fill": one redraw of the ground map with filled fields of view.
  void fillOnce();
  // A height switch (0, 1, 2).
  void setHeightShown(int which, bool on);

  // What the ground map draws from this page: the selected profile rows.
  GroundMapChoices groundChoices();
  // The streams in the order of the stream grid, and the one chosen last.
  std::vector<int> streamOrder() const;
  int selectedStream() const { return selectedStream_; }

  CKList* clipList() const { return clipList_; }
  CKList* objectList() const { return objectList_; }
  CKList* streamList() const { return streamList_; }
  CKList* eClassList() const { return eClassList_; }
  QListWidget* profileList() const { return profileList_; }

  NavigableGrid* clipGrid() override;
  NavigableGrid* objectGrid() override;

 protected:
  void onSetActive() override;

 private:
  void buildControls();
  void fillProfileList();
  // Rebuilds the object list, selects the current rows, counts the streams'
  // members and sorts the stream list by them.
  void refreshLists();
  void redrawMaps();
  // Clip list sorted by its display column, object list and maps redrawn.
  void afterToggle();
  void loadClip(int line);
  int lineOfRow(CKList* list, intptr_t row) const;
  void unloadCurrent();

  CKList* clipList_ = nullptr;
  CKList* objectList_ = nullptr;
  CKList* streamList_ = nullptr;
  CKList* eClassList_ = nullptr;
  QListWidget* profileList_ = nullptr;
  CKDEditGroup* fields_ = nullptr;
  std::vector<CKDEditDef> fieldDefs_;
  bool profilesFilled_ = false;
  bool busy_ = false;
  bool fill_ = false;
  int selectedStream_ = -1;
  // Profiles read from their files, by file name (read once, not at every redraw).
  std::map<std::string, PlotStation> loaded_;
};

}  // namespace kv2
