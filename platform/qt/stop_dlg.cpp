/*
 * Builds the modal progress dialog (two text lines, Stop and Minimize buttons) and manages its
 * closing with three single-shot timers: a short delayed close after closeSoon, a raise shortly
 * after the first show, and an optional auto-close that restarts as long as the progress probe's
 * number keeps changing. Every exit goes through done, which stops all timers once, sets
 * stopRequested, clears progressOpen and removes itself from appState. Minimising is mirrored onto
 * the owner window in both directions. setProgressProbe belongs right after construction, so the
 * first auto-close check compares against a fresh reading.
 */
#include "platform/qt/stop_dlg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/app_state.h"
#include "platform/ui_hooks.h"

namespace kv2 {

CStopDlg::CStopDlg(QWidget* owner, const QString& line1, const QString& line2, int autoCloseMs)
    : QDialog(owner), owner_(owner) {
  setWindowTitle("KorvaneV2 processing");
  setModal(true);
  setWindowFlag(Qt::WindowMinimizeButtonHint, true);

  line1_ = new QLabel(line1, this);
  line1_->setObjectName(QString::number(kLine1Id));
  line2_ = new QLabel(line2, this);
  line2_->setObjectName(QString::number(kLine2Id));
  line1_->setMinimumWidth(320);

  auto* stopButton = new QPushButton("Stop", this);
  stopButton->setObjectName(QString::number(kStopId));
  // Without auto-default, pressing Enter in the dialog does not trigger Stop or Minimize.
  stopButton->setAutoDefault(false);
  auto* minimizeButton = new QPushButton("Minimize", this);
  minimizeButton->setObjectName(QString::number(kMinimizeId));
  minimizeButton->setAutoDefault(false);
  connect(stopButton, &QPushButton::clicked, this, [this] { stop(); });
  connect(minimizeButton, &QPushButton::clicked, this, [this] { minimizeOwner(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(stopButton);
  buttons->addStretch(1);
  buttons->addWidget(minimizeButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(line1_);
  layout->addWidget(line2_);
  layout->addLayout(buttons);

  closeTimer_.setSingleShot(true);
  closeTimer_.setInterval(kCloseDelayMs);
  connect(&closeTimer_, &QTimer::timeout, this, [this] { reject(); });
  raiseTimer_.setSingleShot(true);
  raiseTimer_.setInterval(300);
  connect(&raiseTimer_, &QTimer::timeout, this, [this] {
    raise();
    activateWindow();
  });
  if (autoCloseMs > 0) {
    autoCloseTimer_.setSingleShot(true);
    autoCloseTimer_.setInterval(autoCloseMs);
    connect(&autoCloseTimer_, &QTimer::timeout, this, [this] {
      // Without a probe, now equals progressSeen_, so the first timeout closes the dialog. With
      // one, a reading of 40 at setup and 55 at the first timeout stores 55 and restarts the
      // timer; 55 again at the next timeout closes it with timedOut set.
      const long long now = progress_ ? progress_() : progressSeen_;
      if (now != progressSeen_) {
        progressSeen_ = now;
        autoCloseTimer_.start();
        return;
      }
      runControl().timedOut = 1;
      reject();
    });
    autoCloseTimer_.start();
  }
  // With the main window minimised the dialog opens minimised as well.
  if (owner_ && owner_->isMinimized()) setWindowState(windowState() | Qt::WindowMinimized);
}

void CStopDlg::setProgressProbe(std::function<long long()> progress) {
  progress_ = std::move(progress);
  progressSeen_ = progress_ ? progress_() : 0;
}

void CStopDlg::setLine(int line, const QString& text) {
  if (line == 1) line1_->setText(text);
  if (line == 2) line2_->setText(text);
}

QString CStopDlg::line(int line) const {
  return line == 1 ? line1_->text() : line == 2 ? line2_->text() : QString();
}

void CStopDlg::closeSoon() {
  // closed_ blocks a restart after the dialog is gone, and the isActive check keeps repeated close
  // messages from pushing the closing further out.
  if (!closed_ && !closeTimer_.isActive()) closeTimer_.start();
}

void CStopDlg::stop() {
  runControl().stopAll = 1;
  reject();
}

void CStopDlg::done(int result) {
  // Every way out passes here: Stop, 1035, the auto-close period, Escape, the close box.
  if (!closed_) {
    closed_ = true;
    autoCloseTimer_.stop();
    closeTimer_.stop();
    raiseTimer_.stop();
    // Set on every close, including a normal end, so the operation can tell that its dialog is
    // gone; only stop() also sets stopAll.
    runControl().stopRequested = 1;
    runControl().progressOpen = 0;
    if (appState().progressDialog == this) appState().progressDialog = nullptr;
  }
  QDialog::done(result);
}

void CStopDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system (for example, a restore), and placed_ limits the
  // shift and raise to the first real show.
  if (placed_ || event->spontaneous() || isMinimized()) return;
  placed_ = true;
  // Beside its default place, so the main window's centre stays visible.
  move(pos() + QPoint(10, 0));
  raiseTimer_.start();
}

void CStopDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Minimising takes the main window down with it, restoring brings it back.
  if (event->type() != QEvent::WindowStateChange || !owner_) return;
  // Each branch acts only when the owner's state differs from the dialog's, so the owner's own
  // state change does not bounce back.
  if (isMinimized() && !owner_->isMinimized())
    owner_->showMinimized();
  else if (!isMinimized() && owner_->isMinimized())
    owner_->showNormal();
}

void CStopDlg::minimizeOwner() {
  if (owner_) owner_->showMinimized();
  // The dialog's own minimise then reaches changeEvent, which finds the owner already minimised
  // and does nothing more.
  showMinimized();
}

}  // namespace kv2
