/*
 * Builds the main window from two CKSheet tab widgets and registers every page by its PageId in
 * both the uiWindows and appState tables. Lookups, showing, refreshing and prev/next stepping all
 * go through those tables. The constructor activates pages in a fixed order before creating
 * EngineLinks. The destructor drops the links first and clears the shared tables only if they
 * still point at this window. Closing stores the placement and removes cache copies.
 */
#include "ui/k_dlg.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>

#include "astro/pages/page_mask.h"
#include "astro/pages/page_profile.h"
#include "core/app_state.h"
#include "ui/engine_links.h"
#include "ui/k_page.h"
#include "ui/k_sheet.h"
#include "ui/layout_scale.h"
#include "ui/navigation.h"
#include "ui/page_class.h"
#include "ui/page_main.h"
#include "ui/ui_windows.h"
#include "views/page_gmap.h"
#include "views/page_gplot.h"
#include "views/page_smap.h"
#include "views/page_tmap.h"
#include "views/page_uty.h"

namespace kv2 {

namespace {

QIcon programIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(QColor(10, 16, 48));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(255, 255, 255), 2));
  painter.drawLine(6, 6, 24, 22);
  painter.setPen(QPen(QColor(255, 220, 120), 4));
  painter.drawPoint(25, 23);
  return QIcon(pixmap);
}

// Lower-cases and keeps only ASCII letters and digits, so "Mask Editor", "mask-editor" and
// "MASKEDITOR" all give "maskeditor".
QString normalized(const QString& name) {
  QString out = name.toLower();
  out.remove(QRegularExpression("[^a-z0-9]"));
  return out;
}

}  // namespace

CKDlg::CKDlg(MainWindowSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
  setWindowTitle("KorvaneV2");
  setWindowIcon(programIcon());
  setMinimumSize(kMinWidth, kMinHeight);
  setMaximumSize(kMaxWidth, kMaxHeight);
  uiWindows().mainWindow = this;

  // The Main page measures the layout scale, so it is made first.
  CKPage* leftPages[] = {new CPageMain, new CPageProfile, new CPageClass, new CPageGPlot,
                         new CPageUty};
  CKPage* rightPages[] = {new CPageSmap, new CPageMask, new CPageTmap, new CPageGmap};
  left_ = new CKSheet(this);
  left_->setObjectName("left");
  right_ = new CKSheet(this);
  right_->setObjectName("right");
  AppState& state = appState();
  state.mainWindow = this;
  auto enter = [&](CKSheet* sheet, CKPage* page) {
    sheet->addPage(page);
    // The PageId is the page's index into both tables, so two pages with the same id would
    // overwrite each other's entry.
    const int index = static_cast<int>(page->pageId());
    uiWindows().pages[index] = page;
    state.pages[index] = page;
  };
  for (CKPage* page : leftPages) enter(left_, page);
  for (CKPage* page : rightPages) enter(right_, page);
  // Every page is activated once, ending with the first page of each sheet shown.
  for (int i : {3, 2, 1, 0}) right_->activatePage(i);
  for (int i : {1, 0}) left_->activatePage(i);
  layoutSheets();
  // EngineLinks is created last, once the window and its pages exist; it installs the clip hooks
  // and the replay message handlers.
  engine_ = std::make_unique<EngineLinks>(state, this);
}

CKDlg::~CKDlg() {
  engine_.reset();
  UiWindows& windows = uiWindows();
  // Another window may have registered since, so only entries that still name this window are
  // cleared.
  if (windows.mainWindow == this) {
    windows.mainWindow = nullptr;
    windows.pages.fill(nullptr);
  }
  AppState& state = appState();
  if (state.mainWindow == this) {
    state.mainWindow = nullptr;
    state.pages.fill(nullptr);
  }
}

