/*
 * Defines the profile page's clip and object grids as copies of the Main page's definitions, each
 * with its own vertical placement, row and line index columns and layout name. Each definition is
 * built once on its first call and registered during static initialisation.
 */
#include "astro/pages/profile_grid_defs.h"

#include "core/storage/table_schemas.h"
#include "ui/ck_list_rows.h"
#include "ui/main_grid_defs.h"

namespace kv2 {

const CKListDef& profileClipListDef() {
  static const CKListDef def = [] {
    CKListDef d = mainClipListDef();
    // The clip grid spans 196 to 250, and the object grid starts just below it at 252.
    d.top = 196;
    d.bottom = 250;
    d.rowIndexColumn = ClipCol::dline2;
    d.lineIndexColumn = ClipCol::itemdata2;
    d.layoutName = "KC2";
    return d;
  }();
  return def;
}

const CKListDef& profileObjectListDef() {
  static const CKListDef def = [] {
    CKListDef d = mainObjectListDef();
    d.top = 252;
    d.bottom = -4;
    d.rowIndexColumn = ObjCol::dline2;
    d.lineIndexColumn = ObjCol::itemdata2;
    d.layoutName = "KO2";
    return d;
  }();
  return def;
}

namespace {
// Registered before start-up reads the settings file, so their layouts are read.
[[maybe_unused]] const int kClipListRegistered = RegisterListLayout(profileClipListDef());
// Registration calls both definition functions during static initialisation of this unit, so their
// statics are built then.
[[maybe_unused]] const int kObjectListRegistered = RegisterListLayout(profileObjectListDef());
}  // namespace

}  // namespace kv2
