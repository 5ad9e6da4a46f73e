// The progress dialog of long operations (analysis of all clips, profile
// adjustment, trimming, peak-hold images). It runs modally: its nested loop
// keeps draining the main-thread queue, which is how the operation proceeds.
// Stop sets stopAll; every way of closing sets stopRequested.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>

class QLabel;
class QPushButton;

namespace kv2 {

class CStopDlg : public QDialog {
 public:
  // Control identifiers (object names of the child widgets).
  static constexpr int kLine1Id = 1101;
  static constexpr int kLine2Id = 1102;
  static constexpr int kStopId = 1100;
  static constexpr int kMinimizeId = 1121;
  // Delay between message 1035 and the closing.
  static constexpr int kCloseDelayMs = 500;

  // owner: the main window (may be null); autoCloseMs 0 keeps it open.
  CStopDlg(QWidget* owner, const QString& line1, const QString& line2, int autoCloseMs);

  // The dialog's auto-close waits while progress() changes (see
  // ProgressDialogSpec::progress).
  void setProgressProbe(std::function<long long()> progress);
  void setLine(int line, const QString& text);
  QString line(int line) const;
  // Message 1035: the operation has ended, close shortly.
  void closeSoon();
  // The Stop button: sets stopAll, then closes.
  void stop();

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void minimizeOwner();

  QPointer<QWidget> owner_;
  QLabel* line1_;
  QLabel* line2_;
  QTimer autoCloseTimer_;
  std::function<long long()> progress_;
  long long progressSeen_ = 0;
  QTimer closeTimer_;
  QTimer raiseTimer_;
  bool placed_ = false;
  bool closed_ = false;
};

}  // namespace kv2
