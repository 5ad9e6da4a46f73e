// The desktop front end's answers to the engine: message boxes, questions,
// file and folder choosers, the modal progress dialog and page refreshes.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <mutex>
#include <string>

#include "platform/qt/stop_dlg.h"
#include "platform/ui_hooks.h"

class QWidget;

namespace kv2 {

class QtUi : public UiHooks {
 public:
  // Title of every message box and question.
  static constexpr const char* kMessageTitle = "Zyn series";
  static constexpr const char* kFatalTitle = "KorvaneV2 Fatal Error";

  // Must be created on the GUI thread, after the QApplication.
  QtUi();
  ~QtUi() override;

  // The main window: owner of message boxes, choosers and the progress dialog.
  void setOwner(QWidget* owner) { owner_ = owner; }
  // Who redraws a page on request (the main window).
  void setRefreshHandler(std::function<void(PageId)> handler) { refresh_ = std::move(handler); }
  // Without interaction (screenshots, scripted runs) messages go to stderr
  // and questions are answered No (Cancel when offered).
  void setInteractive(bool interactive) { interactive_ = interactive; }
  // The progress dialog while it is open, else null.
  CStopDlg* progressDialog() const { return dialog_; }

  void showMessage(const std::string& text) override;
  void showFatal(const std::string& text) override;
  Answer ask(const std::string& text, bool withCancel) override;
  std::string chooseOpenFile(const FileChoice& choice) override;
  std::string chooseSaveFile(const FileChoice& choice) override;
  std::string chooseFolder(const std::string& title, const std::string& start) override;
  void runProgressDialog(const ProgressDialogSpec& spec) override;
  void setProgressText(int line, const std::string& text) override;
  void refreshPage(PageId page) override;

 private:
  bool onGuiThread() const;
  // Runs fn on the GUI thread and waits for it (directly when already there);
  // false, without running it, when there is no application object.
  bool runOnGui(const std::function<void()>& fn);

  QObject context_;
  QPointer<QWidget> owner_;
  QPointer<CStopDlg> dialog_;
  std::function<void(PageId)> refresh_;
  bool interactive_ = true;
  std::mutex linesMutex_;
  std::string lines_[2];
};

}  // namespace kv2
