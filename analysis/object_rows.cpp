/*
 * Keeps each clip's object rows as a singly linked chain in the object table: the clip's oline
 * gives the first row, each row's olinenext gives the next, and -1 ends the chain.
 * removeObjectChain walks the chain and deletes it; appendObjectRow walks to its end and links a
 * new row there. Both walks go through nextInChain, which stops at -1, at a link outside the table
 * or to a missing line, or once more steps were taken than the table has lines.
 */
#include "analysis/object_rows.h"

#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"

namespace kv2 {

namespace {

// Next row of the chain, or -1 at its end or where it is broken.
int nextInChain(CKTABLE& objects, int line, int steps) {
  const int next = objects.GetInt(line, ObjCol::olinenext);
  if (next < 0) return -1;
  // steps counts the rows already walked; more steps than the table has lines can only mean the
  // chain loops.
  if (next >= objects.lineCount() || !objects.IsLinePresent(next) || steps > objects.lineCount()) {
    ShowMessage("Object chain is broken at line %d", line);
    return -1;
  }
  return next;
}

}  // namespace

int removeObjectChain(CKTABLE& objects, CKTABLE& clips, int clipLine) {
  int line = clips.GetInt(clipLine, ClipCol::oline);
  // oline is cleared first, so the clip is detached even when the head proves broken and nothing
  // is deleted.
  clips.SetInt(clipLine, ClipCol::oline, -1);
  if (line >= objects.lineCount() || (line >= 0 && !objects.IsLinePresent(line))) {
    ShowMessage("Object chain is broken at line %d", line);
    return 0;
  }
  int removed = 0;
  while (line >= 0) {
    // next is taken before DeleteLine, while the row's olinenext is still there to read.
    const int next = nextInChain(objects, line, removed);
    objects.DeleteLine(line);
    ++removed;
    line = next;
  }
  return removed;
}

int appendObjectRow(CKTABLE& objects, CKTABLE& clips, int clipLine, const TrailRow& r) {
  // Find the chain's end before the new line exists.
  int last = clips.GetInt(clipLine, ClipCol::oline);
  // A dangling head counts as an empty chain, so the new row becomes the clip's head.
  if (last >= objects.lineCount() || (last >= 0 && !objects.IsLinePresent(last))) last = -1;
  for (int steps = 0; last >= 0; ++steps) {
    const int next = nextInChain(objects, last, steps);
    if (next < 0) break;
    last = next;
  }
  const int line = objects.AppendLine();
  // An empty chain gets the new row as its head; otherwise the old last row links to it.
  if (last < 0)
    clips.SetInt(clipLine, ClipCol::oline, line);
  else
    objects.SetInt(last, ObjCol::olinenext, line);

  auto f = [&](int col, double v) { objects.SetFloat(line, col, static_cast<float>(v)); };
  auto i = [&](int col, int v) { objects.SetInt(line, col, v); };
  i(ObjCol::fs, r.fs);
  i(ObjCol::fe, r.fe);
  i(ObjCol::fN, r.fN);
  i(ObjCol::sN, r.sN);
  f(ObjCol::sec, r.sec);
  f(ObjCol::av, r.av);
  i(ObjCol::pix, r.pix);
  i(ObjCol::bmax, r.bmax);
  i(ObjCol::bN, r.bN);
  f(ObjCol::cdeg, r.cdeg);
  f(ObjCol::cdegmax, r.cdegmax);
  i(ObjCol::io, r.io);
  f(ObjCol::raP, r.raP);
  f(ObjCol::dcP, r.dcP);
  f(ObjCol::av1, r.av1);
  f(ObjCol::x1, r.x1);
  f(ObjCol::y1, r.y1);
  f(ObjCol::az1, r.az1);
  f(ObjCol::ev1, r.ev1);
  f(ObjCol::ra1, r.ra1);
  f(ObjCol::dc1, r.dc1);
  f(ObjCol::x2, r.x2);
  f(ObjCol::y2, r.y2);
  f(ObjCol::az2, r.az2);
  f(ObjCol::ev2, r.ev2);
  f(ObjCol::ra2, r.ra2);
  f(ObjCol::dc2, r.dc2);
  f(ObjCol::azm, r.azm);
  f(ObjCol::evm, r.evm);
  f(ObjCol::ram, r.ram);
  f(ObjCol::dcm, r.dcm);
  f(ObjCol::avs, r.avs);
  f(ObjCol::ave, r.ave);
  f(ObjCol::ras, r.ras);
  f(ObjCol::dcs, r.dcs);
  f(ObjCol::rae, r.rae);
  f(ObjCol::dce, r.dce);
  f(ObjCol::Tse, r.Tse);
  f(ObjCol::delay, r.delay);
  for (int col : {ObjCol::lng1, ObjCol::lat1, ObjCol::lng2, ObjCol::lat2}) f(col, -999);
  for (int col : {ObjCol::h1, ObjCol::dist1, ObjCol::gd1, ObjCol::azL1, ObjCol::evL1, ObjCol::h2,
                  ObjCol::dist2, ObjCol::gd2, ObjCol::rao, ObjCol::dco, ObjCol::Voo})
    f(col, -1);
  // cline points back to the clip; olinenext -1 makes the new row the chain's end.
  i(ObjCol::cline, clipLine);
  i(ObjCol::olinenext, -1);
  i(ObjCol::disp, 1);
  return line;
}

}  // namespace kv2
