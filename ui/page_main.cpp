/*
 * Builds the Main page and turns its clicks and list messages into engine calls on the shared
 * appState(), whose directory, clip and object tables feed the three lists. Each command follows
 * one path: an engine call changes the tables or the current clip, the affected lists are rebuilt
 * from the tables, and refreshAllPages asks the other pages to redraw through uiHooks().
 * Directory-cell double clicks are posted as messages, so they reach onMessage like the list's own
 * commands. There, lineOfMessage resolves and checks the table line before any edit. The date
 * controls edit appState().settings in place through pointers stored in dateDefs_.
 */
#include "ui/page_main.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <ctime>

#include "core/analysis_driver.h"
#include "core/app_state.h"
#include "core/clip_file_ops.h"
#include "core/clip_list.h"
#include "core/clip_reanalysis.h"
#include "core/clip_record_rewrite.h"
#include "core/clip_select.h"
#include "core/engine_slots.h"
#include "core/night_profile.h"
#include "core/storage/table_schemas.h"
#include "platform/ui_hooks.h"
#include "reports/period_summary.h"
#include "reports/report_xml.h"
#include "ui/change_class_dlg.h"
#include "ui/ck_list.h"
#include "ui/control_id.h"
#include "ui/k_dlg.h"
#include "ui/kd_edit.h"
#include "ui/layout_scale.h"
#include "ui/main_grid_defs.h"
#include "ui/navigation.h"
#include "ui/ui_windows.h"

