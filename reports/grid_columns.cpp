/*
 * Holds the column lists of the utility page's clip grid and object grid and works out which
 * columns are shown. Each entry names a table column, its default visibility and a width. Array
 * order is display order, and a stored layout is matched to these entries by position, so
 * inserting or reordering entries changes which stored setting applies to which column.
 */
#include "reports/grid_columns.h"

#include <string>

#include "core/storage/settings.h"
#include "core/storage/table_schemas.h"

namespace kv2 {

namespace {

// In the clip grid, the name, count, media and measurement columns are shown by default. The
// capture time, station, pointing, flag, memo and directory columns stay hidden until a stored
// layout turns them on.
constexpr GridColumn kClipColumns[] = {
    {ClipCol::clip_name, 1, 120}, {ClipCol::o, 1, 30},          {ClipCol::class_, 1, 60},
    {ClipCol::mag, 1, 40},        {ClipCol::sec, 1, 40},        {ClipCol::media, 1, 60},
    {ClipCol::MB, 1, 40},         {ClipCol::cx, 1, 40},         {ClipCol::cy, 1, 40},
    {ClipCol::fps, 1, 40},        {ClipCol::frames, 1, 40},     {ClipCol::pixs, 1, 40},
    {ClipCol::rstar, 1, 40},      {ClipCol::ddega, 1, 50},      {ClipCol::ddegm, 1, 50},
    {ClipCol::errm, 1, 40},       {ClipCol::selerr, 1, 40},     {ClipCol::observer, 1, 60},
    {ClipCol::cam, 1, 60},        {ClipCol::lens, 1, 60},       {ClipCol::y, 0, 40},
    {ClipCol::mo, 0, 30},         {ClipCol::d, 0, 30},          {ClipCol::h, 0, 30},
    {ClipCol::m, 0, 30},          {ClipCol::s, 0, 40},          {ClipCol::tz, 0, 50},
    {ClipCol::lid, 0, 50},        {ClipCol::sid, 0, 50},        {ClipCol::lng, 0, 50},
    {ClipCol::lat, 0, 50},        {ClipCol::alt, 0, 50},        {ClipCol::az, 0, 50},
    {ClipCol::ev, 0, 50},         {ClipCol::rot, 0, 50},        {ClipCol::vx, 0, 50},
    {ClipCol::interlaced, 0, 30}, {ClipCol::drop, 0, 30},       {ClipCol::dl, 0, 30},
    {ClipCol::memo, 0, 80},       {ClipCol::directory, 0, 200},
};

// In the object grid, every entry up to sN is shown by default. The frame range (fs, fe, fN) and
// the entries after it are hidden by default.
constexpr GridColumn kObjectColumns[] = {
    {ObjCol::class_, 1, 60}, {ObjCol::delay, 1, 40}, {ObjCol::sec, 1, 40},  {ObjCol::mag, 1, 40},
    {ObjCol::cdeg, 1, 40},   {ObjCol::dr, 1, 40},    {ObjCol::dv, 1, 40},   {ObjCol::Vo, 1, 40},
    {ObjCol::av, 1, 40},     {ObjCol::pix, 1, 40},   {ObjCol::az1, 1, 40},  {ObjCol::ev1, 1, 40},
    {ObjCol::az2, 1, 40},    {ObjCol::ev2, 1, 40},   {ObjCol::ra1, 1, 40},  {ObjCol::dc1, 1, 40},
    {ObjCol::ra2, 1, 40},    {ObjCol::dc2, 1, 40},   {ObjCol::lng1, 1, 40}, {ObjCol::lat1, 1, 40},
    {ObjCol::h1, 1, 40},     {ObjCol::dist1, 1, 40}, {ObjCol::gd1, 1, 40},  {ObjCol::azL1, 1, 40},
    {ObjCol::evL1, 1, 40},   {ObjCol::lng2, 1, 40},  {ObjCol::lat2, 1, 40}, {ObjCol::h2, 1, 40},
    {ObjCol::dist2, 1, 40},  {ObjCol::gd2, 1, 40},   {ObjCol::len, 1, 40},  {ObjCol::GV, 1, 40},
    {ObjCol::rao, 1, 40},    {ObjCol::dco, 1, 40},   {ObjCol::rat, 1, 40},  {ObjCol::dct, 1, 40},
    {ObjCol::Voo, 1, 40},    {ObjCol::memo, 1, 80},  {ObjCol::sN, 1, 30},   {ObjCol::fs, 0, 40},
    {ObjCol::fe, 0, 40},     {ObjCol::fN, 0, 40},    {ObjCol::io, 0, 30},   {ObjCol::raP, 0, 40},
    {ObjCol::dcP, 0, 40},    {ObjCol::ram, 0, 40},   {ObjCol::dcm, 0, 40},  {ObjCol::azm, 0, 40},
    {ObjCol::evm, 0, 40},    {ObjCol::Lmax, 0, 40},  {ObjCol::bmax, 0, 40},
};

}  // namespace

// Each array converts to a span over its whole static storage, so the returned views stay valid
// for the life of the program.
std::span<const GridColumn> utilityClipGridColumns() { return kClipColumns; }
std::span<const GridColumn> utilityObjectGridColumns() { return kObjectColumns; }

std::vector<int> shownGridColumns(const Settings& settings, const char* layoutName,
                                  std::span<const GridColumn> columns) {
  // An unknown layout name gives a negative index, and the empty kNone then leaves every column to
  // its default.
  const int index = listLayoutIndex(layoutName);
  static const std::vector<ColumnLayout> kNone;
  const std::vector<ColumnLayout>& stored =
      index >= 0 ? settings.listLayouts[static_cast<size_t>(index)] : kNone;
  std::vector<int> shown;
  for (size_t i = 0; i < columns.size(); ++i) {
    // A layout with fewer entries than the list decides only the first columns: with 3 stored
    // entries, columns 0 to 2 follow display and the rest follow their shown flag. Stored entries
    // beyond the list are ignored.
    const int on = i < stored.size() ? stored[i].display : columns[i].shown;
    if (on) shown.push_back(columns[i].column);
  }
  return shown;
}

}  // namespace kv2
