// CPageMask: the "Mask Editor" page. Shows the current clip's mask layer
// composed over its still image with the catalogue stars, the star links and
// the "mg" and "r" graphs, and carries the page's three modes: "edit" paints
// the mask kinds with the dot, line and rectangle tools, "auto" builds the
// ground and star masks, "link" pairs star images with catalogue stars
// (automatically, by re-picking outliers, by clicks on a link, or by
// dragging from a catalogue star to its image in manual linking).
#pragma once

#include <QString>
#include <vector>

#include "astro/pages/mask_compose.h"
#include "core/storage/frame_image.h"
#include "ui/k_page.h"
#include "ui/kd_edit_def.h"
#include "views/view_readout.h"

class QLabel;
class QPushButton;

namespace kv2 {

class CKDEditGroup;
class MaskPicture;

class CPageMask : public CKPage {
 public:
  static constexpr int kDialogId = 148;
  // Controls.
  static constexpr int kPictureId = 1051;
  static constexpr int kEditModeId = 1054, kAutoModeId = 1069, kLinkModeId = 1068;
  static constexpr int kDotId = 1059, kLineId = 1060, kRectId = 1058;
  static constexpr int kBrush0Id = 1061, kBrush1Id = 1062, kBrush2Id = 1063;
  static constexpr int kDetectionAreaId = 1070, kAreaMaskId = 1056, kScintillationId = 1055,
                       kOptionalId = 1057;
  static constexpr int kFillId = 1066, kClearId = 1064;
  static constexpr int kGroundMaskId = 1110, kStarMaskId = 1112;
  static constexpr int kAutoLinkId = 1108, kRelinkId = 1107, kManualLinkId = 1115,
                       kClearLinkId = 1121;
  static constexpr int kSmagId = 1105, kQuickMaskId = 1116;
  static constexpr int kSaveNId = 1052, kDeleteId = 1053, kReloadId = 1065, kSaveId = 1071,
                       kOneToOneId = 1067;
  static constexpr int kStarsId = 1109, kMagGraphId = 1113, kLinId = 1114, kResidualId = 1117;
  static constexpr int kReadoutId = 1085, kPromptId = 1154;

  explicit CPageMask(QWidget* parent = nullptr);

  void refresh() override;
  void redrawView();

  // The radio buttons: page mode (0 edit, 1 auto, 2 link), tool (0 dot,
  // 1 line, 2 rectangle), mask kind (0 d-area ... 3 opt-mask), brush (0..2).
  void setMode(int mode);
  void setTool(int shape);
  void setKind(int kind);
  void setBrush(int choice);
  // The buttons.
  void fill();
  void clear();
  void makeGroundMask();
  void makeStarMask();
  void linkAutomatically();
  void relinkOutliers();
  void toggleManualLink();
  void clearAllLinks();
  void setDisplayLimit();  // "smag"
  void armQuickMask(bool ctrlHeld);
  void saveLayer();    // "saveN"
  void deleteLayer();  // "del"
  void reloadClip();
  void savePicture();
  // Writes the shown picture; the third character from the end of the name
  // decides the format (b: BMP, j: JPEG). 1 when written.
  int writePicture(const std::string& path);
  void showOneToOne();
  // The check boxes.
  void setStars(bool on);
  void setMagnitudeGraphs(bool on);
  void setLin(bool on);
  void setResidualGraph(bool on);

  // The mouse over the picture, in picture pixels from its top left.
  void mousePress(int x, int y, bool right);
  void mouseMove(int x, int y, bool held, bool right);
  void mouseRelease(int x, int y, bool right);

  // Image pixel (bottom-up) of a picture pixel: for painting and reading out
  // (rounded to the nearest pixel), and for manual linking.
  ImagePosition paintPixel(int x, int y) const;
  ImagePosition manualLinkPixel(int x, int y) const;

  const FrameImage& displayImage() const { return display_; }
  MaskPicture* picture() const { return picture_; }
  const PictureFit& pictureFit() const { return fit_; }
  int selectedLink() const { return selectedLink_; }
  bool quickMaskArmed() const { return quickArmed_; }
  bool lin() const { return lin_; }
  QString readoutText() const;
  QString promptText() const;

 protected:
  void onSetActive() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildControls();
  void applyVisibility();
  void syncControls();
  void placePicture();
  bool hasClip() const;
  // An edit of the layer or the links was made: mark and redraw.
  void layerEdited();
  void linksChanged();
  void showReadout(int x, int y);
  void disarmQuickMask();
  // Paint or erase with the current tool between two image pixels.
  void applyTool(int x1, int y1, int x2, int y2, bool erase);
  int brushDiameter() const;

  FrameImage display_;
  PictureFit fit_;
  MaskPicture* picture_ = nullptr;
  QLabel* readout_ = nullptr;
  QLabel* prompt_ = nullptr;
  QPushButton* manualButton_ = nullptr;
  std::vector<CKDEditDef> editorDefs_;
  CKDEditGroup* editors_ = nullptr;
  bool busy_ = false;
  bool lin_ = true;
  bool quickArmed_ = false;
  bool quickLine_ = false;
  // A drag in progress: its button, its first picture and image pixels and,
  // for the dot tool, the last image pixel painted.
  bool dragging_ = false;
  bool dragRight_ = false;
  bool dragHasStar_ = false;
  int dragU_ = 0, dragV_ = 0;
  ImagePosition dragStart_, dragLast_;
  int selectedLink_ = -1;
};

}  // namespace kv2
