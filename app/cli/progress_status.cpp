/*
 * Routes a command's progress text to the headless front end when that is the installed hooks
 * object. Otherwise the text goes to stderr, one line per call, and ending the line does nothing.
 */
#include "app/cli/progress_status.h"

#include <cstdio>

#include "platform/headless/headless_ui.h"
#include "platform/ui_hooks.h"

namespace kv2::cli {

void showProgressStatus(const std::string& text) {
  if (auto* headless = dynamic_cast<HeadlessUi*>(&uiHooks()))
    headless->showStatus(text);
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

void endProgressStatus() {
  if (auto* headless = dynamic_cast<HeadlessUi*>(&uiHooks())) headless->endProgressLine();
}

}  // namespace kv2::cli