namespace kv2 {

namespace {

// Three columns of the "KD" list. DirEntry below names the same entries in the same order, and the
// first column carries WM_DIR_ONLY_THIS with its "only this" caption.
const CKListColumn kDirColumns[] = {
    {DirCol::use, 1, 1, 34, nullptr, WM_DIR_ONLY_THIS, "only this"},
    {DirCol::dir, 1, 1, 300, nullptr, 0, nullptr},
    {DirCol::profile, 1, 1, 120, nullptr, 0, nullptr},
};
// The list posts WM_DIR_DELETE and WM_DIR_ALL_ON. Its columns come from kDirColumns, and the name
// "KD" matches the object name given to dirList_ in buildDirectoryList.
const CKListDef kDirList = {18,
                            78,
                            4,
                            -4,
                            3,
                            0,
                            0,
                            0,
                            WM_DIR_DELETE,
                            WM_DIR_ALL_ON,
                            1,
                            DirCol::dline,
                            DirCol::itemdata,
                            0,
                            kDirColumns,
                            "KD"};
// Registration runs during static initialisation, before any page is built; the stored value is
// kept only for that side effect.
[[maybe_unused]] const int kDirListRegistered = RegisterListLayout(kDirList);

// Entry indices compared in the cell activator; any entry that is neither eUse nor eDir opens the
// profile choice.
enum DirEntry { eUse, eDir, eProfile };

}  // namespace

CPageMain::CPageMain(QWidget* parent)
    : CKPage(PageId::Main, kDialogId, "Main", "CPageMain", parent) {
  // The Main page fixes the layout scale for every grid and for the sheet split.
  layoutScale() = measureLayoutScale(font());
  addNavigationButtons(this, 8, 4);
  buildDirectoryList();
  buildDateControls();
  // The clip lists must exist before the action buttons, because buildActionButtons calls
  // showClipCount, which reads clipList_'s row count.
  buildClipLists();
  buildActionButtons();
  // The analysis loads each clip the way a click on its row does, calibrates
  // it first in "analyze all" and writes its record.
  installEngineSlots(analysisDriver());
}

// The modifier state is read at the moment of the click, so Ctrl held while pressing "analyze all"
// or "> Mcsv" changes that one run only.
static bool ctrlKeyHeld() {
  return QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
}

void CPageMain::buildActionButtons() {
  // Every action button is 12 layout units high; only its text, control id, place and width vary.
  auto button = [this](const char* text, int id, int x, int y, int width) {
    auto* made = new QPushButton(text, this);
    setControlId(made, id);
    placeInLayoutUnits(made, x, y, width, 12);
    return made;
  };
  connect(button("read dir", kReadDirId, 118, 80, 40), &QPushButton::clicked, this,
          [this] { readDirectories(); });
  // The label is filled at once, so the count of the rows listed at start-up shows before any
  // scan.
  clipCount_ = new QLabel(this);
  setControlId(clipCount_, kClipCountId);
  placeInLayoutUnits(clipCount_, 160, 82, 60, 10);
  showClipCount();
  connect(button("=time", kSameTimeId, 228, 80, 34), &QPushButton::clicked, this,
          [this] { checkSameTimes(); });
  connect(button("^", kFirstClipId, 112, 96, 14), &QPushButton::clicked, this,
          [this] { selectFirstClip(); });
  connect(button("A", kAnalyzeClipId, 128, 96, 14), &QPushButton::clicked, this,
          [this] { analyzeCurrentClip(); });
  connect(button("analyze all", kAnalyzeAllId, 144, 96, 46), &QPushButton::clicked, this,
          [this] { analyzeAllClips(ctrlKeyHeld()); });
  connect(button("> Mcsv", kSummaryId, 192, 96, 34), &QPushButton::clicked, this,
          [this] { exportSummary(ctrlKeyHeld()); });
  connect(button("> Rxml", kReportId, 228, 96, 34), &QPushButton::clicked, this,
          [this] { exportReport(); });
  connect(button("delete a clip", kDeleteClipId, 264, 80, 52), &QPushButton::clicked, this,
          [this] { deleteSelectedClip(); });
  connect(button("delete a obj", kDeleteObjectId, 264, 96, 52), &QPushButton::clicked, this,
          [this] { deleteSelectedObject(); });
}

void CPageMain::deleteSelectedClip() {
  AppState& state = appState();
  const int row = clipList_->selectedRow();
  // Both tables and a selected row are required; a DeleteClip that fails leaves the lists and the
  // current clip as they were.
  if (!state.clips || !state.objects || row < 0) return;
  if (!DeleteClip(state, clipList_->LineOfRow(row))) return;
  clipList_->Rebuild();
  // With 5 rows and row 4 deleted, rows becomes 4 and min(4, 3) selects row 3, the new last row.
  const int rows = clipList_->rowCount();
  if (rows > 0) {
    // The row now at the same place (the last one when the last was deleted).
    clipList_->selectRow(std::min(row, rows - 1));
    loadClip(clipList_->lineNearRow(row));
  } else {
    // With no rows left, nothing is selected and -1 is passed on as the clip to load.
    clipList_->selectRow(-1);
    loadClip(-1);
  }
  showClipCount();
}

void CPageMain::deleteSelectedObject() {
  AppState& state = appState();
  const int row = objectList_->selectedRow();
  // Both the clip list and the object list are rebuilt, and the clip row is reselected from
  // appState().currentClip.
  if (!state.clips || !state.objects || row < 0) return;
  DeleteObject(state, objectList_->LineOfRow(row));
  // A record that could not be written was reported; the lists show the tables either way.
  clipList_->Rebuild();
  selectCurrentClipRow();
  objectList_->Rebuild(ObjCol::disp, 0);
  // The row now at the same place is shown selected; the current object is the
  // clip's first.
  if (objectList_->rowCount() > 0) objectList_->selectRow(std::min(row, objectList_->rowCount() - 1));
  refreshAllPages();
}

void CPageMain::saveEditedRow(CKList* list, int row) {
  // Rows outside the list are ignored; a valid row is mapped to its table line. A row of the clip
  // list rewrites the clip record, and a row of any other list rewrites the object record.
  if (row < 0 || row >= list->rowCount()) return;
  const int line = list->LineOfRow(row);
  if (list == clipList_)
    RewriteClipRecord(appState(), line);
  else
    RewriteObjectRecord(appState(), line);
}

void CPageMain::changeClass() {
  AppState& state = appState();
  // The dialog is opened only when an object table exists and an object is current. On Cancel,
  // nothing is rebuilt.
  if (!state.objects || state.currentObject < 0) return;
  CChangeClassDlg dialog(state, this);
  if (dialog.exec() != QDialog::Accepted) return;
  clipList_->Rebuild();
  selectCurrentClipRow();
  objectList_->Rebuild(ObjCol::disp, 0);
  refreshAllPages();
}

void CPageMain::showClipCount() {
  // The count is of rows the clip list shows, not of lines in the clip table.
  clipCount_->setText(QString::asprintf("%d clips", clipList_->rowCount()));
}

void CPageMain::checkSameTimes() {
  if (appState().clips) SameTimeCheck(appState());
}

void CPageMain::refreshAllPages() {
  // The other pages show the current clip; this page keeps its selection.
  for (PageId id : {PageId::ProfileAnalyze, PageId::Class, PageId::Plot, PageId::Uty, PageId::View,
                    PageId::MaskEditor, PageId::TrailMap, PageId::GroundMap})
    uiHooks().refreshPage(id);
}

void CPageMain::readDirectories() {
  ReadDirectories(appState());
  // The scan loaded the first clip; refresh selects its row.
  refresh();
  refreshAllPages();
}

// The current clip's table line is mapped back to its row in the list.
void CPageMain::selectCurrentClipRow() {
  clipList_->selectLine(appState().currentClip);
}

void CPageMain::loadClip(int line) {
  // The line goes to LoadClip unchanged, including the negative values callers pass (-1 when no
  // row remains, -2 from onClipRowSelected). The object list is then rebuilt for whatever clip is
  // current afterwards.
  if (!appState().clips)  // no clip table yet: nothing to load
    appState().currentClip = -1;
  else
    LoadClip(appState(), line);
  if (appState().objects) objectList_->Rebuild(ObjCol::disp, 0);
  refreshAllPages();
}

void CPageMain::selectFirstClip() {
  // On an empty list the button does nothing and the current clip stays as it was.
  if (clipList_->rowCount() == 0) return;
  clipList_->selectRow(0);
  loadClip(clipList_->LineOfRow(0));
}

void CPageMain::analyzeCurrentClip() {
  if (!currentClipPresent(appState())) return;
  // The mask editor shows the run's lit pixels and objects.
  if (uiWindows().mainWindow && !pageShown(PageId::MaskEditor))
    uiWindows().mainWindow->showPage(PageId::MaskEditor);
  // After the run, refresh reselects the current clip's row and rebuilds the lists on this page;
  // refreshAllPages then updates the others.
  analyzeClipAfresh(appState());
  refresh();
  refreshAllPages();
}

void CPageMain::analyzeAllClips(bool onlyUnclassified) {
  if (!appState().clips) return;
  // The pass over all clips comes first, then the night-profile analysis. The page redraws only
  // after both have finished.
  analyzeAll(appState(), onlyUnclassified);
  analyzeWithNightProfiles(appState());
  refresh();
  refreshAllPages();
}

void CPageMain::exportSummary(bool ctrlHeld) { WritePeriodSummary(appState(), 0, ctrlHeld); }

void CPageMain::exportReport() { WriteReport(appState()); }

void CPageMain::buildClipLists() {
  clipList_ = new CKList(this);
  clipList_->setObjectName("KC");
  // Each list is attached to its table even while that table is null; every later Rebuild is
  // guarded by a check of the table.
  clipList_->Attach(this, mainClipListDef(), appState().clips);
  objectList_ = new CKList(this);
  objectList_->setObjectName("KO");
  objectList_->Attach(this, mainObjectListDef(), appState().objects);
  // Only the objects marked as the current clip's are listed.
  if (appState().objects) objectList_->Rebuild(ObjCol::disp, 0);
}

NavigableGrid* CPageMain::clipGrid() { return clipList_; }
NavigableGrid* CPageMain::objectGrid() { return objectList_; }

void CPageMain::onClipRowSelected() {
  // Without a selected row the current clip is none and nothing else happens.
  const int line = clipList_->selectedLine();
  if (line < 0) {
    appState().currentClip = -1;
    return;
  }
  // On a map the row of the clip already loaded takes that clip off it.
  if (line == appState().currentClip &&
      (pageShown(PageId::TrailMap) || pageShown(PageId::GroundMap)))
    loadClip(-2);
  else
    loadClip(line);
}

bool CPageMain::pageShown(PageId id) {
  // A page that was never registered counts as not shown.
  const CKPage* page = uiWindows().page(id);
  return page && page->active();
}

void CPageMain::onObjectRowSelected() {
  const int line = objectList_->selectedLine();
  // A click that selects no row keeps the current object unchanged.
  if (line >= 0) appState().currentObject = line;
}

void CPageMain::buildDirectoryList() {
  dirList_ = new CKList(this);
  dirList_->setObjectName("KD");
  // The list is attached even when appState().clipDirs is null. Every later use of it, in refresh,
  // applyAllUse and lineOfMessage, checks the table first.
  dirList_->Attach(this, kDirList, appState().clipDirs);
  // A double click on a cell runs that cell's command.
  dirList_->setCellActivator([this](int row, int entry) {
    const intptr_t line = dirList_->LineOfRow(row);
    const uint32_t message = entry == eUse   ? WM_DIR_TOGGLE_USE
                             : entry == eDir ? WM_DIR_CHOOSE_DIR
                                             : WM_DIR_CHOOSE_PROFILE;
    // The table line travels in lParam, which is where lineOfMessage reads it for these three
    // commands.
    postMessage(message, 0, line);
    return true;
  });

  auto button = [this](const char* text, int id, int x) {
    auto* made = new QPushButton(text, this);
    setControlId(made, id);
    placeInLayoutUnits(made, x, 80, 36, 12);
    return made;
  };
  connect(button("add", kAddDirId, 4), &QPushButton::clicked, this, [this] {
    // A negative result means no directory line was added, so the list is not rebuilt.
    if (AddClipDirectory(appState()) >= 0) dirList_->Rebuild();
  });
  // These buttons take the same path as the WM_DIR_ALL_ON and WM_DIR_ALL_OFF messages.
  connect(button("allon", kAllOnId, 42), &QPushButton::clicked, this, [this] { applyAllUse(1); });
  connect(button("alloff", kAllOffId, 80), &QPushButton::clicked, this, [this] { applyAllUse(0); });
}

void CPageMain::buildDateControls() {
  Settings& settings = appState().settings;
  modes_ = new QButtonGroup(this);
  const struct {
    const char* text;
    int id;
    int x;
  } modes[] = {{"all", kRangeAllId, 4}, {"range", kRangeId, 34}, {"latest", kLatestId, 70}};
  for (int mode = 0; mode < 3; ++mode) {
    auto* radio = new QRadioButton(modes[mode].text, this);
    setControlId(radio, modes[mode].id);
    placeInLayoutUnits(radio, modes[mode].x, 96, 34, 10);
    // Each radio's group id equals its mode index (0 all, 1 range, 2 latest), so settings.dirrange
    // selects the button directly.
    modes_->addButton(radio, mode);
  }
  // A dirrange outside 0..2 has no button, so button() returns null and no radio starts checked.
  if (QAbstractButton* current = modes_->button(settings.dirrange)) current->setChecked(true);
  connect(modes_, &QButtonGroup::idClicked, this, [this](int mode) { setDateMode(mode); });

  //             kind    variable          step min   max   mode       carry  caption label
  dateDefs_ = {
      {{kKdInt, &settings.Y, 1, 1980, 2200, kKdClamp, -1, "Y", 8, nullptr, 4, 110, 24, 0},
       {kKdInt, &settings.M, 1, 1, 12, kKdWrap, kYear, "M", 8, nullptr, 48, 110, 14, 0},
       {kKdInt, &settings.D, 1, 1, 31, kKdWrap, kMonth, "D", 8, nullptr, 82, 110, 14, 0},
       {kKdInt, &settings.H, 1, 0, 23, kKdClamp, -1, "H", 8, nullptr, 116, 110, 14, 0},
       {kKdInt, &settings.days, 1, 1, 3650, kKdClamp, -1, "days", 18, nullptr, 150, 110, 20, 0}}};
  // The group receives pointers into dateDefs_, a member array that lives as long as the page. The
  // definitions in turn point at fields of appState().settings, so an edit changes the settings
  // directly.
  dateFields_ = new CKDEditGroup(dateDefs_.data(), kDateFieldCount, kDateFieldsId, this);
  connect(dateFields_, &CKDEditGroup::spun, this,
          [this](int index, int direction) { afterDateSpin(index, direction); });
  connect(dateFields_, &CKDEditGroup::valueChanged, this, [this](int index) {
    // In "latest" mode the start follows the day count and the hour.
    if (appState().settings.dirrange == 2 && (index == kDays || index == kHour)) setDateMode(2);
  });
}

void CPageMain::afterDateSpin(int index, int direction) {
  Settings& settings = appState().settings;
  // Only a spin of the year, month or day is normalised. The last argument is true only when the
  // day was spun upwards; the hour and the day count are left as spun.
  if (index == kYear || index == kMonth || index == kDay) {
    normaliseSpunDate(&settings.Y, &settings.M, &settings.D, index == kDay && direction > 0);
    dateFields_->showAll();
  }
}

void CPageMain::setDateMode(int mode) {
  Settings& settings = appState().settings;
  settings.dirrange = mode;
  // setChecked does not emit idClicked, so checking the radio from code does not call setDateMode
  // again.
  if (QAbstractButton* radio = modes_->button(mode); radio && !radio->isChecked())
    radio->setChecked(true);
  // Latest mode sets the start date from the current time at each call. That happens when the
  // radio is chosen and again each time the day count or hour changes.
  if (mode == 2) {
    setLatestStartDate(settings, std::time(nullptr));
    dateFields_->showAll();
  }
}

void CPageMain::applyAllUse(uint32_t use) {
  // Without a directory table the flags stay as they are and the list is not rebuilt.
  if (!appState().clipDirs) return;
  setAllDirectoriesUse(*appState().clipDirs, use);
  dirList_->Rebuild();
}

void CPageMain::refresh() {
  // Each list is rebuilt only when its table exists; the date fields and the clip count are
  // redrawn every time.
  if (appState().clipDirs) dirList_->Rebuild();
  if (appState().clips) {
    clipList_->Rebuild();
    // The row of the clip loaded last (by a scan, an analysis or a click).
    selectCurrentClipRow();
  }
  if (appState().objects) objectList_->Rebuild(ObjCol::disp, 0);
  dateFields_->showAll();
  showClipCount();
}

int CPageMain::lineOfMessage(const Message& message) const {
  CKTABLE* dirs = appState().clipDirs;
  // WM_DIR_DELETE carries its line in wParam; every other directory command carries it in lParam.
  int line = static_cast<int>(message.lParam);
  if (message.number == WM_DIR_DELETE) line = static_cast<int>(message.wParam);
  if (message.number == WM_DIR_ONLY_THIS && dirList_->selectedLine() >= 0 && line <= 0)
    line = dirList_->selectedLine();
  // A missing table, an out-of-range line or a line that is not present yields -1, which onMessage
  // treats as handled with nothing to do.
  if (!dirs || line < 0 || line >= dirs->lineCount() || !dirs->IsLinePresent(line)) return -1;
  return line;
}

bool CPageMain::onMessage(const Message& message) {
  // The base page handles every message first. Whatever it does, this switch still decides the
  // return value.
  CKPage::onMessage(message);
  CKTABLE* dirs = appState().clipDirs;
  switch (message.number) {
    case WM_CLIP_ROW_SELECTED:
      onClipRowSelected();
      return true;
    case WM_OBJECT_ROW_SELECTED:
      onObjectRowSelected();
      return true;
    case WM_CLIP_EDITED:
    case WM_OBJECT_EDITED:
      saveEditedRow(message.number == WM_CLIP_EDITED ? clipList_ : objectList_,
                    static_cast<int>(message.lParam));
      return true;
    case WM_CHANGE_CLASS:
      changeClass();
      return true;
    case WM_DIR_ALL_ON:
    case WM_DIR_ALL_OFF:
      applyAllUse(message.number == WM_DIR_ALL_ON ? 1 : 0);
      return true;
    case WM_DIR_TOGGLE_USE:
    case WM_DIR_DELETE:
    case WM_DIR_ONLY_THIS:
    case WM_DIR_CHOOSE_DIR:
    case WM_DIR_CHOOSE_PROFILE:
      // The five directory commands leave the first switch and need a valid line; any other
      // message is reported as not handled.
      break;
    default:
      return false;
  }
  // dirs is only dereferenced after this check, and a null table always makes the line -1.
  const int line = lineOfMessage(message);
  if (line < 0) return true;
  switch (message.number) {
    case WM_DIR_TOGGLE_USE:
      toggleDirectoryUse(*dirs, line);
      break;
    case WM_DIR_DELETE:
      deleteClipDirectory(*dirs, line);
      break;
    case WM_DIR_ONLY_THIS:
      useOnlyDirectory(*dirs, line);
      break;
    case WM_DIR_CHOOSE_DIR:
      // When the directory or profile choice is not made, the list is not rebuilt.
      if (!chooseClipDirectory(appState(), line)) return true;
      break;
    case WM_DIR_CHOOSE_PROFILE:
      if (!chooseDirectoryProfile(appState(), line)) return true;
      break;
    default:
      break;
  }
  // Every directory edit that went through ends with a rebuild, so the list shows the changed
  // table.
  dirList_->Rebuild();
  return true;
}

}  // namespace kv2
