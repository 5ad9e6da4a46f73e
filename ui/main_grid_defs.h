// The list definitions of the clip grids ("KC", "KC3", "KC5") and object grids
// ("KO", "KO3", "KO5") of the pages: the columns shown by default come first, every other column of
// the table follows hidden, ready for the Row Select dialog.
#pragma once

#include "ui/ck_list_def.h"

namespace kv2 {

// Selection messages of the two grids.
constexpr uint32_t WM_CLIP_ROW_SELECTED = 1325;
constexpr uint32_t WM_OBJECT_ROW_SELECTED = 1327;
// Posted after a cell of the clip / object grid was edited (the memo, or the
// fields of the Edit record dialog): the clip's analysis record is written.
constexpr uint32_t WM_CLIP_EDITED = 1326;
constexpr uint32_t WM_OBJECT_EDITED = 1328;
// The class column's command: the Change Class dialog for the current object.
constexpr uint32_t WM_CHANGE_CLASS = 1329;

const CKListDef& mainClipListDef();
const CKListDef& mainObjectListDef();
// The same grids on the Class page ("KC3", "KO3") and the Uty page ("KC5", "KO5").
const CKListDef& classClipListDef();
const CKListDef& classObjectListDef();
const CKListDef& utyClipListDef();
const CKListDef& utyObjectListDef();

}  // namespace kv2
