/*
 * Builds the Plot page: buttons that turn all display on or off or fill once, three height
 * switches with their fields plus a division count, a profile list, and four grids over the clips,
 * objects, streams and event classes. Grid messages arrive in onMessage, which updates the display
 * flags in the app state; afterToggle then rebuilds the grids and asks the ground and trail maps
 * to refresh. The Ground Map page pulls groundChoices from here, which reads the profile selection
 * and fill_ at that moment. busy_ holds back redraws while controls are filled by the code.
 */
#include "views/page_gplot.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

#include "core/app_state.h"
#include "core/clip_select.h"
#include "core/map_display.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "ui/ck_list.h"
#include "ui/control_id.h"
#include "ui/kd_edit.h"
#include "ui/layout_scale.h"
#include "ui/navigation.h"
#include "ui/ui_windows.h"
#include "views/gmap_profiles.h"
#include "views/gplot_grids.h"

namespace kv2 {

namespace {

AppState& st() { return appState(); }

// A line counts only when the table exists, the line is in range and IsLinePresent holds for it;
// the -1 of an empty selection fails the range test.
bool present(CKTABLE* table, int line) {
  return table && line >= 0 && line < table->lineCount() && table->IsLinePresent(line);
}

}  // namespace

CPageGPlot::CPageGPlot(QWidget* parent)
    : CKPage(PageId::Plot, kDialogId, "Plot", "CPageGPlot", parent) {
  buildControls();
}

void CPageGPlot::buildControls() {
  Settings& s = st().settings;
  auto button = [this](const char* text, int id, int x, int y, int width) {
    auto* made = new QPushButton(text, this);
    setControlId(made, id);
    placeInLayoutUnits(made, x, y, width, 12);
    return made;
  };
  connect(button("all disp", kAllDispId, 4, 2, 36), &QPushButton::clicked, this,
          [this] { allDisplay(true); });
  connect(button("all off", kAllOffId, 42, 2, 34), &QPushButton::clicked, this,
          [this] { allDisplay(false); });
  connect(button("fill", kFillId, 78, 2, 24), &QPushButton::clicked, this, [this] { fillOnce(); });
  addNavigationButtons(this, 108, 2);

  // Heights with their switches, and "div".
  const int ids[3] = {kH0OnId, kH1OnId, kH2OnId};
  const char* names[3] = {"h0", "h1", "h2"};
  // Pointers into the settings let each pass of the loop tie its switch and field to the right
  // members.
  int32_t* heights[3] = {&s.g_h0, &s.g_h1, &s.g_h2};
  int32_t* on[3] = {&s.g_h0on, &s.g_h1on, &s.g_h2on};
  for (int k = 0; k < 3; ++k) {
    auto* box = new QCheckBox(names[k], this);
    setControlId(box, ids[k]);
    placeInLayoutUnits(box, 4 + 56 * k, 18, 20, 12);
    box->setChecked(*on[k] != 0);
    // k is copied into the lambda, so each box reports its own index.
    connect(box, &QCheckBox::toggled, this, [this, k](bool checked) {
      if (!busy_) setHeightShown(k, checked);
    });
    fieldDefs_.push_back(CKDEditDef{kKdInt, heights[k], 1, 1, 10000, kKdClamp, -1, "km", 0, nullptr,
                                    25 + 56 * k, 18, 20, 0});
  }
  fieldDefs_.push_back(
      CKDEditDef{kKdInt, &s.g_line, 1, 1, 100, kKdClamp, -1, "div", 14, nullptr, 4, 34, 24, 0});
  fields_ =
      new CKDEditGroup(fieldDefs_.data(), static_cast<int>(fieldDefs_.size()), kFieldsId, this);
  connect(fields_, &CKDEditGroup::valueChanged, this, [this](int) {
    if (!busy_) redrawMaps();
  });

  profileList_ = new QListWidget(this);
  setControlId(profileList_, kProfileListId);
  profileList_->setSelectionMode(QAbstractItemView::MultiSelection);
  placeInLayoutUnits(profileList_, 174, 2, 167, 56);
  // Row 0 always stands for the current profile, which groundChoices treats apart; profile files
  // are added after it.
  profileList_->addItem("Current Profile");
  connect(profileList_, &QListWidget::itemSelectionChanged, this, [this] {
    if (!busy_) redrawMaps();
  });

  AppState& state = st();
  clipList_ = new CKList(this);
  clipList_->setObjectName("KC4");
  clipList_->Attach(this, plotClipListDef(), state.clips);
  objectList_ = new CKList(this);
  objectList_->setObjectName("KO4");
  objectList_->Attach(this, plotObjectListDef(), state.objects);
  streamList_ = new CKList(this);
  streamList_->setObjectName("KS2");
  streamList_->Attach(this, plotStreamListDef(), state.streams);
  eClassList_ = new CKList(this);
  eClassList_->setObjectName("KE2");
  eClassList_->Attach(this, plotEClassListDef(), state.eClasses);
}

NavigableGrid* CPageGPlot::clipGrid() { return clipList_; }
NavigableGrid* CPageGPlot::objectGrid() { return objectList_; }

void CPageGPlot::fillProfileList() {
  // The profile files are listed only once, on the first activation, so files added later do not
  // appear.
  if (profilesFilled_) return;
  profilesFilled_ = true;
  for (const std::string& name : listProfileFiles(st().programDir))
    profileList_->addItem(QString::fromStdString(name));
}

void CPageGPlot::onSetActive() {
  busy_ = true;
  fillProfileList();
  const Settings& s = st().settings;
  findControl<QCheckBox>(this, kH0OnId)->setChecked(s.g_h0on != 0);
  findControl<QCheckBox>(this, kH1OnId)->setChecked(s.g_h1on != 0);
  findControl<QCheckBox>(this, kH2OnId)->setChecked(s.g_h2on != 0);
  fields_->showAll();
  busy_ = false;
  // refresh is called after busy_ is cleared because it sets and clears busy_ itself.
  refresh();
}

void CPageGPlot::refresh() {
  AppState& state = st();
  busy_ = true;
  // Each grid is rebuilt only when its table exists.
  if (state.clips) clipList_->Rebuild();
  if (state.eClasses) eClassList_->Rebuild();
  refreshLists();
  busy_ = false;
}

void CPageGPlot::refreshLists() {
  AppState& state = st();
  if (state.objects) objectList_->Rebuild(ObjCol::disp, 0);
  clipList_->selectLine(state.currentClip);
  objectList_->selectLine(state.currentObject);
  countStreamMembers(state);
  if (state.streams) {
    streamList_->Rebuild();
    // After countStreamMembers has updated the counts, the stream grid is sorted again on
    // whichever column shows the member count.
    for (int entry = 0; entry < plotStreamListDef().columnCount; ++entry)
      if (plotStreamListDef().columns[entry].column == StreamCol::cnt) streamList_->Sort(entry, -1);
  }
  // A rebuilt stream grid drops the remembered stream.
  selectedStream_ = -1;
}

void CPageGPlot::redrawMaps() {
  // Both maps read this page's choices, so both are refreshed.
  uiHooks().refreshPage(PageId::GroundMap);
  uiHooks().refreshPage(PageId::TrailMap);
}

void CPageGPlot::afterToggle() {
  busy_ = true;
  if (st().clips) {
    clipList_->Rebuild();
    for (int entry = 0; entry < plotClipListDef().columnCount; ++entry)
      if (plotClipListDef().columns[entry].column == ClipCol::disp) clipList_->Sort(entry, -1);
  }
  if (st().objects) objectList_->Rebuild(ObjCol::disp, 0);
  if (st().streams) streamList_->viewport()->update();
  if (st().eClasses) eClassList_->viewport()->update();
  busy_ = false;
  redrawMaps();
}

void CPageGPlot::allDisplay(bool on) {
  setAllDisplay(st(), on);
  afterToggle();
}

void CPageGPlot::fillOnce() {
  // fill_ is set only around this refresh of the ground map, so it reaches only choices read
  // during that refresh and not later redraws.
  fill_ = true;
  uiHooks().refreshPage(PageId::GroundMap);
  fill_ = false;
}

void CPageGPlot::setHeightShown(int which, bool on) {
  Settings& s = st().settings;
  int32_t* flags[3] = {&s.g_h0on, &s.g_h1on, &s.g_h2on};
  // An index outside 0..2 changes nothing and starts no redraw.
  if (which < 0 || which > 2) return;
  *flags[which] = on ? 1 : 0;
  redrawMaps();
}

GroundMapChoices CPageGPlot::groundChoices() {
  GroundMapChoices choices;
  choices.plotPage = true;
  choices.fill = fill_;
  AppState& state = st();
  // Selected rows are taken in list order. Row 0 gives the current station; other profiles are
  // read from their files and cached in loaded_ by name, so a file is not read again even if it
  // changes, while a file that fails to read is skipped now and tried again on the next call.
  for (int row = 0; row < profileList_->count(); ++row) {
    if (!profileList_->item(row)->isSelected()) continue;
    if (row == 0) {
      choices.stations.push_back(currentPlotStation(state));
      continue;
    }
    const std::string name = profileList_->item(row)->text().toStdString();
    auto found = loaded_.find(name);
    if (found == loaded_.end()) {
      PlotStation station;
      if (!readPlotStation(state, name, &station)) continue;
      found = loaded_.emplace(name, station).first;
    }
    choices.stations.push_back(found->second);
  }
  return choices;
}

// Gives the stream table's lines in the grid's current row order.
std::vector<int> CPageGPlot::streamOrder() const {
  std::vector<int> order;
  for (int row = 0; row < streamList_->rowCount(); ++row)
    order.push_back(streamList_->LineOfRow(row));
  return order;
}

int CPageGPlot::lineOfRow(CKList* list, intptr_t row) const {
  // The row comes in as a wide integer and is range-checked before it is narrowed to int, so a row
  // out of range gives -1.
  if (row < 0 || row >= list->rowCount()) return -1;
  return list->LineOfRow(static_cast<int>(row));
}

void CPageGPlot::loadClip(int line) {
  LoadClip(st(), line);
}

void CPageGPlot::unloadCurrent() {
  if (st().currentClip >= 0) SelectClip(st(), -2, true);
  st().currentObject = -1;
}

bool CPageGPlot::onMessage(const Message& message) {
  // The base class sees every message first; its result is not used.
  CKPage::onMessage(message);
  AppState& state = st();
  switch (message.number) {
    case WM_PLOT_CLIP_CHOSEN: {
      const int line = clipList_->selectedLine();
      if (line < 0) return true;
      // Choosing the loaded clip again takes it off the maps' caption.
      loadClip(line == state.currentClip ? -2 : line);
      // busy_ is held while the lists are refreshed, as in refresh.
      busy_ = true;
      refreshLists();
      busy_ = false;
      // The Main page is refreshed only if it is active.
      if (CKPage* main = uiWindows().page(PageId::Main)) main->refreshIfActive();
      redrawMaps();
      return true;
    }
    case WM_PLOT_CLIP_TOGGLED: {
      const int line = lineOfRow(clipList_, message.lParam);
      // The clip's disp cell in the table is passed on as its new display state.
      if (present(state.clips, line))
        setClipDisplay(state, line, state.clips->GetUnsigned(line, ClipCol::disp));
      afterToggle();
      return true;
    }
    case WM_PLOT_OBJECT_CHOSEN: {
      const int line = objectList_->selectedLine();
      // When nothing is selected the previous current object stays, but the pages are still
      // refreshed.
      if (line >= 0) state.currentObject = line;
      for (PageId id : {PageId::View, PageId::MaskEditor}) uiHooks().refreshPage(id);
      redrawMaps();
      return true;
    }
    case WM_PLOT_OBJECT_TOGGLED:
      // The grid has switched the flag already.
      afterToggle();
      return true;
    case WM_PLOT_ECLASS_TOGGLED:
    case WM_PLOT_ECLASS_CHOSEN: {
      const int line = message.number == WM_PLOT_ECLASS_TOGGLED
                           ? lineOfRow(eClassList_, message.lParam)
                           : eClassList_->selectedLine();
      if (!present(state.eClasses, line)) return true;
      // Choosing or toggling a class first unloads the current clip and clears the current object.
      unloadCurrent();
      bool on;
      if (message.number == WM_PLOT_ECLASS_CHOSEN) {
        // Choosing shows only this class: all display is turned off and then this class on. A
        // toggle instead uses the flag already in the table.
        setAllDisplay(state, false);
        on = true;
      } else {
        on = state.eClasses->GetUnsigned(line, EClassCol::disp) != 0;
      }
      setEClassDisplay(state, line, on);
      afterToggle();
      return true;
    }
    case WM_PLOT_STREAM_TOGGLED:
    case WM_PLOT_STREAM_CHOSEN: {
      const int line = message.number == WM_PLOT_STREAM_TOGGLED
                           ? lineOfRow(streamList_, message.lParam)
                           : streamList_->selectedLine();
      if (!present(state.streams, line)) return true;
      unloadCurrent();
      bool on;
      if (message.number == WM_PLOT_STREAM_CHOSEN) {
        setAllDisplay(state, false);
        on = true;
      } else {
        on = state.streams->GetUnsigned(line, StreamCol::disp) != 0;
      }
      setStreamDisplay(state, line, on);
      // The stream is remembered until the next refreshLists.
      selectedStream_ = line;
      afterToggle();
      return true;
    }
    default:
      // Messages not handled here return false.
      return false;
  }
}

}  // namespace kv2
