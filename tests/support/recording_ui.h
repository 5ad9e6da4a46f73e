// UI hooks for tests: records every message and question, answers from a
// script, and turns FatalError into an exception the test can expect.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/headless/headless_ui.h"

namespace kv2::test {

struct FatalRaised : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class RecordingUi : public HeadlessUi {
 public:
  RecordingUi() { setShowProgress(false); }
  void showMessage(const std::string& text) override { messages.push_back(text); }
  [[noreturn]] void showFatal(const std::string& text) override { throw FatalRaised(text); }
  Answer ask(const std::string& text, bool withCancel) override {
    questions.push_back(text);
    return HeadlessUi::ask(text, withCancel);
  }

  std::vector<std::string> messages;
  std::vector<std::string> questions;
};

// Installs a RecordingUi for the lifetime of the object.
class ScopedRecordingUi {
 public:
  ScopedRecordingUi() { setUiHooks(&ui); }
  ~ScopedRecordingUi() { setUiHooks(nullptr); }
  RecordingUi ui;
};

// A fresh temporary directory, removed with its content at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Reads and writes whole files for fixtures.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

}  // namespace kv2::test
