/*
 * Fills the lazily sized arrays of FramePaths: append stores references object-major, while
 * readBackSlot hands out records frame-major.
 */
#include "core/storage/frame_paths.h"

namespace kv2 {

void FramePaths::clear() {
  objectCount = 0;
  frameCount.fill(0);
}

bool FramePaths::append(int object, const FieldObject* record) {
  if (object < 0 || object >= kMaxPathObjects || !record) return false;
  if (frameCount[object] >= kMaxPathFrames) return false;
  if (frames.empty()) frames.resize(static_cast<std::size_t>(kMaxPathObjects) * kMaxPathFrames);
  frames[static_cast<std::size_t>(object) * kMaxPathFrames + frameCount[object]++] = record;
  // Lower objects count too, even with no frames.
  if (object >= objectCount) objectCount = object + 1;
  return true;
}

FieldObject* FramePaths::readBackSlot(int object, int index) {
  if (readBack.empty()) readBack.resize(static_cast<std::size_t>(kMaxPathObjects) * kMaxPathFrames);
  return &readBack[static_cast<std::size_t>(index) * kMaxPathObjects + object];
}

}  // namespace kv2
