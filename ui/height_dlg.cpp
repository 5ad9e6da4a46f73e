/*
 * Builds a dialog with two spin boxes for the heights of one object's two ends, each paired with
 * an elevation label and a point label. A spin change goes through setObjectHeight. Only when that
 * reports success are the labels rebuilt from a fresh objectEnds read and heightChanged emitted.
 * Every way of closing the dialog passes through done, which saves the analysis record before the
 * base class finishes.
 */
#include "ui/height_dlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <cmath>

#include "core/analysis_driver.h"
#include "core/app_state.h"
#include "core/object_heights.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "ui/control_id.h"

namespace kv2 {

CHeightDlg::CHeightDlg(AppState& state, int row, QWidget* parent)
    : QDialog(parent), state_(state), row_(row) {
  setWindowTitle("Height Setting");
  setObjectName("CHeightDlg");
  auto* grid = new QGridLayout(this);
  // With no clip table, or no current clip (index below zero), the label shows an empty name.
  const char* clip = state.clips && state.currentClip >= 0
                         ? state.clips->GetTextOrEmpty(state.currentClip, ClipCol::clip_name)
                         : "";
  auto* name = new QLabel(clip, this);
  setControlId(name, kClipNameId);
  grid->addWidget(name, 0, 0, 1, 3);
  const ObjectEnds ends = objectEnds(state, row);
  auto spinner = [&](int which, int id, double km) {
    auto* box = new QSpinBox(this);
    setControlId(box, id);
    box->setRange(kMinObjectHeightKm, kMaxObjectHeightKm);
    box->setSingleStep(1);
    // The starting height is clamped into the spin range and then rounded, e.g. 12.6 shows 13, and
    // a value below kMinObjectHeightKm shows that minimum.
    box->setValue(static_cast<int>(
        std::lround(std::fmin(std::fmax(km, kMinObjectHeightKm), kMaxObjectHeightKm))));
    // The connection is made after the initial setValue, so filling the box does not store a
    // height; which is 1 for the upper box and 2 for the lower.
    connect(box, &QSpinBox::valueChanged, this, [this, which](int km) { onHeight(which, km); });
    return box;
  };
  auto label = [this](int id) {
    auto* made = new QLabel(this);
    setControlId(made, id);
    return made;
  };
  grid->addWidget(new QLabel("H1(km)=", this), 1, 0);
  h1_ = spinner(1, kHeight1Id, ends.h1);
  grid->addWidget(h1_, 1, 1);
  ev1_ = label(kEv1Id);
  grid->addWidget(ev1_, 1, 2);
  point1_ = label(kPoint1Id);
  grid->addWidget(point1_, 2, 0, 1, 3);
  grid->addWidget(new QLabel("H2(km)=", this), 3, 0);
  h2_ = spinner(2, kHeight2Id, ends.h2);
  grid->addWidget(h2_, 3, 1);
  ev2_ = label(kEv2Id);
  grid->addWidget(ev2_, 3, 2);
  point2_ = label(kPoint2Id);
  grid->addWidget(point2_, 4, 0, 1, 3);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(buttons, 5, 0, 1, 3);
  showPoints();
}

void CHeightDlg::showPoints() {
  const ObjectEnds ends = objectEnds(state_, row_);
  ev1_->setText(QString::fromStdString(elevationText(1, ends)));
  ev2_->setText(QString::fromStdString(elevationText(2, ends)));
  point1_->setText(QString::fromStdString(firstPointText(ends)));
  point2_->setText(QString::fromStdString(lastPointText(ends)));
}

void CHeightDlg::onHeight(int which, int km) {
  // A refused height leaves the labels unchanged and emits nothing.
  if (!setObjectHeight(state_, row_, which, km)) return;
  showPoints();
  emit heightChanged();
}

void CHeightDlg::done(int result) {
  // The heights and points go into the clip's record.
  saveAnalysisRecord(state_);
  QDialog::done(result);
}

}  // namespace kv2
