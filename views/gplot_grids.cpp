/*
 * Builds the column lists and list definitions of the Plot page's four grids from the table
 * schemas, each only once. All four layouts are registered during static initialisation. build
 * decides the column order and which columns are shown, and definition packs the columns into a
 * CKListDef with the grid's placement, its messages and its line and item-data columns. Each
 * CKListDef keeps a pointer into its BuiltDef's columns, so every BuiltDef lives in a
 * function-local static.
 */
#include "views/gplot_grids.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/storage/table_schemas.h"
#include "ui/ck_list_rows.h"

namespace kv2 {

namespace {

// def.columns points into columns, so columns must not be resized or copied elsewhere once def is
// made.
struct BuiltDef {
  std::vector<CKListColumn> columns;
  CKListDef def{};
};

// Columns named in `shown` first (the editable one toggles), then every
// other named column of the table hidden; the bookkeeping columns are left out.
BuiltDef build(const TableSchema& schema, std::initializer_list<const char*> shown,
               const char* editable, std::initializer_list<int> skipped) {
  // Column 0 and the skipped columns are marked used up front, so neither loop lists them.
  BuiltDef b;
  std::vector<bool> used(schema.columnCount, false);
  used[0] = true;
  for (int c : skipped) used[c] = true;
  auto entry = [&](int c, int on) {
    const ColumnDef& col = schema.columns[c];
    const bool edit = std::strcmp(col.name, editable) == 0;
    // Text columns are 80 wide, the editable column 34 and every other column 46; float and double
    // columns are formatted with two decimals.
    const int width = col.type == kCellText ? 80 : (edit ? 34 : 46);
    const char* format = col.type == kCellFloat || col.type == kCellDouble ? "%.2f" : nullptr;
    b.columns.push_back(CKListColumn{c, on, edit ? 0 : 1, width, format, 0, nullptr});
  };
  // Columns follow the order of shown, not the schema's. A name the schema lacks adds nothing, and
  // every unused column bearing a given name is added.
  for (const char* name : shown)
    for (int c = 1; c < schema.columnCount; ++c)
      if (!used[c] && schema.columns[c].name && std::strcmp(schema.columns[c].name, name) == 0) {
        used[c] = true;
        entry(c, 1);
      }
  // The remaining columns are added hidden, leaving out those of type kCellNone and those with no
  // name or an empty one.
  for (int c = 1; c < schema.columnCount; ++c)
    if (!used[c] && schema.columns[c].type != kCellNone && schema.columns[c].name &&
        schema.columns[c].name[0])
      entry(c, 0);
  return b;
}

CKListDef definition(const BuiltDef& b, int top, int bottom, int left, int right,
                     uint32_t editMessage, uint32_t selectMessage, int noArrow, int dline,
                     int itemdata, const char* name) {
  return CKListDef{top,         bottom, left,          right,   static_cast<int>(b.columns.size()),
                   editMessage, 0,      selectMessage, 0,       0,
                   1,           dline,  itemdata,      noArrow, b.columns.data(),
                   name};
}

}  // namespace

// Layout (layout units): the clip grid on the left under the controls, the
// objects below it; streams and E-classes on the right.
const CKListDef& plotClipListDef() {
  // Built on the first call, which the registration below can make during static initialisation.
  // Returning d either moves its vector, which keeps the same buffer, or elides the copy, so
  // d.def's column pointer stays valid in b.
  static BuiltDef b = [] {
    BuiltDef d =
        build(clipSchema, {"clip_name", "disp", "class", "mag", "o", "lid", "sid"}, "disp",
              {ClipCol::dline, ClipCol::dline2, ClipCol::dline3, ClipCol::dline4, ClipCol::itemdata,
               ClipCol::itemdata2, ClipCol::itemdata3, ClipCol::itemdata4});
    // The grid's line and item-data columns are among those left out of its displayed columns.
    d.def = definition(d, 62, 190, 4, 170, WM_PLOT_CLIP_TOGGLED, WM_PLOT_CLIP_CHOSEN, 0,
                       ClipCol::dline4, ClipCol::itemdata4, "KC4");
    return d;
  }();
  return b.def;
}

const CKListDef& plotObjectListDef() {
  static BuiltDef b = [] {
    BuiltDef d = build(objectSchema,
                       {"class", "sel", "mag", "sec", "lng1", "lat1", "h1", "lng2", "lat2", "h2",
                        "ra1", "dc1", "ra2", "dc2", "rao", "dco", "rat", "dct"},
                       "sel",
                       {ObjCol::dline, ObjCol::dline2, ObjCol::dline3, ObjCol::dline4,
                        ObjCol::dline5, ObjCol::itemdata, ObjCol::itemdata2, ObjCol::itemdata3,
                        ObjCol::itemdata4, ObjCol::itemdata5});
    d.def = definition(d, 194, -4, 4, 170, WM_PLOT_OBJECT_TOGGLED, WM_PLOT_OBJECT_CHOSEN, 0,
                       ObjCol::dline4, ObjCol::itemdata4, "KO4");
    return d;
  }();
  return b.def;
}

const CKListDef& plotStreamListDef() {
  static BuiltDef b = [] {
    BuiltDef d = build(
        streamSchema,
        {"code", "disp", "cnt", "M/D1", "M/D2", "M/Dp", "solp", "rap", "decp", "vg", "sdr", "name"},
        "disp", {StreamCol::dline, StreamCol::dline2, StreamCol::itemdata, StreamCol::itemdata2});
    d.def = definition(d, 62, -64, 174, -4, WM_PLOT_STREAM_TOGGLED, WM_PLOT_STREAM_CHOSEN, 1,
                       StreamCol::dline2, StreamCol::itemdata2, "KS2");
    return d;
  }();
  return b.def;
}

const CKListDef& plotEClassListDef() {
  static BuiltDef b = [] {
    BuiltDef d =
        build(eClassSchema, {"e-class", "disp"}, "disp",
              {EClassCol::dline, EClassCol::itemdata, EClassCol::dline2, EClassCol::itemdata2,
               EClassCol::dline3, EClassCol::itemdata3, EClassCol::dline4, EClassCol::itemdata4});
    d.def = definition(d, -60, -4, 174, -4, WM_PLOT_ECLASS_TOGGLED, WM_PLOT_ECLASS_CHOSEN, 1,
                       EClassCol::dline2, EClassCol::itemdata2, "KE2");
    return d;
  }();
  return b.def;
}

namespace {
// Registered before start-up reads the settings file, so their layouts are read.
[[maybe_unused]] const int kPlotGridsRegistered =
    RegisterListLayout(plotClipListDef()) + RegisterListLayout(plotObjectListDef()) +
    RegisterListLayout(plotStreamListDef()) + RegisterListLayout(plotEClassListDef());
}  // namespace

}  // namespace kv2
