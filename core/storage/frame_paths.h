// The per-frame data of the current clip: for each object of the clip's
// chain, in chain order, the frame records (position and brightness of every
// analysed frame) that its analysis record carries.
//
// The store holds references: after an analysis they point into the
// analysis run's object store; after reading a record back they point into
// the store's own records, laid out as the analysis store is (frame j of
// object k at slot j * kMaxPathObjects + k). Both arrays are sized once, at
// their largest, on first use.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "core/storage/field_object.h"

namespace kv2 {

// Objects and frames per object the store holds; a record with more is read
// up to these limits.
constexpr int kMaxPathObjects = 50;
constexpr int kMaxPathFrames = 1995;

struct FramePaths {
  int objectCount = 0;  // objects with per-frame data (0, 1, ... objectCount - 1)
  std::array<int, kMaxPathObjects> frameCount{};
  std::vector<const FieldObject*> frames;  // frame j of object k at k * kMaxPathFrames + j
  std::vector<FieldObject> readBack;       // records read from a file

  // Forgets every path (the references; the records stay allocated).
  void clear();
  // Appends a reference to object k's path; object k then counts as having
  // per-frame data. False (nothing stored) when k or the path is full.
  bool append(int object, const FieldObject* record);
  // Frame j of object k; both must lie below the counts.
  const FieldObject& frame(int object, int index) const {
    return *frames[static_cast<std::size_t>(object) * kMaxPathFrames + index];
  }
  // The record slot for frame j of object k in readBack (sized on first use).
  FieldObject* readBackSlot(int object, int index);
};

}  // namespace kv2
