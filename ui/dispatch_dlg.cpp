/*
 * Builds the "Move files" dialog: check boxes for the dispatch criteria, an E-class grid bound to
 * the app state's E-class table, a destination field tied to settings.deldir, and count, move,
 * copy and delete buttons. Each action reads the check boxes into a DispatchCriteria and passes
 * it, with the listed clip lines, to the file operations. Those operations report progress through
 * a status label that is painted as they run. Move and copy first write the destination field back
 * into the settings and count again; move and delete then ask every page to refresh.
 */
#include "ui/dispatch_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <iterator>

#include "core/app_state.h"
#include "core/storage/table_schemas.h"
#include "platform/ui_hooks.h"
#include "ui/ck_list.h"
#include "ui/control_id.h"

namespace kv2 {

namespace {
// Two grid entries: the E-class column and the target column of the E-class table.
const CKListColumn kTargetColumns[] = {
    {EClassCol::e_class, 1, 1, 90, nullptr, 0, nullptr},
    {EClassCol::target, 1, 0, 44, nullptr, 0, nullptr},
};
// Placed by the dialog's layout, not by layout units.
const CKListDef kTargetList = {0,
                               0,
                               0,
                               0,
                               static_cast<int>(std::size(kTargetColumns)),
                               0,
                               0,
                               0,
                               0,
                               0,
                               1,
                               EClassCol::dline3,
                               EClassCol::itemdata3,
                               1,
                               kTargetColumns,
                               nullptr};
}  // namespace

CDispatchDlg::CDispatchDlg(AppState& state, std::vector<int> listed, QWidget* parent)
    : QDialog(parent), state_(state), listed_(std::move(listed)) {
  setWindowTitle("Move files");
  setObjectName("CDispatchDlg");
  // Each check box and button gets its numeric id as object name, so findControl can reach it.
  auto box = [this](const char* text, int id) {
    auto* made = new QCheckBox(text, this);
    setControlId(made, id);
    return made;
  };
  timeInterval_ = box("time interval clips *=*", kTimeIntervalId);
  nonClassified_ = box("non classified clips __*", kNonClassifiedId);
  eClass_ = box("e-class clips _*", kEClassId);
  records_ = box("*A.XML files", kRecordsId);
  thumbnails_ = box("*T.jpg files", kThumbnailsId);
  auto* target = new QGroupBox("Target", this);
  auto* targetLayout = new QVBoxLayout(target);
  targetLayout->addWidget(timeInterval_);
  targetLayout->addWidget(nonClassified_);
  targetLayout->addWidget(eClass_);
  auto* only = new QGroupBox("delete only", this);
  auto* onlyLayout = new QVBoxLayout(only);
  onlyLayout->addWidget(records_);
  onlyLayout->addWidget(thumbnails_);

  eClasses_ = new CKList(this);
  eClasses_->setObjectName("KE4");
  // No page: the dialog's layout places the grid, and toggling a target
  // needs no message.
  eClasses_->Attach(nullptr, kTargetList, state.eClasses);
  // Without an E-class table the grid stays attached but empty.
  if (state.eClasses) eClasses_->Rebuild();
  eClasses_->setMinimumHeight(120);

  // The field starts from the stored destination folder, read as UTF-8.
  destination_ = new QLineEdit(QString::fromUtf8(state.settings.deldir), this);
  setControlId(destination_, kDestinationId);
  // Finishing an edit writes the text straight back into the settings.
  connect(destination_, &QLineEdit::editingFinished, this, [this] { takeDestination(); });
  auto* browse = new QPushButton("...", this);
  setControlId(browse, kBrowseId);
  connect(browse, &QPushButton::clicked, this, [this] {
    const std::string chosen =
        uiHooks().chooseFolder("destination directory", state_.settings.deldir);
    // An empty result means the folder chooser was cancelled, and the field keeps its text.
    if (chosen.empty()) return;
    destination_->setText(QString::fromUtf8(chosen.c_str()));
    takeDestination();
  });

  auto button = [this](const char* text, int id) {
    auto* made = new QPushButton(text, this);
    setControlId(made, id);
    return made;
  };
  QPushButton* countButton = button("Count", kCountId);
  countText_ = new QLabel(this);
  setControlId(countText_, kCountTextId);
  status_ = new QLabel(this);
  setControlId(status_, kStatusId);
  status_->setWordWrap(true);
  QPushButton* moveButton = button("Move clips", kMoveId);
  QPushButton* copyButton = button("Copy clips", kCopyId);
  QPushButton* deleteButton = button("Delete clip files", kDeleteId);
  QPushButton* close = button("Close", 2);
  connect(countButton, &QPushButton::clicked, this, [this] { count(); });
  connect(moveButton, &QPushButton::clicked, this, [this] { move(); });
  connect(copyButton, &QPushButton::clicked, this, [this] { copy(); });
  connect(deleteButton, &QPushButton::clicked, this, [this] { removeFiles(); });
  // Close only accepts the dialog; nothing is stored or undone by it.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QGridLayout(this);
  layout->addWidget(target, 0, 0);
  layout->addWidget(only, 1, 0);
  // The grid fills the right-hand column beside both check-box groups. The destination, count,
  // action and status rows each span both columns below.
  layout->addWidget(eClasses_, 0, 1, 2, 1);
  auto* destinationRow = new QHBoxLayout;
  destinationRow->addWidget(new QLabel("destination", this));
  destinationRow->addWidget(destination_, 1);
  destinationRow->addWidget(browse);
  layout->addLayout(destinationRow, 2, 0, 1, 2);
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(countButton);
  countRow->addWidget(countText_, 1);
  layout->addLayout(countRow, 3, 0, 1, 2);
  auto* actions = new QHBoxLayout;
  actions->addWidget(moveButton);
  actions->addWidget(copyButton);
  actions->addWidget(deleteButton);
  actions->addStretch(1);
  actions->addWidget(close);
  layout->addLayout(actions, 4, 0, 1, 2);
  layout->addWidget(status_, 5, 0, 1, 2);
  resize(520, 360);
}

void CDispatchDlg::takeDestination() {
  const QByteArray text = destination_->text().toUtf8();
  // snprintf cuts a path longer than the deldir buffer and always terminates it.
  std::snprintf(state_.settings.deldir, sizeof state_.settings.deldir, "%s", text.constData());
}

DispatchCriteria CDispatchDlg::criteria() const {
  // A snapshot of the check boxes, read anew by each action.
  DispatchCriteria c;
  c.timeInterval = timeInterval_->isChecked();
  c.nonClassified = nonClassified_->isChecked();
  c.eClass = eClass_->isChecked();
  c.analysisRecords = records_->isChecked();
  c.thumbnails = thumbnails_->isChecked();
  return c;
}

void CDispatchDlg::count() {
  // Counts the listed clips that match the current criteria and shows targetCountText's summary of
  // the result.
  countText_->setText(
      QString::fromUtf8(targetCountText(CountTargets(state_, listed_, criteria())).c_str()));
}

namespace {
StatusLine statusLineOf(QLabel* status) {
  // Each progress text replaces the label's text. Pending events then run with user input
  // excluded, so clicks made meanwhile wait until a later processEvents call that includes user
  // input.
  return [status](const std::string& text) {
    status->setText(QString::fromUtf8(text.c_str()));
    // The line shows while the files go.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
}
}  // namespace

void CDispatchDlg::move() {
  // The destination field is taken even if its edit was never finished, and the count is
  // refreshed, before any file moves.
  takeDestination();
  count();
  MoveClips(state_, listed_, criteria(), statusLineOf(status_));
  uiHooks().refreshPage(PageId::All);
}

void CDispatchDlg::copy() {
  takeDestination();
  count();
  // Unlike move, no page refresh follows here.
  CopyClips(state_, listed_, criteria(), statusLineOf(status_));
}

void CDispatchDlg::removeFiles() {
  // The dialog closes and the pages refresh only when DeleteListedClipFiles returns true;
  // otherwise the dialog stays open with its status line. The destination field is not read here.
  if (DeleteListedClipFiles(state_, listed_, criteria(), statusLineOf(status_))) {
    uiHooks().refreshPage(PageId::All);
    accept();
  }
}

}  // namespace kv2
