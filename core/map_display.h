// What the maps show: the display flags of clips (disp), objects (sel),
// streams (disp) and E-classes (disp), switched together so that a clip, a
// stream or an E-class brings its objects along, and the member count of
// each stream.
#pragma once

#include <cstdint>

namespace kv2 {

struct AppState;

// The display value "all disp" gives a clip.
inline constexpr uint32_t kClipDisplayAll = 1023;

// "all disp" (on) / "all off": every clip (1023 or 0) with its objects,
// every stream and every E-class.
void setAllDisplay(AppState& state, bool on);

// A clip's display value; its objects follow it.
void setClipDisplay(AppState& state, int clip, uint32_t disp);

// An object's own display flag.
void setObjectDisplay(AppState& state, int object, bool on);

// An E-class shown or not: the objects and the clips of that class follow.
void setEClassDisplay(AppState& state, int eclass, bool on);

// A stream shown or not: the objects of that class follow.
void setStreamDisplay(AppState& state, int stream, bool on);

// Every stream's cnt: the objects whose class is its code (an object counts
// for the first stream of that code only).
void countStreamMembers(AppState& state);

}  // namespace kv2
