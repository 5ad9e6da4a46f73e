#include "views/map_labels.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace kv2 {

void writeMapLabels(FrameImage* image, const std::vector<MapLabel>& labels, bool allBlack) {
  const int w = image->header.biWidth, h = image->header.biHeight;
  if (labels.empty() || w <= 0 || h <= 0 ||
      image->pixels.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 3)
    return;
  // The buffer is wrapped, rows bottom-up: the painter is turned over so
  // that the text comes out upright when the picture is shown.
  QImage wrapped(image->pixels.data(), w, h, w * 3, QImage::Format_BGR888);
  QPainter painter(&wrapped);
  painter.translate(0, h);
  painter.scale(1, -1);
  QFont font = painter.font();
  font.setPixelSize(12);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const int ascent = metrics.ascent();
  for (const MapLabel& label : labels) {
    const QString text = QString::fromStdString(label.text);
    // A label that would run off the right edge is moved in.
    const int x = std::max(0, std::min(label.x, w - metrics.horizontalAdvance(text) - 2));
    const QColor colour = allBlack
                              ? QColor(0, 0, 0)
                              : QColor(label.colour.red, label.colour.green, label.colour.blue);
    painter.setPen(colour);
    painter.drawText(x, label.y + ascent, text);
  }
}

}  // namespace kv2
