/*
 * Paints a FrameImage it does not own, turning its bottom-up rows upright and stretching them over
 * the whole widget, and passes mouse positions in widget pixels to the callbacks the page sets.
 * placeFittedPicture sizes the widget through fitPicture, so the stretch keeps the image's aspect.
 */
#include "views/view_picture.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "ui/layout_scale.h"

namespace kv2 {

ViewPicture::ViewPicture(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  // Every paint covers the whole rectangle, with black or with the image, so Qt need not clear the
  // background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::CrossCursor);
}

void ViewPicture::paintEvent(QPaintEvent*) {
  // Counted before the size check, so black paints count as well.
  ++paintCount_;
  QPainter painter(this);
  const FrameImage* image = image_;
  const int w = image ? image->header.biWidth : 0;
  const int h = image ? image->header.biHeight : 0;
  if (w <= 0 || h <= 0 || image->pixels.size() < static_cast<size_t>(w) * h * 3) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  // The buffer is wrapped, not copied: rows bottom-up, blue-green-red, no
  // filler; the painter turns it upright while stretching.
  const QImage frame(image->pixels.data(), w, h, w * 3, QImage::Format_BGR888);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Moving the origin to the bottom and scaling y by a negative factor flips the image, so row 0,
  // the bottom row, ends up at the widget's bottom edge.
  painter.translate(0, height());
  painter.scale(static_cast<double>(width()) / w, -static_cast<double>(height()) / h);
  painter.drawImage(0, 0, frame);
}

void ViewPicture::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // Moves outside the rectangle are not passed on.
  if (onMouseMove && rect().contains(p)) onMouseMove(p.x(), p.y());
}

void ViewPicture::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (!rect().contains(p)) return;
  if (event->button() == Qt::LeftButton && onLeftClick) onLeftClick(p.x(), p.y());
  if (event->button() == Qt::RightButton && onRightClick) onRightClick(p.x(), p.y());
}

PictureFit placeFittedPicture(QWidget& picture, int left, int top, const FrameImage& image) {
  const QPoint at = layoutPoint(left, top);
  const int x = at.x(), y = at.y();
  const QWidget* page = picture.parentWidget();
  // The margin is in screen pixels, applied after layoutPoint has scaled the position.
  const int margin = 6;
  // Without a parent page the room is zero, which fitPicture turns into a minimal picture.
  const PictureFit fit = fitPicture(page ? page->width() - x - margin : 0,
                                    page ? page->height() - y - margin : 0,
                                    image.header.biWidth, image.header.biHeight);
  picture.setGeometry(x, y, fit.width, fit.height);
  return fit;
}

}  // namespace kv2
