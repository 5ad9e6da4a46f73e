// A chain of objects across steps, as built by trail linking.
#pragma once

#include <array>

#include "core/storage/field_object.h"

namespace kv2 {

struct Trail {
  int count = 0;     // lit pixels of all its objects
  int bmaxpixs = 0;  // largest bm of its objects
  int bmax = 0;      // largest b of its objects
  int len = 0;       // number of objects
  int lastFno = 0;   // of the object linked last
  double lastXc = 0, lastYc = 0;
  double raP = 0, dcP = 0;                      // pole of the fitted great circle, degrees
  double lsum = 0;                              // largest Lsum of its objects
  std::array<int, kMaxTrailObjects> objects{};  // object store slots, in linking order
};

}  // namespace kv2
