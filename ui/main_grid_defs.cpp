/*
 * Builds the six clip and object grid definitions from the table schemas, each once on its first
 * call, and registers their layouts while this file's statics are initialised. build lists the
 * named columns first, shown, in the given order, then appends every other named, typed column
 * hidden; column 0 and the skipped columns never appear. Each BuiltDef keeps its column vector
 * beside the CKListDef that points into it and lives as a function-local static, so the returned
 * reference stays valid.
 */
#include "ui/main_grid_defs.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/storage/table_schemas.h"
#include "ui/ck_list_rows.h"

namespace kv2 {

namespace {

// def is filled only after columns is complete, because it stores columns.data() and the column
// count; growing columns afterwards would leave def pointing at freed storage.
struct BuiltDef {
  std::vector<CKListColumn> columns;
  CKListDef def{};
};

// The search starts at column 1, so column 0 is never matched. With duplicate names the first one
// wins, and an unknown name gives -1.
int columnNamed(const TableSchema& schema, const char* name) {
  for (int column = 1; column < schema.columnCount; ++column)
    if (schema.columns[column].name && std::strcmp(schema.columns[column].name, name) == 0)
      return column;
  return -1;
}

CKListColumn entryFor(const TableSchema& schema, int column, int shown) {
  const int type = schema.columns[column].type;
  const char* name = schema.columns[column].name;
  // Text cells are 90 units wide and the others 46, except clip_name at 150. Float and double
  // cells show two decimals, and the rest get no format.
  int width = type == kCellText ? 90 : 46;
  if (std::strcmp(name, "clip_name") == 0) width = 150;
  const char* format = type == kCellFloat || type == kCellDouble ? "%.2f" : nullptr;
  // Only the memo is typed in the grid; everything else comes from the analysis.
  const int readOnly = std::strcmp(name, "memo") == 0 ? 0 : 1;
  return CKListColumn{column, shown, readOnly, width, format, 0, nullptr};
}

BuiltDef build(const TableSchema& schema, std::initializer_list<const char*> shownNames,
               std::initializer_list<int> skipped) {
  BuiltDef built;
  // Marks the columns already listed; marking column 0 and the skipped indices keeps both passes
  // off them. Skipped indices must be below columnCount.
  std::vector<bool> used(schema.columnCount, false);
  used[0] = true;
  for (int column : skipped) used[column] = true;
  for (const char* name : shownNames) {
    const int column = columnNamed(schema, name);
    // A name missing from the schema, or met a second time, is dropped without a trace.
    if (column < 0 || used[column]) continue;
    used[column] = true;
    built.columns.push_back(entryFor(schema, column, 1));
  }
  // The hidden tail follows schema order; untyped or unnamed columns are left out altogether.
  for (int column = 1; column < schema.columnCount; ++column)
    if (!used[column] && schema.columns[column].type != kCellNone && schema.columns[column].name &&
        schema.columns[column].name[0])
      built.columns.push_back(entryFor(schema, column, 0));
  return built;
}

}  // namespace

namespace {

BuiltDef clipGrid(int top, int bottom, const char* layoutName) {
  BuiltDef b =
      build(clipSchema, {"clip_name", "o",    "class",  "mag",      "sec",  "media", "MB",
                         "cx",        "cy",   "fps",    "frames",   "pixs", "rstar", "ddega",
                         "ddegm",     "errm", "selerr", "observer", "cam",  "lens"},
            {ClipCol::dline, ClipCol::dline2, ClipCol::dline3, ClipCol::dline4, ClipCol::itemdata,
             ClipCol::itemdata2, ClipCol::itemdata3, ClipCol::itemdata4});
  // Built after the columns, so the count and data pointer come from the finished vector. Edits
  // post WM_CLIP_EDITED and a selection posts WM_CLIP_ROW_SELECTED.
  b.def = CKListDef{top,
                    bottom,
                    4,
                    -4,
                    static_cast<int>(b.columns.size()),
                    WM_CLIP_EDITED,
                    0,
                    WM_CLIP_ROW_SELECTED,
                    0,
                    0,
                    1,
                    ClipCol::dline,
                    ClipCol::itemdata,
                    0,
                    b.columns.data(),
                    layoutName};
  return b;
}

BuiltDef objectGrid(int top, int bottom, const char* layoutName) {
  BuiltDef b =
      build(objectSchema,
            {"class", "delay", "sec", "mag",  "cdeg", "dr",   "dv",   "Vo",   "av",    "pix",
             "az1",   "ev1",   "az2", "ev2",  "ra1",  "dc1",  "ra2",  "dc2",  "lng1",  "lat1",
             "h1",    "dist1", "gd1", "azL1", "evL1", "lng2", "lat2", "h2",   "dist2", "gd2",
             "len",   "GV",    "rao", "dco",  "rat",  "dct",  "Voo",  "memo", "sN"},
            {ObjCol::dline, ObjCol::dline2, ObjCol::dline3, ObjCol::dline4, ObjCol::dline5,
             ObjCol::itemdata, ObjCol::itemdata2, ObjCol::itemdata3, ObjCol::itemdata4,
             ObjCol::itemdata5});
  // The class column's header menu opens the Change Class dialog.
  for (CKListColumn& column : b.columns)
    if (column.column == ObjCol::class_) {
      column.commandMessage = WM_CHANGE_CLASS;
      column.commandText = "Change Class";
    }
  b.def = CKListDef{top,
                    bottom,
                    4,
                    -4,
                    static_cast<int>(b.columns.size()),
                    WM_OBJECT_EDITED,
                    0,
                    WM_OBJECT_ROW_SELECTED,
                    0,
                    0,
                    1,
                    ObjCol::dline,
                    ObjCol::itemdata,
                    0,
                    b.columns.data(),
                    layoutName};
  return b;
}

}  // namespace

const CKListDef& mainClipListDef() {
  // Each page gets its own static, so the same builder yields independent column vectors that
  // differ only in top, bottom and layout name.
  static BuiltDef built = clipGrid(126, 246, "KC");
  return built.def;
}

const CKListDef& mainObjectListDef() {
  static BuiltDef built = objectGrid(250, -4, "KO");
  return built.def;
}

const CKListDef& classClipListDef() {
  static BuiltDef built = clipGrid(74, 150, "KC3");
  return built.def;
}

const CKListDef& classObjectListDef() {
  static BuiltDef built = objectGrid(152, 210, "KO3");
  return built.def;
}

const CKListDef& utyObjectListDef() {
  static BuiltDef built = objectGrid(186, 236, "KO5");
  return built.def;
}

const CKListDef& utyClipListDef() {
  static BuiltDef built = clipGrid(238, -4, "KC5");
  return built.def;
}

namespace {
// Registered before start-up reads the settings file, so their layouts are read.
[[maybe_unused]] const int kClipListRegistered = RegisterListLayout(mainClipListDef());
// Each initialiser calls its definition function, so the static behind it is built here and not on
// the page's first use.
[[maybe_unused]] const int kObjectListRegistered = RegisterListLayout(mainObjectListDef());
[[maybe_unused]] const int kClassClipsRegistered = RegisterListLayout(classClipListDef());
[[maybe_unused]] const int kClassObjectsRegistered = RegisterListLayout(classObjectListDef());
[[maybe_unused]] const int kUtyClipsRegistered = RegisterListLayout(utyClipListDef());
[[maybe_unused]] const int kUtyObjectsRegistered = RegisterListLayout(utyObjectListDef());
}  // namespace

}  // namespace kv2
