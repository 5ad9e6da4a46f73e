// The list definitions of the Main page's clip grid ("KC") and object grid
// ("KO"): the columns shown by default come first, every other column of the
// table follows hidden, ready for the Row Select dialog.
#pragma once

#include "ui/ck_list_def.h"

namespace kv2 {

// Selection messages of the two grids.
constexpr uint32_t WM_CLIP_ROW_SELECTED = 1325;
constexpr uint32_t WM_OBJECT_ROW_SELECTED = 1327;

const CKListDef& mainClipListDef();
const CKListDef& mainObjectListDef();

}  // namespace kv2
