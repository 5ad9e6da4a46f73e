// The clip grid ("KC2") and object grid ("KO2") of the profile page: the
// Main page's columns, with the page's own row bookkeeping and layout.
#pragma once

#include "ui/ck_list_def.h"

namespace kv2 {

const CKListDef& profileClipListDef();
const CKListDef& profileObjectListDef();

}  // namespace kv2
