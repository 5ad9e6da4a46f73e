/*
 * Runs the pointing sensitivity series on the app state and shows its report in a dialog that does
 * not block and frees itself. runPointingSeriesShown picks the given steps or the desktop's, hands
 * them to runPointingSeries, and builds and opens pointingSeriesDialog only when runs came back.
 */
#include "astro/pages/pointing_series_view.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/analysis_run_lifecycle.h"
#include "core/app_state.h"
#include "reports/period_summary.h"

namespace kv2 {

PointingSeriesSteps desktopPointingSteps() {
  PointingSeriesSteps steps;
  steps.analyze = [](AppState& state) { return analyzeClip(state); };
  steps.writeSummary = [](AppState& state, int group) { return WritePeriodSummary(state, group); };
  return steps;
}

std::vector<PointingRun> runPointingSeriesShown(QWidget* parent, const PointingSeriesSteps& steps) {
  // A steps object whose analyze is empty counts as none given, so the default argument falls back
  // to analyzeClip and WritePeriodSummary; writeSummary alone is not checked.
  const std::vector<PointingRun> runs =
      runPointingSeries(appState(), steps.analyze ? steps : desktopPointingSteps());
  // open() returns at once, so the runs are returned while the window is still up; an empty series
  // opens no window.
  if (!runs.empty()) pointingSeriesDialog(parent, runs)->open();
  return runs;
}

QDialog* pointingSeriesDialog(QWidget* parent, const std::vector<PointingRun>& runs) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName("pointingSeries");
  dialog->setWindowTitle("pointing test");
  // The dialog deletes itself when closed, so the caller holds no pointer to it afterwards.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* text = new QPlainTextEdit(dialog);
  text->setReadOnly(true);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text->setPlainText(QString::fromStdString(pointingSeriesReport(runs)));
  text->setMinimumSize(520, 420);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(text);
  layout->addWidget(buttons);
  return dialog;
}

}  // namespace kv2
