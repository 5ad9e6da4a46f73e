/*
 * Turns layout units into pixels: measureLayoutScale derives a scale from a font, and layoutPoint
 * and placeInLayoutUnits read the shared object layoutScale returns at each call, so a scale
 * stored there only moves widgets placed afterwards.
 */
#include "ui/layout_scale.h"

#include <QFont>
#include <QFontMetricsF>
#include <QWidget>
#include <cmath>

namespace kv2 {

LayoutScale& layoutScale() {
  static LayoutScale scale;
  return scale;
}

LayoutScale measureLayoutScale(const QFont& font) {
  QFontMetricsF metrics(font);
  static const QString kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // The average width of the letters, rounded as dialog base units are.
  const double average = std::floor((metrics.horizontalAdvance(kLetters) / 26.0 + 1) / 2);
  const double height = std::ceil(metrics.height());
  LayoutScale scale;
  // The 52 letters divided by 26 give twice the average width, so the line above rounds it. For
  // example, a 312-pixel run gives 12, then floor(6.5) = 6 and 1.5 across, and a 13-pixel line
  // gives 1.625 down. A zero measure keeps that axis's default.
  if (average > 0) scale.horizontal = average / 4.0;
  if (height > 0) scale.vertical = height / 8.0;
  return scale;
}

QPoint layoutPoint(int x, int y) {
  const LayoutScale& scale = layoutScale();
  return {static_cast<int>(std::lround(x * scale.horizontal)),
          static_cast<int>(std::lround(y * scale.vertical))};
}

void placeInLayoutUnits(QWidget* widget, int x, int y, int width, int height) {
  const LayoutScale& scale = layoutScale();
  const QPoint at = layoutPoint(x, y);
  widget->setGeometry(at.x(), at.y(),
                      static_cast<int>(std::lround(width * scale.horizontal)),
                      static_cast<int>(std::lround(height * scale.vertical)));
}

int leftSheetWidth(const LayoutScale& scale) {
  // At 1.5 across, 345.5 × 1.5 = 518.25, which rounds to 518, and minus one gives 517.
  return static_cast<int>(std::lround(345.5 * scale.horizontal)) - 1;
}

}  // namespace kv2
