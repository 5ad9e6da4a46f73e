/*
 * MaskPicture extends the view picture with mouse callbacks and a dashed rubber outline. setRubber
 * stores the outline and schedules a repaint, and paintEvent draws the image first and the outline
 * over it. Mouse events become picture-pixel coordinates and go to onPress, onMove and onRelease
 * when these are set.
 */
#include "astro/pages/mask_picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace kv2 {

MaskPicture::MaskPicture(QWidget* parent) : ViewPicture(parent) {}

void MaskPicture::setRubber(Rubber kind, int x1, int y1, int x2, int y2) {
  rubber_ = kind;
  rx1_ = x1;
  ry1_ = y1;
  rx2_ = x2;
  ry2_ = y2;
  update();
}

// The outline is drawn over the base picture and only while a rubber kind is set.
void MaskPicture::paintEvent(QPaintEvent* event) {
  ViewPicture::paintEvent(event);
  if (rubber_ == Rubber::None) return;
  QPainter painter(this);
  QPen pen(Qt::white);
  pen.setStyle(Qt::DashLine);
  painter.setPen(pen);
  // The rectangle uses its smaller corner and absolute sizes, so a drag in any direction gives the
  // same box.
  if (rubber_ == Rubber::Line)
    painter.drawLine(rx1_, ry1_, rx2_, ry2_);
  else
    painter.drawRect(std::min(rx1_, rx2_), std::min(ry1_, ry2_), std::abs(rx2_ - rx1_),
                     std::abs(ry2_ - ry1_));
}

namespace {
// Points dragged beyond the frame are held at its edge.
QPoint inside(const QWidget* w, QPoint p) {
  return {std::clamp(p.x(), 0, std::max(w->width() - 1, 0)),
          std::clamp(p.y(), 0, std::max(w->height() - 1, 0))};
}
}  // namespace

void MaskPicture::mouseMoveEvent(QMouseEvent* event) {
  // held is true while either the left or the right button is down.
  const bool held = event->buttons() & (Qt::LeftButton | Qt::RightButton);
  QPoint p = event->position().toPoint();
  // A move with no button held outside the widget is dropped. With a button held, the point is
  // clamped to the edge so the drag goes on.
  if (!held && !rect().contains(p)) return;
  p = inside(this, p);
  if (onMove) onMove(p.x(), p.y(), held, event->buttons() & Qt::RightButton);
}

void MaskPicture::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // Presses outside the widget, and presses of buttons other than left and right, are ignored.
  if (!rect().contains(p)) return;
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
  if (onPress) onPress(p.x(), p.y(), event->button() == Qt::RightButton);
}

void MaskPicture::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
  // Releases are clamped rather than filtered by position, so a drag that ends outside still
  // completes.
  const QPoint p = inside(this, event->position().toPoint());
  if (onRelease) onRelease(p.x(), p.y(), event->button() == Qt::RightButton);
}

}  // namespace kv2
