// The block shared by the program and the frame filter libkv2f.so. The
// program owns it for the whole run; the filter keeps only a pointer to it.
// Plain C layout with fixed-width fields in this order: both sides are built
// from this one definition, and the offsets are pinned below.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Called by the filter after every frame (in place of a window handle);
// posts (number, wParam, lParam) to whoever set it.
typedef void (*Kv2NotifyFunction)(void* context, uint32_t number, uintptr_t wParam,
                                  intptr_t lParam);

typedef struct ReplayControlBlock {
  int32_t deinterlace;          // non-zero: rebuild one field before copy and delivery
  int32_t fieldSelect;          // 0: rows 2, 4, 6 ... rebuilt; non-zero: rows 3, 5, 7 ...
  int32_t rangeMode;            // non-zero: trim mode (YUV types, frame range delivered)
  int32_t frameCounter;         // frames received while rangeMode is set (first is 1)
  int32_t firstFrame;           // first delivered frame number in range mode (1-based)
  int32_t lastFrame;            // last delivered frame number; negative: no end
  uint8_t videoKind;            // 'a' AVI, 'w' WMV, 0 none; not read by the filter
  uint8_t reserved[3];          // carries nothing
  int32_t deinterlaceStepping;  // stepping commands show one field at a time
  int32_t width;                // frame width in pixels
  int32_t height;               // frame height in pixels (absolute value)
  double framesPerSecond;       // 1e7 / average time per frame
  uint8_t* snapshot;            // receives a copy of every frame; null: no copy
  int32_t pixelCount;           // width * height
  int32_t snapshotBytes;        // pixelCount * 3
  Kv2NotifyFunction notify;     // WM_FRAME_READY after every frame; null: no message
  void* notifyContext;          // first argument of notify
} ReplayControlBlock;

#ifdef __cplusplus
}  // extern "C"
#endif

// The 64-bit layout: pointers take 8 bytes, so everything after snapshot shifts.
static_assert(offsetof(ReplayControlBlock, deinterlace) == 0, "layout");
static_assert(offsetof(ReplayControlBlock, fieldSelect) == 4, "layout");
static_assert(offsetof(ReplayControlBlock, rangeMode) == 8, "layout");
static_assert(offsetof(ReplayControlBlock, frameCounter) == 12, "layout");
static_assert(offsetof(ReplayControlBlock, firstFrame) == 16, "layout");
static_assert(offsetof(ReplayControlBlock, lastFrame) == 20, "layout");
static_assert(offsetof(ReplayControlBlock, videoKind) == 24, "layout");
static_assert(offsetof(ReplayControlBlock, deinterlaceStepping) == 28, "layout");
static_assert(offsetof(ReplayControlBlock, width) == 32, "layout");
static_assert(offsetof(ReplayControlBlock, height) == 36, "layout");
static_assert(offsetof(ReplayControlBlock, framesPerSecond) == 40, "layout");
static_assert(offsetof(ReplayControlBlock, snapshot) == 48, "layout");
static_assert(offsetof(ReplayControlBlock, pixelCount) == 56, "layout");
static_assert(offsetof(ReplayControlBlock, snapshotBytes) == 60, "layout");
static_assert(offsetof(ReplayControlBlock, notify) == 64, "layout");
static_assert(offsetof(ReplayControlBlock, notifyContext) == 72, "layout");
static_assert(sizeof(ReplayControlBlock) == 80, "layout");

#ifdef __cplusplus
#include <atomic>

// frameCounter and rangeMode change on the replay thread while the program
// watches them from its own: every access made while a run may be under way
// goes through these.
inline int32_t loadBlockField(int32_t& field) { return std::atomic_ref<int32_t>(field).load(); }
inline void storeBlockField(int32_t& field, int32_t value) {
  std::atomic_ref<int32_t>(field).store(value);
}
inline int32_t incrementBlockField(int32_t& field) {
  return std::atomic_ref<int32_t>(field).fetch_add(1) + 1;
}
#endif
