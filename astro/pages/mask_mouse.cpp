// The mouse on the mask editor's picture, by page mode: painting and erasing
// with the tools in edit mode, selecting and re-picking links in link mode,
// dragging from a catalogue star to its image in manual linking; and the
// position read-out every move refreshes.
#include <QLabel>
#include <cmath>
#include <cstdio>

#include "astro/calibration/mask_file.h"
#include "astro/calibration/mask_layer.h"
#include "astro/calibration/photometric_fit.h"
#include "astro/calibration/star_catalogue.h"
#include "astro/calibration/star_links.h"
#include "astro/pages/mask_picture.h"
#include "astro/pages/page_mask.h"
#include "core/app_state.h"

namespace kv2 {

namespace {

// The page mode of manual linking, beyond the three radio modes 0..2.
constexpr int kManualMode = 3;

AppState& st() { return appState(); }

}  // namespace

// Maps a picture pixel to a mask layer position through the current fit; edit mode, link mode and
// the read-out all use it.
ImagePosition CPageMask::paintPixel(int x, int y) const {
  return imagePositionAt(fit_, display_.header.biWidth, display_.header.biHeight, x, y);
}

ImagePosition CPageMask::manualLinkPixel(int x, int y) const {
  const int w = display_.header.biWidth, h = display_.header.biHeight;
  ImagePosition p;
  // Scales by the fit and counts image rows from the bottom, so picture y = 0 is row h - 1. ix and
  // iy are clamped into the image, so a drag that ends past the edge still lands on a pixel.
  p.x = x * fit_.scaleX + 1;
  p.y = h - 1 - y * fit_.scaleY;
  p.ix = std::clamp(static_cast<int>(p.x), 0, std::max(w - 1, 0));
  p.iy = std::clamp(static_cast<int>(p.y), 0, std::max(h - 1, 0));
  return p;
}

int CPageMask::brushDiameter() const {
  const Settings& s = st().settings;
  // m_size 2 and 1 pick their own sizes; any other value uses m_size0.
  return s.m_size == 2 ? s.m_size2 : s.m_size == 1 ? s.m_size1 : s.m_size0;
}

void CPageMask::applyTool(int x1, int y1, int x2, int y2, bool erase) {
  AppState& state = st();
  const Settings& s = state.settings;
  // An armed quick mask takes the next left drag instead of the tool and disarms itself; a right
  // drag goes to the normal tool.
  if (quickArmed_ && !erase) {
    quickArmed_ = false;
    quickDetectionArea(state, quickLine_, x1, y1, x2, y2, brushDiameter());
    redrawView();
    return;
  }
  // The rectangle tool fills by kind; the other tools draw a line of brush width from (x1, y1) to
  // (x2, y2).
  if (s.m_shape == 2)
    paintRect(&state.maskLayer, x1, y1, x2, y2, s.m_clr, erase);
  else
    paintLine(&state.maskLayer, x1, y1, x2, y2, maskPaintValues(s.m_clr, erase), brushDiameter());
  layerEdited();
}

void CPageMask::mousePress(int x, int y, bool right) {
  AppState& state = st();
  // Presses are ignored outside the fitted image or when no clip and mask layer are loaded.
  if (!hasClip() || x < 0 || y < 0 || x >= fit_.width || y >= fit_.height) return;
  const int mode = state.settings.m_mode;
  showReadout(x, y);
  if (mode == 0) {
    // Edit mode starts a drag. The dot tool paints at once and then along each move; line,
    // rectangle and the quick mask show a rubber outline until release.
    dragging_ = true;
    dragRight_ = right;
    dragU_ = x;
    dragV_ = y;
    dragStart_ = dragLast_ = paintPixel(x, y);
    const int shape = state.settings.m_shape;
    if (shape == 0 && !quickArmed_) {
      paintDot(&state.maskLayer, dragStart_.ix, dragStart_.iy,
               maskPaintValues(state.settings.m_clr, right), brushDiameter());
      layerEdited();
    } else {
      picture_->setRubber(shape == 2 ? MaskPicture::Rubber::Rect : MaskPicture::Rubber::Line, x, y,
                          x, y);
    }
  } else if (mode == 2) {
    // Link mode selects the link at the pixel and passes it to clickLink with the button; if no
    // link is found, the press ends there.
    selectedLink_ = selectLink(state, paintPixel(x, y).ix, paintPixel(x, y).iy);
    if (selectedLink_ < 0) return;
    clickLink(state, selectedLink_, right);
    linksChanged();
    showReadout(x, y);
  } else if (mode == kManualMode && !right) {
    const ImagePosition at = manualLinkPixel(x, y);
    double az, ev, ra, dec;
    pixelDirection(state, at.ix, at.iy, &az, &ev, &ra, &dec);
    CalibrationState& cal = state.calibration;
    // Manual linking starts a drag only when a catalogue star lies within the search limit of the
    // clicked direction; otherwise the prompt asks for another click.
    if (nearestStar(state.displayList, -1, ra, dec, linkSearchLimit(state, 20)) < 0) {
      cal.linkLabel = "No star is near, click again";
    } else {
      char text[64];
      // The prompt numbers the next link: with 3 links it reads "Click Mask4 (blue)".
      std::snprintf(text, sizeof text, "Click Mask%d (blue)",
                    static_cast<int>(cal.links.size()) + 1);
      cal.linkLabel = text;
      dragging_ = true;
      dragRight_ = false;
      dragU_ = x;
      dragV_ = y;
      dragStart_ = at;
      picture_->setRubber(MaskPicture::Rubber::Line, x, y, x, y);
    }
    prompt_->setText(QString::fromStdString(cal.linkLabel));
  }
}

void CPageMask::mouseMove(int x, int y, bool held, bool right) {
  if (display_.header.biWidth <= 0) return;
  AppState& state = st();
  const int mode = state.settings.m_mode;
  // Hovering in link mode keeps the selection on the link under the mouse, so the read-out
  // describes it.
  if (mode == 2 && !held)
    selectedLink_ = selectLink(state, paintPixel(x, y).ix, paintPixel(x, y).iy);
  showReadout(x, y);
  // A move continues a drag only while the same button that started it is held.
  if (!dragging_ || !held || right != dragRight_) return;
  if (mode == 0 && state.settings.m_shape == 0 && !quickArmed_) {
    const ImagePosition at = paintPixel(x, y);
    // The mouse is still over the last painted pixel, so there is nothing new to paint.
    if (at.ix == dragLast_.ix && at.iy == dragLast_.iy) return;
    // The brush follows the mouse without gaps between the moves.
    paintLine(&state.maskLayer, dragLast_.ix, dragLast_.iy, at.ix, at.iy,
              maskPaintValues(state.settings.m_clr, dragRight_), brushDiameter());
    dragLast_ = at;
    layerEdited();
  } else if (picture_->rubber() != MaskPicture::Rubber::None) {
    picture_->setRubber(picture_->rubber(), dragU_, dragV_, x, y);
  }
}

void CPageMask::mouseRelease(int x, int y, bool right) {
  // A release of the other button is ignored, so the drag stays open.
  if (!dragging_ || right != dragRight_) return;
  dragging_ = false;
  picture_->setRubber(MaskPicture::Rubber::None);
  AppState& state = st();
  const int mode = state.settings.m_mode;
  // The release applies line, rectangle and quick-mask drags; the dot tool already painted while
  // the mouse moved.
  if (mode == 0 && (state.settings.m_shape != 0 || quickArmed_)) {
    const ImagePosition end = paintPixel(x, y);
    applyTool(dragStart_.ix, dragStart_.iy, end.ix, end.iy, dragRight_);
  } else if (mode == kManualMode) {
    const ImagePosition end = manualLinkPixel(x, y);
    // Links the star at the drag's start to the image point at its end, with both positions taken
    // through manualLinkPixel.
    manualLink(state, dragStart_.ix, dragStart_.iy, end.ix, end.iy);
    prompt_->setText(QString::fromStdString(state.calibration.linkLabel));
    linksChanged();
  }
}

void CPageMask::showReadout(int x, int y) {
  AppState& state = st();
  if (!hasClip()) return;
  const ImagePosition at = paintPixel(x, y);
  double az, ev, ra, dec;
  pixelDirection(state, at.ix, at.iy, &az, &ev, &ra, &dec);
  char text[256];
  // n is the length of the first three lines; the selected link's line is appended after it in the
  // same buffer.
  int n =
      std::snprintf(text, sizeof text, "x %04d  y %04d  \naz %08.4f ev %07.4f\nra %08.4f dc %07.4f",
                    at.ix, at.iy, az, ev, ra, dec);
  const auto& links = state.calibration.links;
  if (state.settings.m_mode == 2 && selectedLink_ >= 0 &&
      selectedLink_ < static_cast<int>(links.size())) {
    const StarLink& l = links[selectedLink_];
    // A link without a star shows only its index.
    if (l.star < 0)
      std::snprintf(text + n, sizeof text - n, "\n%2d--> no star", selectedLink_);
    else
      std::snprintf(text + n, sizeof text - n, "\ndpix%8.4f ddeg%8.4f mag %.1f",
                    std::hypot(l.x - l.starX, l.y - l.starY), l.angularResidual,
                    effectiveMagnitude(state, l.star));
  }
  readout_->setText(QString::fromUtf8(text));
}

}  // namespace kv2
