// The picture control of the View page: paints a 24-bit bottom-up image
// stretched onto its whole rectangle (pixel for pixel, no smoothing) and
// reports mouse moves and clicks in its own pixels.
#pragma once

#include <QWidget>
#include <functional>

#include "core/storage/frame_image.h"
#include "views/view_readout.h"

namespace kv2 {

class ViewPicture : public QWidget {
 public:
  explicit ViewPicture(QWidget* parent = nullptr);

  // The image painted (not owned; null or empty: black).
  void setImage(const FrameImage* image) { image_ = image; }
  // Pictures painted so far.
  int paintCount() const { return paintCount_; }

  std::function<void(int x, int y)> onMouseMove;
  std::function<void(int x, int y)> onLeftClick;
  std::function<void(int x, int y)> onRightClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  const FrameImage* image_ = nullptr;
  int paintCount_ = 0;
};

// Places picture at (left, top) of its page (dialog units, scaled to the
// screen) and fits image into the rest of the page less a margin; returns
// the fit.
PictureFit placeFittedPicture(QWidget& picture, int left, int top, const FrameImage& image);

}  // namespace kv2
