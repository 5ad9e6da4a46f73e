// The limits of the numeric editors of the pages other than the profile page
// (whose editors are in profile_editors.h): the settings key each edits and
// the closed range its spin arrows keep it in. kv2cli settings refuses a value
// outside them, so a key holds from the command line what its editor lets the
// user choose. A change here goes with the page's own table (the GUI tests
// compare the two).
#pragma once

#include <span>

namespace kv2 {

struct EditorLimits {
  const char* key;   // settings key without its trailing blank
  double min, max;   // closed range
  const char* page;  // where the editor is, for the reader
};

std::span<const EditorLimits> pageEditorLimits();

}  // namespace kv2
