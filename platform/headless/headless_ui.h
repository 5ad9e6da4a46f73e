// The headless front end: messages on stderr, questions answered from the
// command line, the progress dialog as a nested loop with a progress line.
#pragma once

#include <deque>
#include <mutex>
#include <string>

#include "platform/ui_hooks.h"

namespace kv2 {

class HeadlessUi : public UiHooks {
 public:
  void showMessage(const std::string& text) override;
  void showFatal(const std::string& text) override;
  Answer ask(const std::string& text, bool withCancel) override;
  std::string chooseOpenFile(const FileChoice& choice) override;
  std::string chooseSaveFile(const FileChoice& choice) override;
  std::string chooseFolder(const std::string& title, const std::string& start) override;
  void runProgressDialog(const ProgressDialogSpec& spec) override;
  void setProgressText(int line, const std::string& text) override;
  void refreshPage(PageId) override {}

  // Answer given to every question (kv2cli --yes / --no).
  void setDefaultAnswer(Answer answer) { defaultAnswer_ = answer; }
  // Paths handed out by the choosers, in order; when none is left a save
  // chooser takes its proposed name in its directory and the others cancel.
  void queueChoice(const std::string& path) { choices_.push_back(path); }
  // Progress line on stderr (off in quiet mode).
  void setShowProgress(bool show) { showProgress_ = show; }
  // The progress dialog's texts (one per frame or iteration) as lines on
  // stderr, a log of the work (kv2cli --verbose); otherwise they are shown
  // only on a terminal, rewritten in place, while no status line is in use.
  void setVerbose(bool verbose) { verbose_ = verbose; }
  // A command's own progress line (a batch's clip, rate and time left): on a
  // terminal rewritten in place, in a pipe or file one line each time.
  void showStatus(const std::string& text);
  // Ends a progress line left on a terminal, so that what follows starts on
  // a line of its own.
  void endProgressLine();

 private:
  enum class Shown { Nothing, DialogText, Status };
  // Writes text in place of the line shown on the terminal.
  void showInPlace(const std::string& text, Shown what);
  // Erases the line shown in place (a message or the end of the dialog).
  void eraseInPlace();

  Answer defaultAnswer_ = Answer::Yes;
  std::deque<std::string> choices_;
  bool showProgress_ = true;
  bool verbose_ = false;
  bool statusInUse_ = false;
  Shown shown_ = Shown::Nothing;
  std::mutex progressMutex_;
  std::string progressLine_;
};

}  // namespace kv2
