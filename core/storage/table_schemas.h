// The static definitions of every table of the program, and named column
// indices so that code never addresses a column by a bare number.
#pragma once

#include "core/storage/cell_table.h"

namespace kv2 {

// The schemas (one per table kind, constant). The stream catalogue's table
// takes its file name from the settings ("AP.catalog") at start-up.
// leap seconds
extern const TableSchema leapSecondSchema;
// clip directories
extern const TableSchema clipDirectorySchema;
// E-classes
extern const TableSchema eClassSchema;
// stream catalogue
extern const TableSchema streamSchema;
// clips, held in memory; the saved columns are the record attributes
extern const TableSchema clipSchema;
// objects of the clips; the saved columns are the object element attributes
extern const TableSchema objectSchema;

// Columns of leapSecondSchema ("ZUZa_LSec.csv").
namespace LeapCol {
// Column 0 is "exist" in every table here; the record reader and writer in xml_record.cpp start
// their column loops at 1, so this column never goes into or comes out of an XML record.
constexpr int exist = 0;
constexpr int Y = 1;
constexpr int M = 2;
constexpr int D = 3;
constexpr int LS = 4;
constexpr int dls = 5;
// kCount is one past the last index, here 5 + 1 = 6. A new column needs its own index, a moved
// kCount, and the same position in the schema's column list, because cells are addressed by
// position.
constexpr int kCount = 6;
}  // namespace LeapCol

// Columns of clipDirectorySchema ("KV2_DIR.csv").
namespace DirCol {
constexpr int exist = 0;
constexpr int use = 1;
constexpr int dir = 2;
constexpr int profile = 3;
constexpr int dline = 4;
constexpr int itemdata = 5;
// 5 + 1 = 6 columns, counting "exist" at 0.
constexpr int kCount = 6;
}  // namespace DirCol

// Columns of eClassSchema ("KV2_EClass.csv").
namespace EClassCol {
constexpr int exist = 0;
// Record attributes are matched by strcmp against the schema's column name, so the saved name is
// "e-class". The underscore exists only in this C++ name.
constexpr int e_class = 1;  // "e-class"
constexpr int disp = 2;
constexpr int target = 3;
constexpr int dline = 4;
constexpr int itemdata = 5;
constexpr int dline2 = 6;
constexpr int itemdata2 = 7;
constexpr int dline3 = 8;
constexpr int itemdata3 = 9;
constexpr int dline4 = 10;
constexpr int itemdata4 = 11;
// 11 + 1 = 12 columns.
constexpr int kCount = 12;
}  // namespace EClassCol

// Columns of streamSchema ("J14.jx.csv").
namespace StreamCol {
constexpr int exist = 0;
constexpr int SID = 1;
// The saved name "*" cannot be a C++ identifier, so the constant takes a different name while the
// schema keeps "*".
constexpr int in_use = 2;  // "*"
constexpr int mk = 3;
constexpr int code = 4;
constexpr int index = 5;
constexpr int solp = 6;
constexpr int sol1 = 7;
constexpr int sol2 = 8;
constexpr int rap = 9;
constexpr int decp = 10;
constexpr int vg = 11;
constexpr int dra = 12;
constexpr int ddec = 13;
constexpr int dvg = 14;
constexpr int a = 15;
constexpr int q = 16;
constexpr int e = 17;
constexpr int peri = 18;
constexpr int node = 19;
constexpr int incl = 20;
constexpr int sdr = 21;
constexpr int sdv = 22;
constexpr int sdd = 23;
constexpr int sig = 24;
constexpr int ip = 25;
constexpr int ns = 26;
// The space in the saved name rules it out as an identifier. Code must use this constant, never
// the text, to reach the cell.
constexpr int data_source = 27;  // "data source"
constexpr int activity = 28;
constexpr int spectrum = 29;
constexpr int explosion = 30;
constexpr int parent = 31;
constexpr int iauno = 32;
constexpr int name = 33;
constexpr int relation = 34;
constexpr int remark = 35;
constexpr int md1 = 36;  // "M/D1"
constexpr int md2 = 37;  // "M/D2"
constexpr int mdp = 38;  // "M/Dp"
constexpr int dsol = 39;
constexpr int dR = 40;
// "%" is not allowed in an identifier, hence the _pct suffix on the saved name "dvg%".
constexpr int dvg_pct = 41;  // "dvg%"
constexpr int vgc = 42;
constexpr int sel = 43;
constexpr int disp = 44;
constexpr int cnt = 45;
constexpr int valid = 46;
constexpr int dline = 47;
constexpr int dline2 = 48;
constexpr int itemdata = 49;
constexpr int itemdata2 = 50;
// 50 + 1 = 51 columns.
constexpr int kCount = 51;
}  // namespace StreamCol

// Columns of clipSchema ("CLIP").
namespace ClipCol {
// WriteRecordElement walks the clip table's columns by index, and storeAttribute matches them by
// name. Renaming a column in the schema therefore changes the attribute name that records are
// written and read with, while these indices stay as they are.
constexpr int exist = 0;
constexpr int directory = 1;
constexpr int clip_name = 2;
constexpr int o = 3;
constexpr int media = 4;
constexpr int MB = 5;
constexpr int y = 6;
constexpr int mo = 7;
constexpr int d = 8;
constexpr int h = 9;
constexpr int m = 10;
constexpr int s = 11;
constexpr int profile = 12;
constexpr int tz = 13;
constexpr int tme = 14;
constexpr int lid = 15;
constexpr int sid = 16;
constexpr int lng = 17;
constexpr int lat = 18;
constexpr int alt = 19;
constexpr int cx = 20;
constexpr int cy = 21;
constexpr int fps = 22;
constexpr int interlaced = 23;
constexpr int bbf = 24;
constexpr int frames = 25;
constexpr int head = 26;
constexpr int tail = 27;
constexpr int drop = 28;
constexpr int dlev = 29;
constexpr int dsize = 30;
constexpr int sipos = 31;
constexpr int sisize = 32;
constexpr int trig = 33;
constexpr int observer = 34;
constexpr int cam = 35;
constexpr int lens = 36;
constexpr int cap = 37;
constexpr int fourcc = 38;
constexpr int q2 = 39;
constexpr int kv = 40;
constexpr int memo = 41;
constexpr int az = 42;
constexpr int ev = 43;
constexpr int rot = 44;
constexpr int vx = 45;
constexpr int yx = 46;
constexpr int dx = 47;
constexpr int dy = 48;
constexpr int k4 = 49;
constexpr int k3 = 50;
constexpr int k2 = 51;
constexpr int atc = 52;
constexpr int BVF = 53;
constexpr int maxLev = 54;
constexpr int maxMag = 55;
constexpr int minLev = 56;
constexpr int mimMag = 57;
constexpr int dl = 58;
constexpr int leap = 59;
constexpr int pixs = 60;
constexpr int rstar = 61;
constexpr int ddega = 62;
constexpr int ddegm = 63;
constexpr int errm = 64;
constexpr int selerr = 65;
constexpr int Lmrgn = 66;
constexpr int Rmrgn = 67;
constexpr int Dmrgn = 68;
constexpr int Umrgn = 69;
constexpr int MT = 70;
// "class" is a C++ keyword, hence the trailing underscore. The record attribute itself is "class".
constexpr int class_ = 71;  // "class"
constexpr int mag = 72;
constexpr int sec = 73;
constexpr int oline = 74;
constexpr int disp = 75;
constexpr int cdegmax = 76;
constexpr int dline = 77;
constexpr int dline2 = 78;
constexpr int dline3 = 79;
constexpr int dline4 = 80;
constexpr int itemdata = 81;
constexpr int itemdata2 = 82;
constexpr int itemdata3 = 83;
constexpr int itemdata4 = 84;
// storeAttribute's switch has no case for a column without a type, so a record value named after a
// spare column is silently dropped.
constexpr int spare1 = 85;  // spare, no name and no type
constexpr int spare2 = 86;  // spare, no name and no type
// 86 + 1 = 87 columns, the two spares included.
constexpr int kCount = 87;
}  // namespace ClipCol

// Columns of objectSchema ("OBJ").
namespace ObjCol {
// Indices into the object table, one line per object. As with the other tables, these must follow
// the schema's column order exactly.
constexpr int exist = 0;
constexpr int fs = 1;
constexpr int fe = 2;
constexpr int fN = 3;
constexpr int sN = 4;
constexpr int sec = 5;
constexpr int av = 6;
constexpr int pix = 7;
constexpr int bmax = 8;
constexpr int bN = 9;
constexpr int Lmax = 10;
constexpr int mag = 11;
constexpr int cdeg = 12;
constexpr int cdegmax = 13;
constexpr int io = 14;
constexpr int raP = 15;
constexpr int dcP = 16;
constexpr int av1 = 17;
constexpr int x1 = 18;
constexpr int y1 = 19;
constexpr int x2 = 20;
constexpr int y2 = 21;
constexpr int az1 = 22;
constexpr int ev1 = 23;
constexpr int az2 = 24;
constexpr int ev2 = 25;
constexpr int azm = 26;
constexpr int evm = 27;
constexpr int ra1 = 28;
constexpr int dc1 = 29;
constexpr int ra2 = 30;
constexpr int dc2 = 31;
constexpr int ram = 32;
constexpr int dcm = 33;
// Renamed only because "class" is a keyword. The saved attribute name stays "class".
constexpr int class_ = 34;  // "class"
constexpr int m = 35;
constexpr int dr = 36;
constexpr int dv = 37;
constexpr int Vo = 38;
constexpr int lng1 = 39;
constexpr int lat1 = 40;
constexpr int h1 = 41;
constexpr int dist1 = 42;
constexpr int gd1 = 43;
constexpr int azL1 = 44;
constexpr int evL1 = 45;
constexpr int lng2 = 46;
constexpr int lat2 = 47;
constexpr int h2 = 48;
constexpr int dist2 = 49;
constexpr int gd2 = 50;
constexpr int len = 51;
constexpr int GV = 52;
constexpr int rao = 53;
constexpr int dco = 54;
constexpr int Voo = 55;
constexpr int rat = 56;
constexpr int dct = 57;
constexpr int memo = 58;
constexpr int delay = 59;
constexpr int avs = 60;
constexpr int ave = 61;
constexpr int ras = 62;
constexpr int dcs = 63;
constexpr int rae = 64;
constexpr int dce = 65;
constexpr int Tse = 66;
constexpr int cline = 67;
constexpr int olinenext = 68;
constexpr int disp = 69;
constexpr int sel = 70;
constexpr int dline = 71;
constexpr int dline2 = 72;
constexpr int dline3 = 73;
constexpr int dline4 = 74;
constexpr int dline5 = 75;
constexpr int itemdata = 76;
constexpr int itemdata2 = 77;
constexpr int itemdata3 = 78;
constexpr int itemdata4 = 79;
constexpr int itemdata5 = 80;
// 80 + 1 = 81 columns.
constexpr int kCount = 81;
}  // namespace ObjCol

}  // namespace kv2
