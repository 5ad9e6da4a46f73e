// What the engine asks of a front end: message boxes, questions, file and
// folder choosers, the modal progress dialog and page refreshes. kv2 answers
// with Qt widgets, kv2cli from its command-line options, the tests with a
// recorder. The engine never includes a GUI header.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace kv2 {

enum class Answer { Yes, No, Cancel };

// The pages of the main window, for refresh requests.
enum class PageId {
  Main, ProfileAnalyze, Class, Plot, Uty, View, MaskEditor, TrailMap, GroundMap, All
};

struct FileChoice {
  std::string title;
  std::string directory;     // where the chooser starts
  std::string proposedName;  // for save choosers
  std::string filter;        // e.g. "CSV files (*.csv)"
};

// The stop flags of long operations. stopAll is set only by the progress
// dialog's Stop button; stopRequested whenever the dialog closes.
struct RunControl {
  std::atomic<int> stopAll{0};
  std::atomic<int> stopRequested{0};
  std::atomic<int> progressOpen{0};
  // The progress dialog closed because its work made no progress for a whole
  // auto-close period (cleared when a dialog opens).
  std::atomic<int> timedOut{0};
};
RunControl& runControl();

struct ProgressDialogSpec {
  std::string line1;
  std::string line2;
  int autoCloseMs = 0;  // 0: stays until closed
  // How far the work has come (any number that changes while it goes on).
  // With it, the dialog closes only after a whole auto-close period in which
  // the number did not change, so slow but steady work is not cut.
  std::function<long long()> progress;
};

class UiHooks {
 public:
  virtual ~UiHooks() = default;
  // Message box with OK; the program continues.
  virtual void showMessage(const std::string& text) = 0;
  // Shown just before the process ends (FatalError).
  virtual void showFatal(const std::string& text) = 0;
  // Yes/No (or Yes/No/Cancel) question.
  virtual Answer ask(const std::string& text, bool withCancel) = 0;
  // File and folder choosers: the chosen path, or empty when cancelled.
  virtual std::string chooseOpenFile(const FileChoice& choice) = 0;
  virtual std::string chooseSaveFile(const FileChoice& choice) = 0;
  virtual std::string chooseFolder(const std::string& title, const std::string& start) = 0;
  // Runs the modal progress dialog: the main-thread queue keeps being drained
  // until WM_CLOSE_PROGRESS arrives, the auto-close period ends or the user
  // stops. Sets runControl().stopRequested when it closes, and stopAll on Stop.
  virtual void runProgressDialog(const ProgressDialogSpec& spec) = 0;
  // Replaces a text line (1 or 2) of the open progress dialog; any thread.
  virtual void setProgressText(int line, const std::string& text) = 0;
  // Asks a page to redraw or reload; front ends that do not show it ignore it.
  virtual void refreshPage(PageId page) = 0;
};

// The hooks in use; the headless implementation until a front end installs its own.
UiHooks& uiHooks();
// Installs hooks (not owned); null restores the headless default.
void setUiHooks(UiHooks* hooks);

}  // namespace kv2
