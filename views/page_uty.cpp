/*
 * Builds and runs the Uty page. The constructor lays out check boxes, numeric fields, buttons and
 * two grids in layout units. Each control is bound directly to a field of the shared application
 * settings or state, so editing it writes straight into those values. The batch buttons hand their
 * work to free functions over the application state, several of them fed with listedClips(). The
 * ones that change clips or records then ask every page to refresh. refresh() re-reads the fields,
 * the labels and both grids from the state; it also runs when the page becomes active and after
 * the Move files dialog closes.
 */
#include "views/page_uty.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "analysis/classification_ops.h"
#include "core/app_state.h"
#include "core/capture_log_import.h"
#include "core/clip_file_ops.h"
#include "core/clip_select.h"
#include "core/clip_time_adjust.h"
#include "core/clip_trim.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "core/uty_choices.h"
#include "platform/ui_hooks.h"
#include "reports/object_csv.h"
#include "ui/ck_list.h"
#include "ui/control_id.h"
#include "ui/dispatch_dlg.h"
#include "ui/kd_edit.h"
#include "ui/layout_scale.h"
#include "ui/main_grid_defs.h"
#include "ui/navigation.h"
#include "video/peak_hold.h"
#include "video/replay_thread.h"

namespace kv2 {

CPageUty::CPageUty(QWidget* parent)
    : CClipGridsPage(PageId::Uty, kDialogId, "Uty", "CPageUty", parent) {
  addNavigationButtons(this, 8, 4);
  buildSwitches();
  buildFields();
  buildButtons();
  buildLists();
  // showTexts writes into the catalogue and cache labels that buildButtons creates, so it has to
  // run last.
  showTexts();
}

void CPageUty::buildSwitches() {
  Settings& s = appState().settings;
  auto* group = new QGroupBox("Analyze all param", this);
  placeInLayoutUnits(group, 4, 16, 196, 36);
  // Each entry binds one check box to an int32_t setting that holds 1 when ticked and 0 when not;
  // any nonzero value shows as ticked, and x and y are layout units.
  const struct {
    const char* text;
    int id;
    int32_t* setting;
    int x, y;
  } boxes[] = {
      {"adjust pos", 1145, &s.a_pos, 8, 26},
      {"adjust mag", 1146, &s.a_M, 70, 26},
      {"remask", 1159, &s.a_remake, 132, 26},
      {"MScheck", 1148, &s.a_maskc, 8, 38},
      {"set smag", 1160, &s.a_setsmag, 70, 38},
      {"select err", 1150, &s.a_selecterr, 8, 54},
      {"analyzelog", 1147, &s.a_log, 70, 54},
      {"bbf check", 1149, &s.a_bbfc, 132, 54},
      {"flash aside", kFlashAsideId, &s.a_flashaside, 132, 38},
      {"ecsv", 1151, &s.ecsv, 0, 0},
  };
  for (const auto& b : boxes) {
    auto* box = new QCheckBox(b.text, this);
    setControlId(box, b.id);
    placeInLayoutUnits(box, b.x, b.y, 60, 10);
    box->setChecked(*b.setting != 0);
    int32_t* setting = b.setting;
    // The lambda captures the setting's address, not the loop entry, because boxes is a local
    // array that is gone once the constructor returns.
    connect(box, &QCheckBox::toggled, this, [setting](bool on) { *setting = on ? 1 : 0; });
    if (b.id == 1151) box->hide();  // the ECSV switch is kept out of sight
    switches_.push_back(box);
  }
  trashBox_ = new QCheckBox("TrashBox", this);
  setControlId(trashBox_, kTrashBoxId);
  placeInLayoutUnits(trashBox_, 8, 66, 60, 10);
  trashDir_ = new QCheckBox("TrashDir", this);
  setControlId(trashDir_, kTrashDirId);
  placeInLayoutUnits(trashDir_, 70, 66, 60, 10);
  // Both on in the settings file: the folder wins, as the removal does.
  if (s.trashdir) s.usetrash = 0;
  trashBox_->setChecked(s.usetrash != 0);
  trashDir_->setChecked(s.trashdir != 0);
  // clicked, unlike toggled, is not emitted by setChecked, so setTrash re-ticking both boxes does
  // not call itself again.
  connect(trashBox_, &QCheckBox::clicked, this, [this](bool on) { setTrash(true, on); });
  connect(trashDir_, &QCheckBox::clicked, this, [this](bool on) { setTrash(false, on); });
}

void CPageUty::setTrash(bool box, bool on) {
  Settings& s = appState().settings;
  (box ? s.usetrash : s.trashdir) = on ? 1 : 0;
  // Example: with TrashDir on, clicking TrashBox on sets usetrash to 1 and trashdir to 0, and both
  // boxes are re-ticked from the settings; switching a box off leaves the other as it was.
  if (on) (box ? s.trashdir : s.usetrash) = 0;
  trashBox_->setChecked(s.usetrash != 0);
  trashDir_->setChecked(s.trashdir != 0);
}

// Each field edits the variable it points at in place, clamped to its min and max, so the trim
// head stays within 10..100 and magR within 4..10; the head, tail and mag fields also point at an
// ON flag setting.
void CPageUty::buildFields() {
  AppState& state = appState();
  Settings& s = state.settings;
  // kind, variable, step, min, max, mode, carry, caption, label width, ON flag, x, y, width, id
  defs_ = {{
      {kKdFloat0, &s.a_km1, 1, 1, 1000, kKdClamp, -1, "H1 default(km)", 64, nullptr, 4, 80, 26, 0},
      {kKdFloat0, &s.a_km2, 1, 1, 1000, kKdClamp, -1, "H2 default(km)", 64, nullptr, 4, 93, 26, 0},
      {kKdFloat0, &s.a_h100, 1, 1, 1000, kKdClamp, -1, "H@Vi=100km/s(km)", 64, nullptr, 4, 106, 26,
       0},
      {kKdFloat0, &s.a_h0, 1, 0, 1000, kKdClamp, -1, "H@Vi=0km/s(km)", 64, nullptr, 4, 119, 26, 0},
      {kKdInt, &s.peakf, 1, 1, 1000, kKdClamp, -1, "interval", 64, nullptr, 4, 132, 26, 0},
      {kKdFloat, &state.timeShiftSeconds, 0.1, -1000, 1000, kKdClamp, -1, "+/- sec", 64, nullptr, 4,
       145, 26, 0},
      {kKdInt, &s.u_trimhead, 1, 10, 100, kKdClamp, -1, "head", 34, &s.u_trimheadON, 112, 80, 26,
       0},
      {kKdInt, &s.u_trimtail, 1, 10, 100, kKdClamp, -1, "tail", 34, &s.u_trimtailON, 112, 93, 26,
       0},
      {kKdFloat, &s.u_trimmag, 0.1, -10, 10, kKdClamp, -1, "mag", 34, &s.u_trimmagON, 112, 106, 26,
       0},
      {kKdFloat, &s.magk1, 0.1, -20, 0, kKdClamp, -1, "mag/l", 34, nullptr, 112, 119, 26, 0},
      {kKdFloat, &s.magk2, 0.1, -20, 0, kKdClamp, -1, "--", 34, nullptr, 112, 132, 26, 0},
      {kKdInt, &s.magr, 1, 4, 10, kKdClamp, -1, "magR", 34, nullptr, 112, 145, 26, 0},
  }};
  // The group is given defs_.data(), so defs_ must stay in place as long as the group does;
  // kFieldCount has to match the twelve entries.
  fields_ = new CKDEditGroup(defs_.data(), kFieldCount, kFieldsId, this);
}

void CPageUty::buildButtons() {
  // Every button is 12 layout units high; the helper returns the button so the caller can connect
  // its clicked signal.
  auto button = [this](const char* text, int id, int x, int y, int width) {
    auto* made = new QPushButton(text, this);
    setControlId(made, id);
    placeInLayoutUnits(made, x, y, width, 12);
    return made;
  };
  // The peak button is kept in a member because makePeakHold lets the peak-hold code change its
  // text.
  peakButton_ = button(kMakePeakText, kMakePeakId, 210, 16, 60);
  connect(peakButton_, &QPushButton::clicked, this, [this] { makePeakHold(); });
  connect(button("Trim     a clip", kTrimId, 210, 32, 60), &QPushButton::clicked, this,
          [this] { trimCurrent(); });
  connect(button("Trim All", kTrimAllId, 210, 46, 60), &QPushButton::clicked, this,
          [this] { trimAll(); });
  connect(button("MakeOBJ csv", kObjectCsvId, 210, 62, 60), &QPushButton::clicked, this,
          [this] { writeObjectCsv(); });
  connect(button("Delete a clip", kDeleteClipId, 210, 78, 60), &QPushButton::clicked, this,
          [this] { deleteSelectedClip(); });
  connect(button("Move files", kMoveFilesId, 210, 92, 60), &QPushButton::clicked, this,
          [this] { openMoveFiles(); });
  connect(button("TimeAdjust", kTimeAdjustId, 210, 136, 60), &QPushButton::clicked, this,
          [this] { adjustTimes(); });
  connect(button("Ccsv->A.XML", kCaptureRecordsId, 210, 108, 60), &QPushButton::clicked, this,
          [this] { importCaptureRecords(); });
  connect(button("Ccsv->Prof", kCaptureProfileId, 210, 122, 60), &QPushButton::clicked, this,
          [this] { importCaptureProfile(); });

  auto* catalogueLabel = new QLabel("s-catalog", this);
  placeInLayoutUnits(catalogueLabel, 4, 160, 34, 10);
  catalogue_ = new QLabel(this);
  setControlId(catalogue_, kCatalogueId);
  placeInLayoutUnits(catalogue_, 40, 160, 140, 10);
  connect(button("...", kChooseCatalogueId, 182, 159, 14), &QPushButton::clicked, this,
          [this] { chooseCatalogue(); });
  auto* cacheLabel = new QLabel("cache dir", this);
  placeInLayoutUnits(cacheLabel, 4, 172, 34, 10);
  cacheDir_ = new QLabel(this);
  setControlId(cacheDir_, kCacheDirId);
  placeInLayoutUnits(cacheDir_, 40, 172, 140, 10);
  connect(button("...", kChooseCacheId, 182, 171, 14), &QPushButton::clicked, this,
          [this] { chooseCacheDir(); });
  auto* version = new QLabel(QString::asprintf("KorvaneV2 V%.2f", 3.03), this);
  setControlId(version, kVersionId);
  placeInLayoutUnits(version, 210, 160, 80, 10);
}

void CPageUty::buildLists() {
  AppState& state = appState();
  objectList_ = new CKList(this);
  objectList_->setObjectName("KO5");
  objectList_->Attach(this, utyObjectListDef(), state.objects);
  // The object grid is rebuilt here only when an object table is loaded; the clip grid is filled
  // later by refresh.
  if (state.objects) objectList_->Rebuild(ObjCol::disp, 0);
  clipList_ = new CKList(this);
  clipList_->setObjectName("KC5");
  clipList_->Attach(this, utyClipListDef(), state.clips);
}

void CPageUty::showTexts() {
  const Settings& s = appState().settings;
  catalogue_->setText(QString::fromUtf8(s.catalog));
  cacheDir_->setText(QString::fromUtf8(s.u_cachedir));
}

std::vector<int> CPageUty::listedClips() const {
  std::vector<int> lines;
  // Rows are walked in the grid's display order and each is mapped to its table line, so the batch
  // tools act on exactly what the grid lists, in that order.
  for (int row = 0; row < clipList_->rowCount(); ++row) lines.push_back(clipList_->LineOfRow(row));
  return lines;
}

void CPageUty::onSetActive() {
  // refresh rebuilds the clip grid before focus moves to it.
  refresh();
  clipList_->setFocus();
}

void CPageUty::refresh() {
  AppState& state = appState();
  // busy_ is true only while the fields and grids are being reloaded and reselected.
  busy_ = true;
  fields_->showAll();
  showTexts();
  // Each grid is rebuilt only when its table is loaded, and the current clip or object is then
  // selected again.
  if (state.clips) {
    clipList_->Rebuild();
    clipList_->selectLine(state.currentClip);
  }
  if (state.objects) {
    objectList_->Rebuild(ObjCol::disp, 0);
    objectList_->selectLine(state.currentObject);
  }
  busy_ = false;
}

void CPageUty::makePeakHold() {
  AppState& state = appState();
  // Without the replay thread the button does nothing.
  if (!state.replayThread) return;
  PeakHold& hold = state.peakHold;
  // The hook captures this page, so the peak-hold code can relabel this page's button.
  hold.setButtonText = [this](const char* text) { peakButton_->setText(text); };
  peakHoldButton(state, *state.replayThread, hold);
}

void CPageUty::trimCurrent() {
  AppState& state = appState();
  if (!state.replayThread) return;
  TrimCurrentClip(state, *state.replayThread);
  // Trimming changes clips, so every page is refreshed afterwards.
  uiHooks().refreshPage(PageId::All);
}

void CPageUty::trimAll() {
  AppState& state = appState();
  if (!state.replayThread) return;
  // Only the clips listed in the grid are trimmed, in display order.
  TrimListedClips(state, *state.replayThread, listedClips());
  uiHooks().refreshPage(PageId::All);
}

void CPageUty::adjustTimes() {
  // The wait cursor covers the whole adjustment; set and restore are paired so that Qt's
  // override-cursor stack stays balanced.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  AdjustListedClipTimes(appState(), listedClips());
  QApplication::restoreOverrideCursor();
  uiHooks().refreshPage(PageId::All);
}

void CPageUty::importCaptureRecords() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  CaptureLogToRecords(appState(), {}, nullptr);
  QApplication::restoreOverrideCursor();
  uiHooks().refreshPage(PageId::All);
}

void CPageUty::importCaptureProfile() {
  CaptureLogToProfile(appState());
  uiHooks().refreshPage(PageId::All);
}

void CPageUty::writeObjectCsv() { WriteObjectCsv(appState(), listedClips()); }

void CPageUty::openMoveFiles() {
  // The dialog runs modally over the listed clips, and the page is refreshed only after it closes.
  CDispatchDlg dialog(appState(), listedClips(), this);
  dialog.exec();
  refresh();
}

void CPageUty::chooseCatalogue() {
  // The labels are re-read only when ChooseStreamCatalogue returns true.
  if (ChooseStreamCatalogue(appState())) showTexts();
}

void CPageUty::chooseCacheDir() {
  ChooseCacheDirectory(appState());
  // The label is re-read whether or not the choice changed anything.
  showTexts();
}

void CPageUty::objectChosen() {
  // Only these four pages and this one are refreshed, not all pages.
  for (PageId id : {PageId::View, PageId::MaskEditor, PageId::TrailMap, PageId::GroundMap})
    uiHooks().refreshPage(id);
  refresh();
}

}  // namespace kv2
