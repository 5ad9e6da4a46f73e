/*
 * Sets the display flags of clips, objects, event classes and streams, and counts stream members.
 * A clip's disp goes to its own line and, as 0 or 1, to each object of its chain. An event class
 * or stream switches every object whose class text equals its name or code. An event class also
 * switches the clips with that class. A missing table or absent line leaves things unchanged.
 */
#include "core/map_display.h"

#include <cstring>

#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"

namespace kv2 {

namespace {

bool present(CKTABLE* table, int line) {
  return table && line >= 0 && line < table->lineCount() && table->IsLinePresent(line);
}

// Objects whose class is `name` get sel = on.
void showObjectsOfClass(AppState& state, const char* name, bool on) {
  CKTABLE* objects = state.objects;
  // A missing or empty name switches nothing, so objects without a class are never switched
  // together.
  if (!objects || !name || !name[0]) return;
  for (int o = 0; o < objects->lineCount(); ++o)
    if (objects->IsLinePresent(o) &&
        std::strcmp(objects->GetTextOrEmpty(o, ObjCol::class_), name) == 0)
      objects->SetUnsigned(o, ObjCol::sel, on ? 1 : 0);
}

}  // namespace

void setClipDisplay(AppState& state, int clip, uint32_t disp) {
  CKTABLE* clips = state.clips;
  if (!present(clips, clip)) return;
  clips->SetUnsigned(clip, ClipCol::disp, disp);
  CKTABLE* objects = state.objects;
  if (!objects) return;
  // The chain is cut at the first line that is not an object of this clip,
  // so a damaged chain cannot run forever.
  int steps = 0;
  for (int o = clips->GetInt(clip, ClipCol::oline);
       present(objects, o) && steps < objects->lineCount(); ++steps) {
    // Any nonzero disp, kClipDisplayAll included, gives sel 1.
    objects->SetUnsigned(o, ObjCol::sel, disp != 0 ? 1 : 0);
    o = objects->GetInt(o, ObjCol::olinenext);
  }
}

void setObjectDisplay(AppState& state, int object, bool on) {
  if (present(state.objects, object)) state.objects->SetUnsigned(object, ObjCol::sel, on ? 1 : 0);
}

void setAllDisplay(AppState& state, bool on) {
  if (CKTABLE* clips = state.clips)
    for (int c = 0; c < clips->lineCount(); ++c)
      if (clips->IsLinePresent(c)) setClipDisplay(state, c, on ? kClipDisplayAll : 0);
  if (CKTABLE* streams = state.streams)
    for (int s = 0; s < streams->lineCount(); ++s)
      if (streams->IsLinePresent(s)) streams->SetUnsigned(s, StreamCol::disp, on ? 1 : 0);
  if (CKTABLE* eclasses = state.eClasses)
    for (int e = 0; e < eclasses->lineCount(); ++e)
      if (eclasses->IsLinePresent(e)) eclasses->SetUnsigned(e, EClassCol::disp, on ? 1 : 0);
}

void setEClassDisplay(AppState& state, int eclass, bool on) {
  CKTABLE* eclasses = state.eClasses;
  if (!present(eclasses, eclass)) return;
  eclasses->SetUnsigned(eclass, EClassCol::disp, on ? 1 : 0);
  const char* name = eclasses->GetTextOrEmpty(eclass, EClassCol::e_class);
  showObjectsOfClass(state, name, on);
  // Matching clips get disp 1 here, not kClipDisplayAll. Their objects are switched above by
  // class, not by chain.
  if (CKTABLE* clips = state.clips; clips && name[0])
    for (int c = 0; c < clips->lineCount(); ++c)
      if (clips->IsLinePresent(c) &&
          std::strcmp(clips->GetTextOrEmpty(c, ClipCol::class_), name) == 0)
        clips->SetUnsigned(c, ClipCol::disp, on ? 1 : 0);
}

void setStreamDisplay(AppState& state, int stream, bool on) {
  CKTABLE* streams = state.streams;
  if (!present(streams, stream)) return;
  streams->SetUnsigned(stream, StreamCol::disp, on ? 1 : 0);
  showObjectsOfClass(state, streams->GetTextOrEmpty(stream, StreamCol::code), on);
}

void countStreamMembers(AppState& state) {
  CKTABLE* streams = state.streams;
  CKTABLE* objects = state.objects;
  if (!streams) return;
  // All counts are reset first, even when there is no object table.
  for (int s = 0; s < streams->lineCount(); ++s)
    if (streams->IsLinePresent(s)) streams->SetInt(s, StreamCol::cnt, 0);
  if (!objects) return;
  for (int o = 0; o < objects->lineCount(); ++o) {
    if (!objects->IsLinePresent(o)) continue;
    const char* cls = objects->GetTextOrEmpty(o, ObjCol::class_);
    if (!cls[0]) continue;
    // Each object counts toward the first stream whose code matches its class only. A later stream
    // with the same code gets nothing from it.
    for (int s = 0; s < streams->lineCount(); ++s)
      if (streams->IsLinePresent(s) &&
          std::strcmp(streams->GetTextOrEmpty(s, StreamCol::code), cls) == 0) {
        streams->SetInt(s, StreamCol::cnt, streams->GetInt(s, StreamCol::cnt) + 1);
        break;
      }
  }
}

}  // namespace kv2
