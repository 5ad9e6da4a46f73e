// The "prev" and "next" buttons of the pages: they step the object grid of the
// shown left page when it has more than one row and a neighbour exists,
// otherwise its clip grid, and post the matching load message to the page.
#pragma once

#include <cstdint>

class QWidget;

namespace kv2 {

constexpr int kPrevButtonId = 1032;
constexpr int kNextButtonId = 1031;
// Load the clip of the clip grid's selected row.
constexpr uint32_t WM_LOAD_CLIP = 1325;
// Make the object of the object grid's selected row current.
constexpr uint32_t WM_SELECT_OBJECT = 1327;

struct NavigationStep {
  enum Grid { None, Objects, Clips } grid = None;
  int row = -1;  // the row to select
};

// Where one press leads; step -1 for "prev", +1 for "next". Rows -1: none selected.
NavigationStep decideNavigation(int objectRows, int objectRow, int clipRows, int clipRow, int step);

// Adds the two buttons to a page at a position in layout units.
void addNavigationButtons(QWidget* page, int x, int y);

}  // namespace kv2
