/*
 * Builds one offscreen QApplication for the whole GUI test program through a GoogleTest global
 * environment, giving it a temporary XDG runtime directory when none is set and removing that
 * directory afterwards. processEventsUntil then runs that application's event loop until a
 * condition holds or a time limit passes.
 */
#include "tests/gui/qt_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace kv2::test {

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Overwrite flag 0 keeps any platform the caller already chose.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
      runtimeDir_ = "/tmp/kv2-gui-test-XXXXXX";
      // mkdtemp rewrites the XXXXXX in place; on failure the template stays and nothing is
      // exported.
      if (mkdtemp(runtimeDir_.data())) setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
    }
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override {
    app_.reset();
    std::error_code ignored;
    // Only a directory mkdtemp really made is removed: skipped or failed leaves empty or the
    // template.
    if (runtimeDir_.find("XXXXXX") == std::string::npos && !runtimeDir_.empty())
      std::filesystem::remove_all(runtimeDir_, ignored);
  }

 private:
  // Members, because QApplication keeps references to argc and argv for its whole life.
  int argc_ = 1;
  char name_[16] = "test_gui";
  char* argv_[2] = {name_, nullptr};
  std::string runtimeDir_;
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

bool processEventsUntil(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The 1 ms sleep keeps the loop from spinning at full speed between event passes.
    QThread::msleep(1);
  }
  return true;
}

}  // namespace kv2::test
