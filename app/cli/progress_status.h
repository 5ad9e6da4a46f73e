// A command's own progress line, shown through the headless front end: on a
// terminal one line rewritten in place, in a pipe or file one line per call.
#pragma once

#include <string>

namespace kv2::cli {

void showProgressStatus(const std::string& text);

// Ends an in-place progress line so that what follows starts on its own line.
void endProgressStatus();

}  // namespace kv2::cli
