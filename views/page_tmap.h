// CPageTmap: the "Trail Map" page. A sky chart of the displayed objects'
// trails and radiants, the active streams' radiants with their circles,
// catalogue stars, the grid and the ecliptic; the pointed sky position is
// read out and a clicked point is marked.
#pragma once

#include <string>
#include <vector>

#include "ui/k_page.h"
#include "ui/kd_edit_def.h"
#include "views/tmap_render.h"

class QLabel;

namespace kv2 {

class CKDEditGroup;
class MapPicture;

class CPageTmap : public CKPage {
 public:
  static constexpr int kDialogId = 143;
  static constexpr int kSaveId = 1121;
  static constexpr int kStStarId = 1129;
  static constexpr int kStPlusId = 1130;
  static constexpr int kAxId = 1131;
  static constexpr int kApId = 1132;
  static constexpr int kStarId = 1133;
  static constexpr int kBwId = 1134;
  static constexpr int kPictureId = 1135;
  static constexpr int kTextId = 1136;
  static constexpr int kStatusId = 1137;
  static constexpr int kRoId = 1138;
  static constexpr int kRtId = 1139;
  static constexpr int kFieldsId = 2511;

  explicit CPageTmap(QWidget* parent = nullptr);

  void refresh() override;
  // Paints the chart from the settings and the Plot page's choices.
  void paintChart();

  // The mouse, in picture pixels from the top left.
  void pointAt(int x, int y);
  void leftClickAt(int x, int y);
  void rightClickAt(int x, int y);

  void savePicture();
  int writePicture(const std::string& path);

  const TrailMapPicture& picture() const { return picture_; }
  const FrameImage& shown() const { return shown_; }
  MapPicture* pictureWidget() const { return pictureWidget_; }
  QLabel* status() const { return status_; }
  int dayOffset() const { return dayOffset_; }

 protected:
  void onSetActive() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildControls();
  void placePicture();

  TrailMapPicture picture_;
  FrameImage shown_;
  MapPicture* pictureWidget_ = nullptr;
  QLabel* status_ = nullptr;
  CKDEditGroup* fields_ = nullptr;
  std::vector<CKDEditDef> fieldDefs_;
  int32_t dayOffset_ = 0;
  bool clickShown_ = false;
  double clickX_ = 0, clickY_ = 0;  // chart pixels, y up
  bool busy_ = false;
};

}  // namespace kv2
