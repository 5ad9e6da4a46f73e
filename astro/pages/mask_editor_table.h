// The fourteen numeric editors of the mask editor page: value type, caption,
// setting, range (clamped), arrow step, place, and the page modes that show
// each. Editor i has the control identifiers from 2401 + 5 i on (index 1 is
// not used).
#pragma once

#include <vector>

#include "core/storage/settings.h"
#include "ui/kd_edit_def.h"

namespace kv2 {

inline constexpr int kMaskEditorFirstId = 2401;
inline constexpr int kMaskDispmagEditor = 7;  // the one whose change redraws at once

// Which page states show an editor.
enum MaskEditorShown {
  kShownAlways,
  kShownAuto,
  kShownLink,
  kShownBrush,  // edit mode, tool not the rectangle
};

struct MaskEditorRow {
  int index = 0;  // i of the control identifiers
  MaskEditorShown shown = kShownAlways;
};

// The definitions bound to the settings' variables, and per definition its
// index and visibility, in table order.
std::vector<CKDEditDef> maskEditorDefs(Settings& settings);
std::vector<MaskEditorRow> maskEditorRows();

// Whether an editor shows in page mode (0 edit, 1 auto, 2 link, 3 manual
// linking) with tool shape (2: rectangle).
bool maskEditorShown(MaskEditorShown shown, int mode, int shape);

}  // namespace kv2
