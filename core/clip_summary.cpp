/*
 * Computes a clip's display summary in one walk of its object chain, keeping the brightest
 * object's mag, sec and class and the largest cdeg.
 */
#include "core/clip_summary.h"

#include <algorithm>

#include "core/cell_table.h"
#include "core/table_schemas.h"

namespace kv2 {

void clipPhotometry(CKTABLE& clips, CKTABLE& objects, int clipLine) {
  int line = clips.GetInt(clipLine, ClipCol::oline);
  if (line < 0) {
    clips.SetFloat(clipLine, ClipCol::mag, 0.0f);
    clips.SetFloat(clipLine, ClipCol::sec, 0.0f);
    clips.SetText(clipLine, ClipCol::class_, nullptr);
    clips.SetFloat(clipLine, ClipCol::cdegmax, 0.0f);
    return;
  }
  float brightest = 99.0f;
  float cdegmax = 0.0f;
  // Example: chain mags 5.2, 3.1, 4.0 leave the clip with mag 3.1 and that object's sec and class.
  // cdeg values -1 and 0.4 give cdegmax 0.4, since the running maximum starts at 0.
  for (int steps = 0; line >= 0 && steps <= objects.lineCount(); ++steps) {
    if (line >= objects.lineCount() || !objects.IsLinePresent(line)) break;
    const float mag = objects.GetFloat(line, ObjCol::mag);
    // Strict less-than: of two equally bright objects the first in the chain wins.
    if (mag < brightest) {
      brightest = mag;
      clips.SetFloat(clipLine, ClipCol::mag, mag);
      clips.SetFloat(clipLine, ClipCol::sec, objects.GetFloat(line, ObjCol::sec));
      clips.SetText(clipLine, ClipCol::class_, objects.GetText(line, ObjCol::class_));
    }
    cdegmax = std::max(cdegmax, objects.GetFloat(line, ObjCol::cdeg));
    line = objects.GetInt(line, ObjCol::olinenext);
  }
  clips.SetFloat(clipLine, ClipCol::cdegmax, cdegmax);
}

}  // namespace kv2
