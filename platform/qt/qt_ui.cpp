#include "platform/qt/qt_ui.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <cstdio>

#include "core/app_state.h"
#include "platform/message_ids.h"
#include "platform/message_queue.h"
#include "platform/qt/stop_dlg.h"

namespace kv2 {

namespace {
QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.c_str()); }
std::string toUtf8(const QString& text) { return text.toUtf8().toStdString(); }
}  // namespace

QtUi::QtUi() = default;

QtUi::~QtUi() {
  if (dialog_) dialog_->reject();
}

bool QtUi::onGuiThread() const {
  return QCoreApplication::instance() &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

bool QtUi::runOnGui(const std::function<void()>& fn) {
  if (!QCoreApplication::instance()) return false;
  if (onGuiThread())
    fn();
  else
    QMetaObject::invokeMethod(&context_, fn, Qt::BlockingQueuedConnection);
  return true;
}

void QtUi::showMessage(const std::string& text) {
  if (!interactive_ || !QCoreApplication::instance()) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  auto show = [this, text] {
    QMessageBox box(QMessageBox::NoIcon, kMessageTitle, fromUtf8(text), QMessageBox::Ok,
                    owner_.data());
    box.exec();
  };
  // A message from the replay thread does not wait for its box: the GUI
  // thread may be waiting for the replay thread (a stopped run).
  if (onGuiThread())
    show();
  else
    QMetaObject::invokeMethod(&context_, show, Qt::QueuedConnection);
}

void QtUi::showFatal(const std::string& text) {
  // Always in the log as well: the process ends right after the box.
  std::fprintf(stderr, "%s: %s\n", kFatalTitle, text.c_str());
  // From another thread the GUI thread may be the one waiting on us, so no box.
  if (!interactive_ || !onGuiThread()) return;
  QMessageBox box(QMessageBox::Critical, kFatalTitle, fromUtf8(text), QMessageBox::Ok, nullptr);
  box.exec();
}

Answer QtUi::ask(const std::string& text, bool withCancel) {
  Answer answer = withCancel ? Answer::Cancel : Answer::No;
  if (!interactive_) {
    std::fprintf(stderr, "%s -> %s\n", text.c_str(), withCancel ? "cancel" : "no");
    return answer;
  }
  runOnGui([&] {
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) buttons |= QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Question, kMessageTitle, fromUtf8(text), buttons, owner_.data());
    const int chosen = box.exec();
    answer = chosen == QMessageBox::Yes                 ? Answer::Yes
             : chosen == QMessageBox::No || !withCancel ? Answer::No
                                                        : Answer::Cancel;
  });
  return answer;
}

std::string QtUi::chooseOpenFile(const FileChoice& choice) {
  std::string path;
  runOnGui([&] {
    path =
        toUtf8(QFileDialog::getOpenFileName(owner_.data(), fromUtf8(choice.title),
                                            fromUtf8(choice.directory), fromUtf8(choice.filter)));
  });
  return path;
}

std::string QtUi::chooseSaveFile(const FileChoice& choice) {
  std::string start = choice.directory;
  if (!choice.proposedName.empty())
    start = start.empty() ? choice.proposedName : start + "/" + choice.proposedName;
  std::string path;
  runOnGui([&] {
    // The engine asks its own overwrite question where it needs one.
    path = toUtf8(QFileDialog::getSaveFileName(owner_.data(), fromUtf8(choice.title),
                                               fromUtf8(start), fromUtf8(choice.filter), nullptr,
                                               QFileDialog::DontConfirmOverwrite));
  });
  return path;
}

std::string QtUi::chooseFolder(const std::string& title, const std::string& start) {
  std::string path;
  runOnGui([&] {
    path = toUtf8(QFileDialog::getExistingDirectory(owner_.data(), fromUtf8(title), fromUtf8(start),
                                                    QFileDialog::ShowDirsOnly));
  });
  return path;
}

void QtUi::runProgressDialog(const ProgressDialogSpec& spec) {
  if (!onGuiThread()) return;  // only the GUI thread runs modal dialogs
  {
    std::lock_guard<std::mutex> lock(linesMutex_);
    lines_[0] = spec.line1;
    lines_[1] = spec.line2;
  }
  CStopDlg dialog(owner_.data(), fromUtf8(spec.line1), fromUtf8(spec.line2), spec.autoCloseMs);
  dialog.setProgressProbe(spec.progress);
  runControl().timedOut = 0;
  dialog_ = &dialog;
  appState().progressDialog = &dialog;
  runControl().progressOpen = 1;
  setMessageHandler(WM_CLOSE_PROGRESS, [this](const Message&) {
    if (dialog_) dialog_->closeSoon();
  });
  // The nested loop of exec() keeps dispatching posted messages (see MessagePump).
  dialog.exec();
  clearMessageHandler(WM_CLOSE_PROGRESS);
  dialog_ = nullptr;
}

void QtUi::setProgressText(int line, const std::string& text) {
  if (line != 1 && line != 2) return;
  {
    std::lock_guard<std::mutex> lock(linesMutex_);
    lines_[line - 1] = text;
  }
  auto apply = [this, line] {
    if (!dialog_) return;
    std::string latest;
    {
      std::lock_guard<std::mutex> lock(linesMutex_);
      latest = lines_[line - 1];
    }
    dialog_->setLine(line, fromUtf8(latest));
  };
  if (onGuiThread())
    apply();
  else
    QMetaObject::invokeMethod(&context_, apply, Qt::QueuedConnection);
}

void QtUi::refreshPage(PageId page) {
  if (!refresh_) return;
  if (onGuiThread()) {
    refresh_(page);
    return;
  }
  // From the replay thread the refresh is handed over without waiting: the
  // GUI thread may itself be waiting for the replay thread (a stopped run).
  QMetaObject::invokeMethod(
      &context_,
      [this, page] {
        if (refresh_) refresh_(page);
      },
      Qt::QueuedConnection);
}

}  // namespace kv2
