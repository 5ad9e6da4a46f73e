// The picture control of the mask editor: the View page's picture, which
// here reports presses, moves and releases of the mouse with their buttons
// in its own pixels, and draws the rubber line or rectangle of a drag in
// progress over the image.
#pragma once

#include <functional>

#include "views/view_picture.h"

namespace kv2 {

class MaskPicture : public ViewPicture {
 public:
  enum class Rubber { None, Line, Rect };
  explicit MaskPicture(QWidget* parent = nullptr);

  // The rubber outline from (x1, y1) to (x2, y2), picture pixels.
  void setRubber(Rubber kind, int x1 = 0, int y1 = 0, int x2 = 0, int y2 = 0);
  Rubber rubber() const { return rubber_; }

  // right: the right button (else the left one). held on a move: a button is down.
  std::function<void(int x, int y, bool right)> onPress;
  std::function<void(int x, int y, bool held, bool right)> onMove;
  std::function<void(int x, int y, bool right)> onRelease;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Rubber rubber_ = Rubber::None;
  int rx1_ = 0, ry1_ = 0, rx2_ = 0, ry2_ = 0;
};

}  // namespace kv2