void CKDlg::open() {
  // The rectangle is stored as edges and the size is their difference, e.g. left 100 and right 900
  // give a width of 800.
  setGeometry(settings_.left, settings_.top, settings_.right - settings_.left,
              settings_.bottom - settings_.top);
  switch (settings_.showCmd) {
    case kShowMinimized:
    case 6:  // minimised, not activated
    case 7:
      showMinimized();
      break;
    case kShowMaximized:
      showMaximized();
      break;
    default:
      showNormal();
      break;
  }
}

CKPage* CKDlg::page(PageId id) const { return uiWindows().page(id); }

void CKDlg::showPage(PageId id) {
  CKPage* target = page(id);
  if (!target) return;
  for (CKSheet* sheet : {left_, right_}) {
    const int index = sheet->indexOfPage(target);
    if (index >= 0) sheet->activatePage(index);
  }
}

bool CKDlg::showPageByName(const QString& name) {
  const QString wanted = normalized(name);
  if (wanted.isEmpty()) return false;
  for (CKPage* candidate : uiWindows().pages) {
    if (!candidate) continue;
    const QString caption = candidate->caption();
    // The caption is split at a blank or a slash, so "Profile/Analyze" also matches "profile".
    const QString firstWord = caption.section(QRegularExpression("[ /]"), 0, 0);
    if (wanted == normalized(caption) || wanted == normalized(firstWord) ||
        wanted == normalized(candidate->objectName())) {
      showPage(candidate->pageId());
      return true;
    }
  }
  return false;
}

void CKDlg::refreshPage(PageId id) {
  if (id == PageId::All) {
    for (CKPage* each : uiWindows().pages)
      if (each) each->refreshIfActive();
    return;
  }
  if (CKPage* target = page(id)) target->refreshIfActive();
}

void CKDlg::navigate(int step) {
  // The grids of the shown left page, in the order Main, Profile/Analyze, Class, Plot, Uty.
  CKPage* shown = left_->activePage();
  if (!shown) return;
  NavigableGrid* objects = shown->objectGrid();
  NavigableGrid* clips = shown->clipGrid();
  // A grid the page lacks is passed as zero rows and no selection (-1).
  const NavigationStep go =
      decideNavigation(objects ? objects->rowCount() : 0, objects ? objects->selectedRow() : -1,
                       clips ? clips->rowCount() : 0, clips ? clips->selectedRow() : -1, step);
  if (go.grid == NavigationStep::Objects) {
    objects->selectRow(go.row);
    shown->postMessage(WM_SELECT_OBJECT);
  } else if (go.grid == NavigationStep::Clips && go.row != clips->selectedRow()) {
    clips->selectRow(go.row);
    shown->postMessage(WM_LOAD_CLIP);
  }
}

void CKDlg::storePlacement() {
  // normalGeometry is the rectangle the window had before it was maximised or minimised; when Qt
  // reports it invalid, the current geometry is stored instead.
  const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
  settings_.left = normal.left();
  settings_.top = normal.top();
  settings_.right = normal.left() + normal.width();
  settings_.bottom = normal.top() + normal.height();
  settings_.showCmd = isMinimized() ? kShowMinimized : isMaximized() ? kShowMaximized : kShowNormal;
}

void CKDlg::layoutSheets() {
  AppState& state = appState();
  // resizing is 1 only for the duration of the two setGeometry calls.
  state.resizing = 1;
  const int leftWidth = leftSheetWidth(layoutScale());
  // A one-pixel border is left on every side, e.g. a window 1000 wide with leftWidth 400 puts the
  // right sheet at x 401 with width 598.
  left_->setGeometry(1, 1, leftWidth, height() - 2);
  right_->setGeometry(leftWidth + 1, 1, width() - leftWidth - 2, height() - 2);
  state.resizing = 0;
}

void CKDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutSheets();
}

void CKDlg::closeEvent(QCloseEvent* event) {
  storePlacement();
  deleteCacheCopies(settings_.cacheDir);
  event->accept();
}

}  // namespace kv2
