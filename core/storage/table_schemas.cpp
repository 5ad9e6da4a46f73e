/*
 * Defines the column layouts of six tables as constant ColumnDef arrays, each entry giving a cell
 * kind, a 0-or-1 value and a column name. Each array is wrapped in an exported TableSchema
 * together with a name string and two numbers. An entry's position in its array is its column
 * index, which the matching enum (LeapCol, DirCol, EClassCol, StreamCol, ClipCol, ObjCol) names.
 * Static_asserts tie each array's length to that enum's kCount. The arrays sit in an unnamed
 * namespace, so the six schema objects are the only names that leave this file.
 */
#include "core/storage/table_schemas.h"

#include <iterator>

namespace kv2 {

namespace {

// Every array here starts with an unsigned "exist" column whose middle value is 0. The trailing
// numbers are comments only: moving an entry silently changes which column each enum constant
// reaches.
constexpr ColumnDef kLeapSecondSchemaColumns[] = {
    {kCellUnsigned, 0, "exist"},  // 0
    {kCellInt, 1, "Y"},           // 1
    {kCellInt, 1, "M"},           // 2
    {kCellInt, 1, "D"},           // 3
    {kCellInt, 1, "LS"},          // 4
    {kCellFloat, 1, "dls"},       // 5
};
// Checks the count only, so adding a column also needs LeapCol::kCount raised, while swapping two
// entries still passes.
static_assert(std::size(kLeapSecondSchemaColumns) == LeapCol::kCount);

// "use" is this table's only kCellFlag column; the last two columns, "dline" and "itemdata", carry
// 0 like "exist".
constexpr ColumnDef kClipDirectorySchemaColumns[] = {
    {kCellUnsigned, 0, "exist"},  // 0
    {kCellFlag, 1, "use"},        // 1
    {kCellText, 1, "dir"},        // 2
    {kCellText, 1, "profile"},    // 3
    {kCellInt, 0, "dline"},       // 4
    {kCellInt, 0, "itemdata"},    // 5
};
// std::size from <iterator> gives the element count at compile time, so a count mismatch stops the
// build.
static_assert(std::size(kClipDirectorySchemaColumns) == DirCol::kCount);

// The four dline/itemdata pairs are interleaved here (dline, itemdata, dline2, itemdata2, ...).
// The stream, clip and object tables instead list all dline columns before the itemdata ones, so
// these columns must be reached through each table's own enum.
constexpr ColumnDef kEClassSchemaColumns[] = {
    {kCellUnsigned, 0, "exist"},  // 0
    {kCellText, 1, "e-class"},    // 1
    {kCellFlag, 0, "disp"},       // 2
    {kCellFlag, 1, "target"},     // 3
    {kCellInt, 0, "dline"},       // 4
    {kCellInt, 0, "itemdata"},    // 5
    {kCellInt, 0, "dline2"},      // 6
    {kCellInt, 0, "itemdata2"},   // 7
    {kCellInt, 0, "dline3"},      // 8
    {kCellInt, 0, "itemdata3"},   // 9
    {kCellInt, 0, "dline4"},      // 10
    {kCellInt, 0, "itemdata4"},   // 11
};
static_assert(std::size(kEClassSchemaColumns) == EClassCol::kCount);

// Columns 3 to 35 carry 1; "SID" and the "*" flag at 1 and 2, and every column from 36 on, carry
// 0. Columns 36 to 38 are the only kCellShortText cells in all six arrays. Names are stored
// exactly as written, spaces and symbols included ("data source", "M/D1", "dvg%", "*").
constexpr ColumnDef kStreamSchemaColumns[] = {
    {kCellUnsigned, 0, "exist"},    // 0
    {kCellUnsigned, 0, "SID"},      // 1
    {kCellFlag, 0, "*"},            // 2
    {kCellText, 1, "mk"},           // 3
    {kCellText, 1, "code"},         // 4
    {kCellText, 1, "index"},        // 5
    {kCellFloat, 1, "solp"},        // 6
    {kCellFloat, 1, "sol1"},        // 7
    {kCellFloat, 1, "sol2"},        // 8
    {kCellFloat, 1, "rap"},         // 9
    {kCellFloat, 1, "decp"},        // 10
    {kCellFloat, 1, "vg"},          // 11
    {kCellFloat, 1, "dra"},         // 12
    {kCellFloat, 1, "ddec"},        // 13
    {kCellFloat, 1, "dvg"},         // 14
    {kCellFloat, 1, "a"},           // 15
    {kCellFloat, 1, "q"},           // 16
    {kCellFloat, 1, "e"},           // 17
    {kCellFloat, 1, "peri"},        // 18
    {kCellFloat, 1, "node"},        // 19
    {kCellFloat, 1, "incl"},        // 20
    {kCellFloat, 1, "sdr"},         // 21
    {kCellFloat, 1, "sdv"},         // 22
    {kCellFloat, 1, "sdd"},         // 23
    {kCellFloat, 1, "sig"},         // 24
    {kCellFloat, 1, "ip"},          // 25
    {kCellInt, 1, "ns"},            // 26
    {kCellText, 1, "data source"},  // 27
    {kCellText, 1, "activity"},     // 28
    {kCellText, 1, "spectrum"},     // 29
    {kCellText, 1, "explosion"},    // 30
    {kCellText, 1, "parent"},       // 31
    {kCellFloat, 1, "iauno"},       // 32
    {kCellText, 1, "name"},         // 33
    {kCellText, 1, "relation"},     // 34
    {kCellText, 1, "remark"},       // 35
    {kCellShortText, 0, "M/D1"},    // 36
    {kCellShortText, 0, "M/D2"},    // 37
    {kCellShortText, 0, "M/Dp"},    // 38
    {kCellFloat, 0, "dsol"},        // 39
    {kCellFloat, 0, "dR"},          // 40
    {kCellFloat, 0, "dvg%"},        // 41
    {kCellFloat, 0, "vgc"},         // 42
    {kCellFlag, 0, "sel"},          // 43
    {kCellFlag, 0, "disp"},         // 44
    {kCellInt, 0, "cnt"},           // 45
    {kCellInt, 0, "valid"},         // 46
    {kCellInt, 0, "dline"},         // 47
    {kCellInt, 0, "dline2"},        // 48
    {kCellInt, 0, "itemdata"},      // 49
    {kCellInt, 0, "itemdata2"},     // 50
};
static_assert(std::size(kStreamSchemaColumns) == StreamCol::kCount);

// The 1 and 0 values are mixed among the leading columns: "directory", "media", "MB" and "profile"
// carry 0, while from "MT" at 70 onward every column carries 0.
constexpr ColumnDef kClipSchemaColumns[] = {
    {kCellUnsigned, 0, "exist"},  // 0
    {kCellText, 0, "directory"},  // 1
    {kCellText, 1, "clip_name"},  // 2
    {kCellInt, 1, "o"},           // 3
    {kCellText, 0, "media"},      // 4
    {kCellFloat, 0, "MB"},        // 5
    {kCellInt, 1, "y"},           // 6
    {kCellInt, 1, "mo"},          // 7
    {kCellInt, 1, "d"},           // 8
    {kCellInt, 1, "h"},           // 9
    {kCellInt, 1, "m"},           // 10
    {kCellFloat, 1, "s"},         // 11
    {kCellText, 0, "profile"},    // 12
    {kCellInt, 1, "tz"},          // 13
    {kCellFloat, 1, "tme"},       // 14
    {kCellText, 1, "lid"},        // 15
    {kCellText, 1, "sid"},        // 16
    {kCellFloat, 1, "lng"},       // 17
    {kCellFloat, 1, "lat"},       // 18
    {kCellFloat, 1, "alt"},       // 19
    {kCellInt, 1, "cx"},          // 20
    {kCellInt, 1, "cy"},          // 21
    {kCellFloat, 1, "fps"},       // 22
    {kCellInt, 1, "interlaced"},  // 23
    {kCellInt, 1, "bbf"},         // 24
    {kCellInt, 1, "frames"},      // 25
    {kCellInt, 1, "head"},        // 26
    {kCellInt, 1, "tail"},        // 27
    {kCellInt, 1, "drop"},        // 28
    {kCellInt, 1, "dlev"},        // 29
    {kCellInt, 1, "dsize"},       // 30
    {kCellInt, 1, "sipos"},       // 31
    {kCellInt, 1, "sisize"},      // 32
    {kCellInt, 1, "trig"},        // 33
    {kCellText, 1, "observer"},   // 34
    {kCellText, 1, "cam"},        // 35
    {kCellText, 1, "lens"},       // 36
    {kCellText, 1, "cap"},        // 37
    {kCellText, 1, "fourcc"},     // 38
    {kCellText, 1, "q2"},         // 39
    {kCellText, 1, "kv"},         // 40
    {kCellText, 1, "memo"},       // 41
    {kCellFloat, 1, "az"},        // 42
    {kCellFloat, 1, "ev"},        // 43
    {kCellFloat, 1, "rot"},       // 44
    {kCellFloat, 1, "vx"},        // 45
    {kCellFloat, 1, "yx"},        // 46
    {kCellFloat, 1, "dx"},        // 47
    {kCellFloat, 1, "dy"},        // 48
    {kCellFloat, 1, "k4"},        // 49
    {kCellFloat, 1, "k3"},        // 50
    {kCellFloat, 1, "k2"},        // 51
    {kCellFloat, 1, "atc"},       // 52
    {kCellFloat, 1, "BVF"},       // 53
    {kCellInt, 1, "maxLev"},      // 54
    {kCellFloat, 1, "maxMag"},    // 55
    {kCellInt, 1, "minLev"},      // 56
    {kCellFloat, 1, "mimMag"},    // 57
    {kCellInt, 1, "dl"},          // 58
    {kCellInt, 1, "leap"},        // 59
    {kCellInt, 1, "pixs"},        // 60
    {kCellInt, 1, "rstar"},       // 61
    {kCellFloat, 1, "ddega"},     // 62
    {kCellFloat, 1, "ddegm"},     // 63
    {kCellFloat, 1, "errm"},      // 64
    {kCellInt, 1, "selerr"},      // 65
    {kCellInt, 1, "Lmrgn"},       // 66
    {kCellInt, 1, "Rmrgn"},       // 67
    {kCellInt, 1, "Dmrgn"},       // 68
    {kCellInt, 1, "Umrgn"},       // 69
    {kCellInt, 0, "MT"},          // 70
    {kCellText, 0, "class"},      // 71
    {kCellFloat, 0, "mag"},       // 72
    {kCellFloat, 0, "sec"},       // 73
    {kCellInt, 0, "oline"},       // 74
    {kCellFlag, 0, "disp"},       // 75
    {kCellFloat, 0, "cdegmax"},   // 76
    {kCellInt, 0, "dline"},       // 77
    {kCellInt, 0, "dline2"},      // 78
    {kCellInt, 0, "dline3"},      // 79
    {kCellInt, 0, "dline4"},      // 80
    {kCellInt, 0, "itemdata"},    // 81
    {kCellInt, 0, "itemdata2"},   // 82
    {kCellInt, 0, "itemdata3"},   // 83
    {kCellInt, 0, "itemdata4"},   // 84
    {kCellNone, 0, ""},           // 85
    {kCellNone, 0, ""},           // 86
};
// The last two entries, 85 and 86, are kCellNone with empty names; they still count toward
// ClipCol::kCount, so this check holds only while both are present.
static_assert(std::size(kClipSchemaColumns) == ClipCol::kCount);

// Columns 1 to 59 all carry 1 and 60 to 80 all carry 0. "class", "mag", "sec", "cdegmax" and
// "memo" also exist in the clip table but at other indices, so neither table can be read with the
// other's enum. "disp" at 69 is kCellInt here, while the other tables declare "disp" as kCellFlag.
constexpr ColumnDef kObjectSchemaColumns[] = {
    {kCellUnsigned, 0, "exist"},  // 0
    {kCellInt, 1, "fs"},          // 1
    {kCellInt, 1, "fe"},          // 2
    {kCellInt, 1, "fN"},          // 3
    {kCellInt, 1, "sN"},          // 4
    {kCellFloat, 1, "sec"},       // 5
    {kCellFloat, 1, "av"},        // 6
    {kCellInt, 1, "pix"},         // 7
    {kCellInt, 1, "bmax"},        // 8
    {kCellInt, 1, "bN"},          // 9
    {kCellFloat, 1, "Lmax"},      // 10
    {kCellFloat, 1, "mag"},       // 11
    {kCellFloat, 1, "cdeg"},      // 12
    {kCellFloat, 1, "cdegmax"},   // 13
    {kCellInt, 1, "io"},          // 14
    {kCellFloat, 1, "raP"},       // 15
    {kCellFloat, 1, "dcP"},       // 16
    {kCellFloat, 1, "av1"},       // 17
    {kCellFloat, 1, "x1"},        // 18
    {kCellFloat, 1, "y1"},        // 19
    {kCellFloat, 1, "x2"},        // 20
    {kCellFloat, 1, "y2"},        // 21
    {kCellFloat, 1, "az1"},       // 22
    {kCellFloat, 1, "ev1"},       // 23
    {kCellFloat, 1, "az2"},       // 24
    {kCellFloat, 1, "ev2"},       // 25
    {kCellFloat, 1, "azm"},       // 26
    {kCellFloat, 1, "evm"},       // 27
    {kCellFloat, 1, "ra1"},       // 28
    {kCellFloat, 1, "dc1"},       // 29
    {kCellFloat, 1, "ra2"},       // 30
    {kCellFloat, 1, "dc2"},       // 31
    {kCellFloat, 1, "ram"},       // 32
    {kCellFloat, 1, "dcm"},       // 33
    {kCellText, 1, "class"},      // 34
    {kCellFlag, 1, "m"},          // 35
    {kCellFloat, 1, "dr"},        // 36
    {kCellFloat, 1, "dv"},        // 37
    {kCellFloat, 1, "Vo"},        // 38
    {kCellFloat, 1, "lng1"},      // 39
    {kCellFloat, 1, "lat1"},      // 40
    {kCellFloat, 1, "h1"},        // 41
    {kCellFloat, 1, "dist1"},     // 42
    {kCellFloat, 1, "gd1"},       // 43
    {kCellFloat, 1, "azL1"},      // 44
    {kCellFloat, 1, "evL1"},      // 45
    {kCellFloat, 1, "lng2"},      // 46
    {kCellFloat, 1, "lat2"},      // 47
    {kCellFloat, 1, "h2"},        // 48
    {kCellFloat, 1, "dist2"},     // 49
    {kCellFloat, 1, "gd2"},       // 50
    {kCellFloat, 1, "len"},       // 51
    {kCellFloat, 1, "GV"},        // 52
    {kCellFloat, 1, "rao"},       // 53
    {kCellFloat, 1, "dco"},       // 54
    {kCellFloat, 1, "Voo"},       // 55
    {kCellFloat, 1, "rat"},       // 56
    {kCellFloat, 1, "dct"},       // 57
    {kCellText, 1, "memo"},       // 58
    {kCellFloat, 1, "delay"},     // 59
    {kCellFloat, 0, "avs"},       // 60
    {kCellFloat, 0, "ave"},       // 61
    {kCellFloat, 0, "ras"},       // 62
    {kCellFloat, 0, "dcs"},       // 63
    {kCellFloat, 0, "rae"},       // 64
    {kCellFloat, 0, "dce"},       // 65
    {kCellFloat, 0, "Tse"},       // 66
    {kCellInt, 0, "cline"},       // 67
    {kCellInt, 0, "olinenext"},   // 68
    {kCellInt, 0, "disp"},        // 69
    {kCellFlag, 0, "sel"},        // 70
    {kCellInt, 0, "dline"},       // 71
    {kCellInt, 0, "dline2"},      // 72
    {kCellInt, 0, "dline3"},      // 73
    {kCellInt, 0, "dline4"},      // 74
    {kCellInt, 0, "dline5"},      // 75
    {kCellInt, 0, "itemdata"},    // 76
    {kCellInt, 0, "itemdata2"},   // 77
    {kCellInt, 0, "itemdata3"},   // 78
    {kCellInt, 0, "itemdata4"},   // 79
    {kCellInt, 0, "itemdata5"},   // 80
};
static_assert(std::size(kObjectSchemaColumns) == ObjCol::kCount);

}  // namespace

// Each schema takes a name, two integers, the column count from the enum (the value the
// static_asserts compare) and the array. The array decays to a pointer to its first element, which
// stays valid for the whole run because the array has static storage.
const TableSchema leapSecondSchema = {"ZUZa_LSec.csv", 101, 100, LeapCol::kCount,
                                kLeapSecondSchemaColumns};
const TableSchema clipDirectorySchema = {"KV2_DIR.csv", 101, 100, DirCol::kCount,
                                   kClipDirectorySchemaColumns};
const TableSchema eClassSchema = {"KV2_EClass.csv", 101, 100, EClassCol::kCount, kEClassSchemaColumns};
// The stream schema's second and third values, 401 and 1000, differ from the 101 and 100 shared by
// the three schemas above.
const TableSchema streamSchema = {"J14.jx.csv", 401, 1000, StreamCol::kCount, kStreamSchemaColumns};
// Unlike the four .csv-named schemas above, the clip and object schemas use the plain names "CLIP"
// and "OBJ" and have 0 as their second value.
const TableSchema clipSchema = {"CLIP", 0, 1000, ClipCol::kCount, kClipSchemaColumns};
const TableSchema objectSchema = {"OBJ", 0, 1000, ObjCol::kCount, kObjectSchemaColumns};

}  // namespace kv2
