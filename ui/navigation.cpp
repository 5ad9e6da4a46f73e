/*
 * Picks the grid and row that one prev/next press leads to, and wires the buttons, which only ask
 * the main window to navigate when one exists.
 */
#include "ui/navigation.h"

#include <QPushButton>

#include "ui/control_id.h"
#include "ui/k_dlg.h"
#include "ui/layout_scale.h"
#include "ui/ui_windows.h"

namespace kv2 {

NavigationStep decideNavigation(int objectRows, int objectRow, int clipRows, int clipRow,
                                int step) {
  NavigationStep result;
  // For example, 3 objects with row 2 selected and a step of +1 give 3, which is outside, so the
  // clip grid steps instead.
  if (objectRows > 1 && objectRow >= 0) {
    const int next = objectRow + step;
    if (next >= 0 && next < objectRows) {
      result.grid = NavigationStep::Objects;
      result.row = next;
      return result;
    }
  }
  // With no clips the result stays grid None, row -1.
  if (clipRows <= 0) return result;
  result.grid = NavigationStep::Clips;
  // The ends hold: prev at the first clip and next at the last stay there.
  int next = clipRow < 0 ? 0 : clipRow + step;
  if (next < 0) next = 0;
  if (next >= clipRows) next = clipRows - 1;
  result.row = next;
  return result;
}

void addNavigationButtons(QWidget* page, int x, int y) {
  auto* prev = new QPushButton("prev", page);
  setControlId(prev, kPrevButtonId);
  placeInLayoutUnits(prev, x, y, 24, 12);
  auto* next = new QPushButton("next", page);
  setControlId(next, kNextButtonId);
  placeInLayoutUnits(next, x + 26, y, 24, 12);
  QObject::connect(prev, &QPushButton::clicked, page, [] {
    if (uiWindows().mainWindow) uiWindows().mainWindow->navigate(-1);
  });
  QObject::connect(next, &QPushButton::clicked, page, [] {
    if (uiWindows().mainWindow) uiWindows().mainWindow->navigate(1);
  });
}

}  // namespace kv2
