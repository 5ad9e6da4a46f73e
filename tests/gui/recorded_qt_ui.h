// The Qt front end of the GUI tests: messages and questions are recorded,
// a question is answered with the answer given (Cancel where it offers a
// cancel) and the save chooser with saveAnswer.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/qt_ui.h"

namespace kv2::test {

class RecordedQtUi : public QtUi {
 public:
  explicit RecordedQtUi(Answer answer = Answer::No) : answer_(answer) {}

  std::vector<std::string> messages;
  std::string saveAnswer;

  void showMessage(const std::string& text) override { messages.push_back(text); }
  Answer ask(const std::string& text, bool withCancel) override {
    messages.push_back(text);
    return withCancel ? Answer::Cancel : answer_;
  }
  std::string chooseSaveFile(const FileChoice&) override { return saveAnswer; }

 private:
  Answer answer_;
};

}  // namespace kv2::test
