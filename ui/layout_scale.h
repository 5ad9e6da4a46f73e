// Pixels per layout unit. Page layouts are given in layout units (the units of
// the original dialog templates) so that they follow the dialog font's size.
#pragma once

#include <QPoint>

class QFont;
class QWidget;

namespace kv2 {

struct LayoutScale {
  double horizontal = 1.5;
  double vertical = 1.625;
};

// The scale in use; measured once by the Main page, read everywhere else.
LayoutScale& layoutScale();

// The scale a font gives: a quarter of its average character width across,
// an eighth of its line height down.
LayoutScale measureLayoutScale(const QFont& font);

// A point given in layout units, in pixels.
QPoint layoutPoint(int x, int y);

// Places a widget at a rectangle given in layout units.
void placeInLayoutUnits(QWidget* widget, int x, int y, int width, int height);

// Width of the left sheet of the main window, in pixels.
int leftSheetWidth(const LayoutScale& scale);

}  // namespace kv2
