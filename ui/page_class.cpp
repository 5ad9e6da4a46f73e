/*
 * Builds the Class page: classification parameter fields bound to settings members, four action
 * buttons besides prev and next, and four grids bound to the app state's tables. refresh
 * redisplays the fields, rebuilds each grid whose table exists and reselects the current clip and
 * object. A stream or E-class row selection arrives as a message and classes the current object.
 * moveToNext then refreshes, clears both choice grids' selection and asks the main window to step
 * on. The stream and E-class list definitions are registered at static initialisation.
 */
#include "ui/page_class.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <iterator>

#include "analysis/classification_ops.h"
#include "core/app_state.h"
#include "core/clip_file_ops.h"
#include "core/clip_select.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "platform/ui_hooks.h"
#include "ui/ck_list.h"
#include "ui/ck_list_rows.h"
#include "ui/control_id.h"
#include "ui/k_dlg.h"
#include "ui/kd_edit.h"
#include "ui/layout_scale.h"
#include "ui/main_grid_defs.h"
#include "ui/navigation.h"
#include "ui/ui_windows.h"

namespace kv2 {

namespace {

// Fields follow entryFor's order: column, shown, read-only, width, format. in_use is the one
// editable cell, and name starts hidden.
const CKListColumn kStreamColumns[] = {
    {StreamCol::in_use, 1, 0, 20, nullptr, 0, nullptr},
    {StreamCol::code, 1, 1, 44, nullptr, 0, nullptr},
    {StreamCol::sel, 1, 1, 26, nullptr, 0, nullptr},
    {StreamCol::dsol, 1, 1, 40, "%.1f", 0, nullptr},
    {StreamCol::dR, 1, 1, 40, "%.1f", 0, nullptr},
    {StreamCol::dvg_pct, 1, 1, 40, "%.0f", 0, nullptr},
    {StreamCol::vgc, 1, 1, 40, "%.1f", 0, nullptr},
    {StreamCol::md1, 1, 1, 40, nullptr, 0, nullptr},
    {StreamCol::md2, 1, 1, 40, nullptr, 0, nullptr},
    {StreamCol::mdp, 1, 1, 40, nullptr, 0, nullptr},
    {StreamCol::solp, 1, 1, 40, "%.1f", 0, nullptr},
    {StreamCol::rap, 1, 1, 40, "%.1f", 0, nullptr},
    {StreamCol::decp, 1, 1, 40, "%.1f", 0, nullptr},
    {StreamCol::dra, 1, 1, 40, "%.2f", 0, nullptr},
    {StreamCol::ddec, 1, 1, 40, "%.2f", 0, nullptr},
    {StreamCol::dvg, 1, 1, 40, "%.2f", 0, nullptr},
    {StreamCol::vg, 1, 1, 40, "%.1f", 0, nullptr},
    {StreamCol::sdr, 1, 1, 40, "%.1f", 0, nullptr},
    {StreamCol::name, 0, 1, 120, nullptr, 0, nullptr},
};
// There is no edit message; a selection posts WM_STREAM_ROW_SELECTED, which onMessage turns into a
// stream choice.
const CKListDef kStreamList = {212,
                               -4,
                               4,
                               -112,
                               static_cast<int>(std::size(kStreamColumns)),
                               0,
                               0,
                               WM_STREAM_ROW_SELECTED,
                               0,
                               0,
                               1,
                               StreamCol::dline,
                               StreamCol::itemdata,
                               1,
                               kStreamColumns,
                               "KS"};

// The E-class grid shows the class and hides target; both cells are read-only.
const CKListColumn kEClassColumns[] = {
    {EClassCol::e_class, 1, 1, 90, nullptr, 0, nullptr},
    {EClassCol::target, 0, 1, 30, nullptr, 0, nullptr},
};
const CKListDef kEClassList = {212,
                               -4,
                               -108,
                               -4,
                               static_cast<int>(std::size(kEClassColumns)),
                               0,
                               0,
                               WM_ECLASS_ROW_SELECTED,
                               0,
                               0,
                               1,
                               EClassCol::dline,
                               EClassCol::itemdata,
                               1,
                               kEClassColumns,
                               "KE"};

// Registered while this file's statics are initialised, like the clip and object grids.
[[maybe_unused]] const int kStreamListRegistered = RegisterListLayout(kStreamList);
[[maybe_unused]] const int kEClassListRegistered = RegisterListLayout(kEClassList);

struct FieldText {
  const char* caption;
  const char* unit;
};
// Indexed by the Field enum, so its order must follow the enum. Units are shown only for kTmin to
// kCmax.
const FieldText kFieldTexts[CPageClass::kFieldCount] = {
    {"noise <", "sec"},
    {"(flash)>", "pixel"},
    {"fast  >", "deg/sec"},
    {"slow  <", "deg/sec"},
    {"curve >", "deg"},
    {"+days", ""},
    {"Nr", ""},
    {"Nv", ""},
};

}  // namespace

// Adds the navigation buttons, fields, action buttons and then the grids; refresh fills them
// later.
CPageClass::CPageClass(QWidget* parent)
    : CClipGridsPage(PageId::Class, kDialogId, "Class", "CPageClass", parent) {
  addNavigationButtons(this, 8, 4);
  buildFields();
  buildButtons();
  buildLists();
}

void CPageClass::buildFields() {
  Settings& s = appState().settings;
  auto* typeGroup = new QGroupBox("type param", this);
  placeInLayoutUnits(typeGroup, 4, 16, 180, 54);
  auto* streamGroup = new QGroupBox("stream param", this);
  placeInLayoutUnits(streamGroup, 188, 16, 62, 54);
  // kind, variable, step, min, max, mode, carry, caption, label width, flag, x, y, width, id
  defs_ = {{
      {kKdFloat, &s.c_tmin, 0.01, 0, 10, kKdClamp, -1, kFieldTexts[kTmin].caption, 30, nullptr, 8,
       26, 28, 0},
      {kKdInt, &s.c_smax, 50, 1, 1000000, kKdClamp, -1, kFieldTexts[kSmax].caption, 30, nullptr, 8,
       40, 28, 0},
      {kKdFloat, &s.c_vmax, 0.1, 0, 1000, kKdClamp, -1, kFieldTexts[kVmax].caption, 30, nullptr, 8,
       54, 28, 0},
      {kKdFloat, &s.c_vmin, 0.1, 0, 1000, kKdClamp, -1, kFieldTexts[kVmin].caption, 30, nullptr, 96,
       26, 28, 0},
      {kKdFloat, &s.c_cmax, 0.01, 0, 10, kKdClamp, -1, kFieldTexts[kCmax].caption, 30, nullptr, 96,
       40, 28, 0},
      {kKdInt, &s.c_ddays, 1, -100, 100, kKdClamp, -1, kFieldTexts[kDdays].caption, 22, nullptr,
       192, 26, 24, 0},
      {kKdFloat, &s.c_Nr, 0.1, 0, 20, kKdClamp, -1, kFieldTexts[kNr].caption, 22, nullptr, 192, 40,
       24, 0},
      {kKdFloat, &s.c_Nv, 0.1, 0, 20, kKdClamp, -1, kFieldTexts[kNv].caption, 22, nullptr, 192, 54,
       24, 0},
  }};
  // defs_ is a member, so the group's pointer into it lives as long as the page. Each field's
  // variable is the settings member itself; for example, c_smax steps by 50 and is clamped to
  // 1..1000000, and c_ddays to -100..100.
  fields_ = new CKDEditGroup(defs_.data(), kFieldCount, kFieldsId, this);
  // Each unit label sits 66 units right of its field and one unit down, so kTmin at (8, 26) gets
  // its unit at (74, 27).
  for (int i = kTmin; i <= kCmax; ++i) {
    auto* unit = new QLabel(kFieldTexts[i].unit, this);
    placeInLayoutUnits(unit, defs_[i].x + 66, defs_[i].y + 1, 24, 10);
  }
}

void CPageClass::buildButtons() {
  // Every button is 52 by 12 units, stacked at x 256 every 14 units.
  auto button = [this](const char* text, int id, int x, int y) {
    auto* made = new QPushButton(text, this);
    setControlId(made, id);
    placeInLayoutUnits(made, x, y, 52, 12);
    return made;
  };
  connect(button("re-class", kReclassId, 256, 18), &QPushButton::clicked, this,
          [this] { reclassCurrent(); });
  connect(button("re-class all", kReclassAllId, 256, 32), &QPushButton::clicked, this,
          [this] { reclassEvery(); });
  connect(button("delete a obj", kDeleteObjectId, 256, 46), &QPushButton::clicked, this,
          [this] { deleteSelectedObject(); });
  connect(button("delete a cip", kDeleteClipId, 256, 60), &QPushButton::clicked, this,
          [this] { deleteSelectedClip(); });
}

void CPageClass::buildLists() {
  AppState& state = appState();
  clipList_ = new CKList(this);
  clipList_->setObjectName("KC3");
  // Each grid is attached to its app state table; refresh rebuilds a grid only when its table
  // exists.
  clipList_->Attach(this, classClipListDef(), state.clips);
  objectList_ = new CKList(this);
  objectList_->setObjectName("KO3");
  objectList_->Attach(this, classObjectListDef(), state.objects);
  streamList_ = new CKList(this);
  streamList_->setObjectName("KS");
  streamList_->Attach(this, kStreamList, state.streams);
  eClassList_ = new CKList(this);
  eClassList_->setObjectName("KE");
  eClassList_->Attach(this, kEClassList, state.eClasses);
}


void CPageClass::onSetActive() {
  refresh();
  // refresh reselects the current clip and object before the clip grid takes focus.
  clipList_->setFocus();
}

void CPageClass::selectCurrentRows() {
  // selectLine takes table lines, so currentClip and currentObject are passed as they are, without
  // mapping them to grid rows.
  clipList_->selectLine(appState().currentClip);
  objectList_->selectLine(appState().currentObject);
}

void CPageClass::refresh() {
  AppState& state = appState();
  fields_->showAll();
  if (state.clips) clipList_->Rebuild();
  if (state.objects) objectList_->Rebuild(ObjCol::disp, 0);
  if (state.streams) streamList_->Rebuild();
  if (state.eClasses) eClassList_->Rebuild();
  selectCurrentRows();
}

void CPageClass::reclassCurrent() {
  AppState& state = appState();
  // Without a current object the button does nothing, not even refresh.
  if (state.currentObject < 0) return;
  reclassObject(state, state.currentObject);
  refresh();
}

void CPageClass::reclassEvery() {
  AppState& state = appState();
  // The wait cursor stays up for the whole re-class and reload, and is removed before refresh.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int current = state.currentClip;
  reclassAll(state);
  // Re-classing loaded every clip in turn; the one the user was on comes back.
  if (current >= 0) LoadClip(state, current);
  QApplication::restoreOverrideCursor();
  refresh();
}

void CPageClass::moveToNext() {
  refresh();
  // A choice is a click: the same row must be choosable again for the next object.
  streamList_->selectRow(-1);
  eClassList_->selectRow(-1);
  // Navigates only while this page is shown and a main window exists; a step of +1 goes to the
  // next object, or to the next clip as decideNavigation chooses.
  if (uiWindows().mainWindow && active()) uiWindows().mainWindow->navigate(1);
}

void CPageClass::chooseStreamRow(int row) {
  // Row -1 (nothing selected) and out-of-range rows are ignored. The stream goes to chooseStream
  // by its table line, looked up from the grid row.
  if (row < 0 || row >= streamList_->rowCount()) return;
  AppState& state = appState();
  if (state.currentObject < 0) return;
  // The class stays the stream's code only when the stream passes; either
  // way the choice is made and the record written.
  chooseStream(state, streamList_->LineOfRow(row));
  uiHooks().refreshPage(PageId::GroundMap);
  moveToNext();
}

void CPageClass::chooseEClassRow(int row) {
  if (row < 0 || row >= eClassList_->rowCount()) return;
  // Moves on only when chooseEClass returns true; otherwise the row stays selected and nothing
  // else happens here.
  if (chooseEClass(appState(), eClassList_->LineOfRow(row))) moveToNext();
}

void CPageClass::deleteSelectedObject() {
  AppState& state = appState();
  // Uses the grid's selected line, not currentObject; without an object table or a selection it
  // does nothing.
  const int line = objectList_->selectedLine();
  if (!state.objects || line < 0) return;
  DeleteObject(state, line);
  refresh();
  // After this page's own refresh, every page is refreshed.
  uiHooks().refreshPage(PageId::All);
}

void CPageClass::objectChosen() {
  // The stream grid is rebuilt when the current object changes, then the View, TrailMap and
  // GroundMap pages refresh.
  if (appState().streams) streamList_->Rebuild();
  for (PageId id : {PageId::View, PageId::TrailMap, PageId::GroundMap}) uiHooks().refreshPage(id);
}

bool CPageClass::onMessage(const Message& message) {
  // The base class sees each message first, so only messages it declines reach the stream and
  // E-class cases.
  if (CClipGridsPage::onMessage(message)) return true;
  switch (message.number) {
    case WM_STREAM_ROW_SELECTED:
      // The row is read from the grid when the message arrives.
      chooseStreamRow(streamList_->selectedRow());
      return true;
    case WM_ECLASS_ROW_SELECTED:
      chooseEClassRow(eClassList_->selectedRow());
      return true;
    default:
      return false;
  }
}

}  // namespace kv2
