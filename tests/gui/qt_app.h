// The QApplication of the GUI tests (offscreen), made once for the whole
// program by a GoogleTest environment, and a helper that runs the event loop
// until a condition holds.
#pragma once

#include <functional>

namespace kv2::test {

// Processes events until done() answers true; false if it never did within
// the (generous) limit, which only guards against a hanging test.
bool processEventsUntil(const std::function<bool()>& done, int limitMs = 20000);

}  // namespace kv2::test
