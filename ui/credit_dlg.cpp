/*
 * Builds the non-modal start-up window: a large bold version label and two status labels, all
 * found later by their control ids. setStatus updates a label and paints it at once while start-up
 * still holds the GUI thread.
 */
#include "ui/credit_dlg.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>

#include "ui/control_id.h"

namespace kv2 {

namespace {
constexpr double kProgramVersion = 3.03;
}

QString versionText() {
  char text[64];
  std::snprintf(text, sizeof text, "KorvaneV2 V%4.2f", kProgramVersion);
  return QString::fromLatin1(text);
}

CCreditDlg::CCreditDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("KorvaneV2");
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 18, 24, 18);
  auto* version = new QLabel(versionText(), this);
  setControlId(version, kVersionId);
  QFont big = version->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  version->setFont(big);
  layout->addWidget(version);
  layout->addSpacing(12);
  // Ground map first, then the star catalogue, as they load.
  for (int id : {kGroundMapId, kStarMapId}) {
    // Both status labels start empty and at least 360 pixels wide until setStatus fills them.
    auto* line = new QLabel(this);
    setControlId(line, id);
    line->setMinimumWidth(360);
    layout->addWidget(line);
  }
}

void CCreditDlg::setStatus(int controlId, const QString& text) {
  // An id with no matching QLabel child changes nothing, but pending events are still processed.
  if (auto* label = findControl<QLabel>(this, controlId)) {
    label->setText(text);
    // repaint paints the label immediately instead of scheduling an update.
    label->repaint();
  }
  // Start-up keeps the GUI thread busy, so the new text is painted here.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString CCreditDlg::status(int controlId) const {
  // An unknown id gives an empty string.
  auto* label = findControl<QLabel>(this, controlId);
  return label ? label->text() : QString();
}

}  // namespace kv2
