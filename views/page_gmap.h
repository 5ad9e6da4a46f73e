// CPageGmap: the "Ground Map" page. Draws the ground around the stations:
// the base map, the graticule, map marks, the fields of view chosen on the
// Plot page, the stations and the ground tracks of the displayed objects.
// Pans with the arrows (or by dragging), zooms with the spinner (or the
// wheel), centres on what is drawn, switches to black and white and saves
// the picture as shown.
#pragma once

#include <string>

#include "ui/k_page.h"
#include "ui/kd_edit_def.h"
#include "views/gmap_render.h"

class QCheckBox;
class QLabel;

namespace kv2 {

class CKDEditGroup;
class MapPicture;

class CPageGmap : public CKPage {
 public:
  static constexpr int kDialogId = 141;
  static constexpr int kPictureId = 1071;
  static constexpr int kSaveId = 1073;
  static constexpr int kMapButtonId = 1075;
  static constexpr int kMapNameId = 1076;
  static constexpr int kPanHorizontalId = 1077;
  static constexpr int kPanVerticalId = 1078;
  static constexpr int kMarksButtonId = 1079;
  static constexpr int kMarksNameId = 1080;
  static constexpr int kTextId = 1098;
  static constexpr int kMarksId = 1099;
  static constexpr int kBwId = 1115;
  static constexpr int kCenterId = 1121;
  static constexpr int kZoomId = 2501;

  explicit CPageGmap(QWidget* parent = nullptr);

  void refresh() override;
  // Recomputes the picture from the settings and the Plot page.
  void RedrawGroundMap();
  // Shows the picture: the drawn map and, with "text", its labels.
  void repaintPicture();

  // One step of the arrows: dx, dy = -1 / +1 (towards lower / higher values).
  void pan(int dx, int dy);
  // "center": the view centre to the middle of what was drawn last.
  void centre();
  void setZoom(double zoom);
  void setBlackAndWhite(bool on);
  void setText(bool on);
  void setMarks(bool on);
  // "...": another base map (a file name in the program directory).
  bool chooseBaseMap(const std::string& name);
  // "...": a marks file (empty: none).
  void chooseMarksFile(const std::string& path);
  // "save": asks for the file and writes the shown picture.
  void savePicture();
  int writePicture(const std::string& path);

  const GroundMapPicture& picture() const { return picture_; }
  // The picture as shown (labels written in).
  const FrameImage& shown() const { return shown_; }
  MapPicture* pictureWidget() const { return pictureWidget_; }

 protected:
  void onSetActive() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildControls();
  void placePicture();
  void showChecks();

  GroundMapPicture picture_;
  FrameImage shown_;
  MapPicture* pictureWidget_ = nullptr;
  QLabel* mapName_ = nullptr;
  QLabel* marksName_ = nullptr;
  CKDEditGroup* zoomField_ = nullptr;
  CKDEditDef zoomDef_{};
  bool busy_ = false;
  int dragX_ = -1, dragY_ = -1;
};

}  // namespace kv2
