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

 private:
  Answer defaultAnswer_ = Answer::Yes;
  std::deque<std::string> choices_;
  bool showProgress_ = true;
  std::mutex progressMutex_;
  std::string progressLine_;
};

}  // namespace kv2
