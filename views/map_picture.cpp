/*
 * Paints the shown image into the widget and turns raw mouse events into the map's callbacks.
 * Presses, moves and releases share pressAt_, lastAt_ and dragging_: a left press inside records
 * the point, moving past a small distance turns it into a drag reported step by step, and a
 * release without a drag becomes a left click. Wheel deltas add up until they make whole steps.
 * placeOnPage sizes the widget from the room its parent leaves.
 */
#include "views/map_picture.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "ui/layout_scale.h"
#include "views/gmap_render.h"

namespace kv2 {

void MapPicture::placeOnPage(int left, int top) {
  if (!parentWidget()) return;
  const QPoint at = layoutPoint(left, top);
  const int x = at.x(), y = at.y();
  int w, h;
  // The display size is chosen within the parent's room to the right of and below the picture,
  // less a 12-pixel margin on each of those sides.
  groundDisplaySize(parentWidget()->width() - x - 12, parentWidget()->height() - y - 12, &w, &h);
  setGeometry(x, y, w, h);
}

namespace {
// A press that moves less than this is a click, not a drag.
constexpr int kDragThreshold = 4;
}  // namespace

MapPicture::MapPicture(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::CrossCursor);
}

void MapPicture::paintEvent(QPaintEvent*) {
  ++paintCount_;
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const FrameImage* image = image_;
  const int w = image ? image->header.biWidth : 0;
  const int h = image ? image->header.biHeight : 0;
  // A null image gives w = h = 0, so the check returns before image is dereferenced; a buffer
  // shorter than w*h*3 bytes also leaves just the black fill.
  if (w <= 0 || h <= 0 || image->pixels.size() < static_cast<size_t>(w) * h * 3) return;
  // The buffer is wrapped, not copied, and turned upright.
  const QImage frame(image->pixels.data(), w, h, w * 3, QImage::Format_BGR888);
  painter.drawImage(0, 0, frame.mirrored(false, true));
}

void MapPicture::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // pressAt_.x() is 0 or more only after a left press inside the picture, so a drag that starts
  // outside falls through and is reported as a plain move.
  if ((event->buttons() & Qt::LeftButton) && pressAt_.x() >= 0) {
    if (!dragging_ && (p - pressAt_).manhattanLength() >= kDragThreshold) dragging_ = true;
    if (dragging_) {
      // Each report is relative to the previous one, not to the press, so the first step already
      // includes the 4 or more pixels moved before the drag began.
      if (onDrag) onDrag(p.x() - lastAt_.x(), p.y() - lastAt_.y());
      lastAt_ = p;
    }
    return;
  }
  if (onMouseMove && rect().contains(p)) onMouseMove(p.x(), p.y());
}

void MapPicture::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (!rect().contains(p)) return;
  if (event->button() == Qt::LeftButton) {
    pressAt_ = lastAt_ = p;
    dragging_ = false;
  }
  if (event->button() == Qt::RightButton && onRightClick) onRightClick(p.x(), p.y());
}

void MapPicture::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  // A release after a drag, outside the picture or without a press inside gives no click.
  if (!dragging_ && pressAt_.x() >= 0 && onLeftClick && rect().contains(p))
    onLeftClick(p.x(), p.y());
  pressAt_ = QPoint(-1, -1);
  dragging_ = false;
}

void MapPicture::wheelEvent(QWheelEvent* event) {
  // Deltas smaller than 120 are kept in wheelRest_ until they make a step: three events of 50 give
  // totals of 50, 100 and 150, so one step is reported on the third and 30 is kept.
  wheelRest_ += event->angleDelta().y();
  const int steps = wheelRest_ / 120;
  wheelRest_ -= steps * 120;
  if (steps != 0 && onWheel) onWheel(steps);
  event->accept();
}

}  // namespace kv2
