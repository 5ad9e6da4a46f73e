/*
 * Holds the mask editor's table of numeric editors and turns it into edit definitions and
 * visibility rows. kRows gives each editor's index, value type, caption, step, range, visibility
 * rule and place. variableOf binds an index to the Settings member it edits. maskEditorDefs and
 * maskEditorRows walk kRows in the same order, so the i-th definition and the i-th row describe
 * the same editor, and maskEditorShown decides visibility from the page mode and the tool shape.
 */
#include "astro/pages/mask_editor_table.h"

namespace kv2 {

namespace {

// One editor: the index feeds both variableOf and the control identifiers, and x, y are layout
// units.
struct Row {
  int index;
  int kind;
  const char* caption;
  double step;
  int32_t min, max;
  MaskEditorShown shown;
  int x, y;
};

// Places in layout units: the auto and link rows share the lines of the
// edit tools, which the visibility rules keep apart.
constexpr Row kRows[] = {
    {0, kKdFloat, "glev", 1, -512, 0, kShownAuto, 68, 30},
    {2, kKdFloat, "slev", 0.1, 0, 512, kShownAuto, 112, 30},
    {3, kKdInt, "smax", 1, 0, 512, kShownAuto, 156, 30},
    {4, kKdInt, "size1", 1, 1, 99, kShownBrush, 90, 44},
    {5, kKdInt, "size2", 1, 1, 99, kShownBrush, 134, 44},
    {6, kKdInt, "size3", 1, 1, 99, kShownBrush, 178, 44},
    {7, kKdFloat, nullptr, 0.1, -5, 11, kShownAlways, 182, 2},
    {8, kKdInt, "g-pix", 1, 1, 99, kShownAuto, 2, 44},
    {9, kKdInt, "s-pix", 1, 1, 99, kShownAuto, 46, 44},
    {10, kKdInt, "lim", 1, 1, 99, kShownLink, 2, 44},
    {11, kKdInt, "L-", 1, 0, 99, kShownLink, 46, 44},
    {12, kKdInt, "R-", 1, 0, 99, kShownLink, 90, 44},
    {13, kKdInt, "U-", 1, 0, 99, kShownLink, 134, 44},
    {14, kKdInt, "D-", 1, 0, 99, kShownLink, 178, 44},
};

// Must cover every index in kRows; index 1 and any other value return nullptr.
void* variableOf(Settings& s, int index) {
  switch (index) {
    case 0:
      return &s.m_alev;
    case 2:
      return &s.m_slev;
    case 3:
      return &s.m_smax;
    case 4:
      return &s.m_size0;
    case 5:
      return &s.m_size1;
    case 6:
      return &s.m_size2;
    case 7:
      return &s.dispmag;
    case 8:
      return &s.m_asize;
    case 9:
      return &s.m_ssize;
    case 10:
      return &s.m_dlim;
    case 11:
      return &s.m_lx1;
    case 12:
      return &s.m_lx2;
    case 13:
      return &s.m_ly2;
    case 14:
      return &s.m_ly1;
    default:
      return nullptr;
  }
}

}  // namespace

std::vector<CKDEditDef> maskEditorDefs(Settings& settings) {
  std::vector<CKDEditDef> defs;
  for (const Row& r : kRows) {
    CKDEditDef d{};
    d.kind = r.kind;
    d.var = variableOf(settings, r.index);
    d.step = r.step;
    d.min = r.min;
    d.max = r.max;
    d.limitMode = kKdClamp;
    d.carry = -1;
    d.caption = r.caption;
    // Captioned editors get a 16-unit label; the uncaptioned dispmag editor gets none.
    d.labelWidth = r.caption ? 16 : 0;
    d.onFlag = nullptr;
    d.x = r.x;
    d.y = r.y;
    d.editWidth = 16;
    // Each editor gets a block of five identifiers: index 7 starts at 2401 + 35 = 2436.
    d.firstId = kMaskEditorFirstId + 5 * r.index;
    defs.push_back(d);
  }
  return defs;
}

std::vector<MaskEditorRow> maskEditorRows() {
  std::vector<MaskEditorRow> rows;
  for (const Row& r : kRows) rows.push_back({r.index, r.shown});
  return rows;
}

bool maskEditorShown(MaskEditorShown shown, int mode, int shape) {
  switch (shown) {
    case kShownAlways:
      return true;
    case kShownAuto:
      return mode == 1;
    case kShownLink:
      return mode == 2;
    case kShownBrush:
      // In manual linking (mode 3), only kShownAlways editors show.
      return mode == 0 && shape != 2;
  }
  // Reached only for a value outside the enum.
  return false;
}

}  // namespace kv2
