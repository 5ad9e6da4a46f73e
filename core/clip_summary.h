// The display summary of a clip from the object rows of its chain: the
// magnitude, duration and class of its brightest object and the largest fit
// residual.
#pragma once

namespace kv2 {

class CKTABLE;

// Walks the clip's chain from oline: every object whose mag is below the
// running minimum (from 99) sets the clip's mag, sec and class; cdegmax
// becomes the largest cdeg (at least 0). A clip without objects gets mag and
// sec 0, no class and cdegmax 0; when no object is below 99 mag, sec and
// class keep their values. A chain that leaves the table or loops is
// followed no further.
void clipPhotometry(CKTABLE& clips, CKTABLE& objects, int clipLine);

}  // namespace kv2
