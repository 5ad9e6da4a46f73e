/*
 * Implements the UI hooks for a run without windows: messages, fatal reports and answered
 * questions go to stderr, the choosers hand out queued paths, and the progress dialog becomes a
 * nested message loop. At most one progress line is held on a terminal and rewritten in place, and
 * shown_ records whether it holds dialog text or a status line. Every other write erases that line
 * first, so that output never lands in the middle of it. progressMutex_ guards the shown line, its
 * state and the writes around it.
 */
#include "platform/headless/headless_ui.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "platform/message_ids.h"
#include "platform/message_queue.h"

namespace kv2 {

namespace {

// Asked on each call; when stderr is a pipe or a file, nothing is rewritten in place.
bool onTerminal() { return isatty(STDERR_FILENO) != 0; }

}  // namespace

void HeadlessUi::showMessage(const std::string& text) {
  std::lock_guard<std::mutex> lock(progressMutex_);
  eraseInPlace();
  std::fprintf(stderr, "%s\n", text.c_str());
}

void HeadlessUi::showFatal(const std::string& text) {
  std::lock_guard<std::mutex> lock(progressMutex_);
  eraseInPlace();
  std::fprintf(stderr, "KorvaneV2 Fatal Error: %s\n", text.c_str());
}

Answer HeadlessUi::ask(const std::string& text, bool withCancel) {
  Answer answer = defaultAnswer_;
  // Without withCancel, Cancel is not an offered answer, so a default of Cancel falls back to No.
  if (answer == Answer::Cancel && !withCancel) answer = Answer::No;
  std::lock_guard<std::mutex> lock(progressMutex_);
  eraseInPlace();
  std::fprintf(stderr, "%s -> %s\n", text.c_str(),
               answer == Answer::Yes ? "yes" : answer == Answer::No ? "no" : "cancel");
  return answer;
}

std::string HeadlessUi::chooseOpenFile(const FileChoice&) {
  if (choices_.empty()) return {};
  std::string path = choices_.front();
  choices_.pop_front();
  return path;
}

std::string HeadlessUi::chooseSaveFile(const FileChoice& choice) {
  if (!choices_.empty()) {
    std::string path = choices_.front();
    choices_.pop_front();
    return path;
  }
  // With the queue empty, a missing proposed name cancels (empty path); directory "out" and name
  // "a.xml" give "out/a.xml", and no directory gives the bare name.
  if (choice.proposedName.empty()) return {};
  if (choice.directory.empty()) return choice.proposedName;
  return choice.directory + "/" + choice.proposedName;
}

std::string HeadlessUi::chooseFolder(const std::string&, const std::string&) {
  if (choices_.empty()) return {};
  std::string path = choices_.front();
  choices_.pop_front();
  return path;
}

void HeadlessUi::runProgressDialog(const ProgressDialogSpec& spec) {
  RunControl& control = runControl();
  bool closed = false;
  // The handler refers to the local closed flag; it is removed at the end, before that flag goes
  // out of scope.
  setMessageHandler(WM_CLOSE_PROGRESS, [&closed](const Message&) { closed = true; });
  control.progressOpen = 1;
  setProgressText(1, spec.line1);
  setProgressText(2, spec.line2);
  control.timedOut = 0;
  // The time limit closes it like the close message does, after a period in
  // which the work did not move on.
  long long seen = spec.progress ? spec.progress() : 0;
  // Each pass waits one period; if the period ends without the close message and progress()
  // returns the same value as before, the dialog times out. With autoCloseMs 2000 and progress
  // moving from 10 to 15, another period starts; a second 15 sets timedOut. Without a progress
  // callback, the first period that ends times out.
  for (;;) {
    const auto deadline =
        spec.autoCloseMs > 0
            ? std::chrono::steady_clock::now() + std::chrono::milliseconds(spec.autoCloseMs)
            : std::chrono::steady_clock::time_point::max();
    if (runNestedLoop([&] { return closed; }, deadline)) break;
    const long long now = spec.progress ? spec.progress() : seen;
    if (now == seen) {
      control.timedOut = 1;
      break;
    }
    seen = now;
  }
  clearMessageHandler(WM_CLOSE_PROGRESS);
  control.progressOpen = 0;
  // Every way out, the close message or the time limit, asks the work to stop.
  control.stopRequested = 1;
  std::lock_guard<std::mutex> lock(progressMutex_);
  // Only dialog text is erased here; a status line stays for endProgressLine. Clearing
  // progressLine_ lets the next dialog show the same text again.
  if (shown_ == Shown::DialogText) eraseInPlace();
  progressLine_.clear();
}

void HeadlessUi::setProgressText(int line, const std::string& text) {
  // Only the second dialog line is shown; empty texts and repeats of the last one are ignored.
  if (!showProgress_ || line != 2 || text.empty()) return;
  std::lock_guard<std::mutex> lock(progressMutex_);
  if (text == progressLine_) return;
  progressLine_ = text;
  if (verbose_) {
    eraseInPlace();
    std::fprintf(stderr, "%s\n", text.c_str());
  } else if (onTerminal() && !statusInUse_) {
    showInPlace(text, Shown::DialogText);
  }
}

void HeadlessUi::showStatus(const std::string& text) {
  if (!showProgress_) return;
  std::lock_guard<std::mutex> lock(progressMutex_);
  // Stays set until endProgressLine, keeping dialog texts from overwriting the status line.
  statusInUse_ = true;
  if (onTerminal() && !verbose_)
    showInPlace(text, Shown::Status);
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

void HeadlessUi::endProgressLine() {
  std::lock_guard<std::mutex> lock(progressMutex_);
  // A status line is kept and ended with a newline, while dialog text is erased.
  if (shown_ == Shown::Status) std::fputc('\n', stderr);
  if (shown_ == Shown::DialogText) eraseInPlace();
  shown_ = Shown::Nothing;
  statusInUse_ = false;
}

void HeadlessUi::showInPlace(const std::string& text, Shown what) {
  // "\r" returns to column zero and "\033[K" erases to the end of the line, so a shorter text
  // leaves no tail of a longer one.
  std::fprintf(stderr, "\r\033[K%s", text.c_str());
  std::fflush(stderr);
  shown_ = what;
}

void HeadlessUi::eraseInPlace() {
  // Callers may always call this: with nothing shown, no escape codes are written.
  if (shown_ == Shown::Nothing) return;
  std::fputs("\r\033[K", stderr);
  shown_ = Shown::Nothing;
}

}  // namespace kv2
