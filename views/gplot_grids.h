// The list definitions of the Plot page's four grids: clips ("KC4"), objects
// of the current clip ("KO4"), streams ("KS2") and E-classes ("KE2"). The
// display columns are the ones toggled by a double click; the columns shown
// by default come first, every other column follows hidden.
#pragma once

#include <cstdint>

#include "ui/ck_list_def.h"

namespace kv2 {

// Messages the grids post to the Plot page.
constexpr uint32_t WM_PLOT_CLIP_CHOSEN = 1325;
constexpr uint32_t WM_PLOT_CLIP_TOGGLED = 1326;
constexpr uint32_t WM_PLOT_OBJECT_CHOSEN = 1327;
constexpr uint32_t WM_PLOT_OBJECT_TOGGLED = 1328;
constexpr uint32_t WM_PLOT_ECLASS_TOGGLED = 1330;
constexpr uint32_t WM_PLOT_ECLASS_CHOSEN = 1331;
constexpr uint32_t WM_PLOT_STREAM_TOGGLED = 1332;
constexpr uint32_t WM_PLOT_STREAM_CHOSEN = 1337;

const CKListDef& plotClipListDef();
const CKListDef& plotObjectListDef();
const CKListDef& plotStreamListDef();
const CKListDef& plotEClassListDef();

}  // namespace kv2
