// The picture control of the two maps: paints a 24-bit bottom-up image one
// to one from its top left corner and reports the mouse in its own pixels:
// moves, clicks, drags with the left button and wheel turns.
#pragma once

#include <QWidget>
#include <functional>

#include "core/storage/frame_image.h"

namespace kv2 {

class MapPicture : public QWidget {
 public:
  explicit MapPicture(QWidget* parent = nullptr);

  // The image painted (not owned; null or empty: black).
  void setImage(const FrameImage* image) { image_ = image; }
  int paintCount() const { return paintCount_; }
  // Places the picture at (left, top) of its page, in layout units, with the
  // largest map display that fits the page below and to the right of it.
  void placeOnPage(int left, int top);

  std::function<void(int x, int y)> onMouseMove;
  std::function<void(int x, int y)> onLeftClick;
  std::function<void(int x, int y)> onRightClick;
  // A left-button drag by (dx, dy) pixels since the last report.
  std::function<void(int dx, int dy)> onDrag;
  // Wheel steps: positive away from the user.
  std::function<void(int steps)> onWheel;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  const FrameImage* image_ = nullptr;
  int paintCount_ = 0;
  QPoint pressAt_{-1, -1};
  QPoint lastAt_{-1, -1};
  bool dragging_ = false;
  int wheelRest_ = 0;
};

}  // namespace kv2
