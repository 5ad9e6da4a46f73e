// The 32 editors of the profile page as data: what each edits, its kind,
// its limits and its spinner step. The page builds its editors from this
// table, and kv2cli checks the values it is given against the same limits.
#pragma once

#include <span>

namespace kv2 {

enum class EditorKind { Text, Float, Int };

struct ProfileEditor {
  const char* caption;  // shown beside the editor ("fovh")
  const char* key;      // settings key without its trailing blank, or null for f1 / f2
  EditorKind kind;
  double min;
  double max;
  double step;          // below 0: the common step AP.pstep
  const char* flagKey;  // the adjust flag shown beside a fitted value, or null
};

// Editor i of the page; its control identifier is 2251 + 5 i.
std::span<const ProfileEditor> profileEditors();

inline constexpr int kProfileEditorCount = 32;
inline constexpr int kFirstEditorControlId = 2251;

// The two editors that set the frames the analysis starts and ends at.
inline constexpr int kStartFrameEditor = 30;
inline constexpr int kEndFrameEditor = 31;

}  // namespace kv2
