/*
 * Runs the profile page: reading, saving and stepping the profile, nudging and adjusting the
 * pointing, fitting magnitudes, analyzing the current clip, and deleting or adding clips and
 * objects through two lists. The constructor builds the editor block, the buttons and the lists,
 * then fills the labels from the shared appState. Each action calls a free function on appState
 * and then redraws. Profile edits redraw only the View and Mask Editor pages through
 * afterProfileChange, while analysis, deletions and object changes redraw this page with refresh
 * and seven other pages with refreshOthers. The adjust and fit actions first bring the Mask Editor
 * page forward, and row-selection messages from the lists load a clip or set the current object.
 */
#include "astro/pages/page_profile.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "astro/calibration/photometric_fit.h"
#include "astro/calibration/profile_calibration.h"
#include "astro/calibration/profile_file.h"
#include "astro/pages/pointing_series_view.h"
#include "astro/pages/profile_editor_block.h"
#include "astro/pages/profile_grid_defs.h"
#include "core/analysis_driver.h"
#include "core/analysis_run_lifecycle.h"
#include "core/app_state.h"
#include "core/clip_file_ops.h"
#include "core/clip_reanalysis.h"
#include "core/clip_select.h"
#include "core/profile_commands.h"
#include "core/profile_edits.h"
#include "core/storage/table_schemas.h"
#include "ui/ck_list.h"
#include "ui/control_id.h"
#include "ui/height_dlg.h"
#include "ui/k_dlg.h"
#include "ui/layout_scale.h"
#include "ui/main_grid_defs.h"
#include "ui/navigation.h"
#include "ui/ui_windows.h"
#include "views/page_smap.h"

namespace kv2 {

namespace {

// Reads the modifiers at the moment of the click, so holding Ctrl on "analyze" runs the pointing
// series instead of the plain clip analysis.
bool ctrlHeldNow() { return QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier); }

}  // namespace

CPageProfile::CPageProfile(QWidget* parent)
    : CKPage(PageId::ProfileAnalyze, kDialogId, "Profile/Analyze", "CPageProfile", parent) {
  addNavigationButtons(this, 8, 4);
  editors_ = new ProfileEditorBlock(appState(), this);
  // status_ is only created in buildButtons below; these handlers use it when the editor block
  // signals. An accepted edit clears the red status line and passes the change on, and a refused
  // one shows its reason there.
  connect(editors_, &ProfileEditorBlock::edited, this, [this](int) {
    status_->clear();
    afterProfileChange();
  });
  connect(editors_, &ProfileEditorBlock::refused, this,
          [this](const QString& reason) { status_->setText(reason); });
  buildButtons();
  buildLists();
  showLabels();
}

void CPageProfile::buildButtons() {
  // Push buttons are all 12 layout units high and carry their control id, so every button row
  // lines up.
  auto button = [this](const char* text, int id, int x, int y, int width) {
    auto* made = new QPushButton(text, this);
    setControlId(made, id);
    placeInLayoutUnits(made, x, y, width, 12);
    return made;
  };
  auto label = [this](int id, int x, int y, int width, int height) {
    auto* made = new QLabel(this);
    setControlId(made, id);
    placeInLayoutUnits(made, x, y, width, height);
    return made;
  };
  // Makes a pair of tool buttons that call step with -1 or +1; the +1 button sits 10 units to the
  // right. For example, the step arrows at x 52 are placed at 52 and 62.
  auto arrows = [this](int id, int x, int y, Qt::Orientation orientation,
                       const std::function<void(int)>& step) {
    for (int direction : {-1, 1}) {
      auto* arrow = new QToolButton(this);
      // Ids are id*10 for the -1 arrow and id*10+1 for the +1 arrow, so each arrow pair takes two
      // ids derived from one constant.
      setControlId(arrow, id * 10 + (direction > 0 ? 1 : 0));
      const bool across = orientation == Qt::Horizontal;
      arrow->setArrowType(across ? (direction > 0 ? Qt::RightArrow : Qt::LeftArrow)
                                 : (direction > 0 ? Qt::UpArrow : Qt::DownArrow));
      placeInLayoutUnits(arrow, x + (direction > 0 ? 10 : 0), y, 10, 12);
      connect(arrow, &QToolButton::clicked, this, [step, direction] { step(direction); });
    }
  };
  auto* prof = new QLabel("prof:", this);
  placeInLayoutUnits(prof, 60, 6, 18, 10);
  profileName_ = label(kProfileNameId, 78, 6, 110, 10);
  connect(button("read P", kReadId, 190, 4, 34), &QPushButton::clicked, this,
          [this] { readProfile(); });
  connect(button("save P", kSaveId, 226, 4, 34), &QPushButton::clicked, this,
          [this] { saveProfile(); });
  connect(button("save A", kSaveRecordId, 262, 4, 34), &QPushButton::clicked, this,
          [this] { saveRecordAsProfile(); });

  // Below the editors: steps, moves, adjustments, analysis.
  const int y1 = 140, y2 = 154, y3 = 168;
  // Labels sit one unit below their row of arrows so that their text lines up with the buttons on
  // the rows at y1, y2 and y3.
  step_ = label(kStepLabelId, 4, y1 + 1, 48, 10);  // "step" and AP.pstep
  arrows(kStepArrowsId, 52, y1, Qt::Horizontal, [this](int d) { stepCommon(d); });
  ddpix_ = label(kDdpixLabelId, 76, y1 + 1, 72, 10);
  arrows(kDdpixArrowsId, 148, y1, Qt::Horizontal, [this](int d) { stepDdpix(d); });
  auto* move = new QLabel("move", this);
  placeInLayoutUnits(move, 172, y1 + 1, 20, 10);
  arrows(kMoveXId, 192, y1, Qt::Horizontal, [this](int d) { nudge(0, d); });
  arrows(kMoveYId, 214, y1, Qt::Vertical, [this](int d) { nudge(1, d); });
  connect(button("adj pos all", kAdjustAllId, 4, y2, 44), &QPushButton::clicked, this,
          [this] { adjustAll(); });
  connect(button("pos 3", kPos3Id, 50, y2, 28), &QPushButton::clicked, this,
          [this] { adjustPointingOnly(); });
  connect(button("ADJUST", kAdjustId, 80, y2, 34), &QPushButton::clicked, this,
          [this] { adjustAndFit(); });
  connect(button("mag", kMagId, 116, y2, 24), &QPushButton::clicked, this,
          [this] { fitMagnitudes(); });
  connect(button("analyze", kAnalyzeId, 142, y2, 36), &QPushButton::clicked, this,
          [this] { analyze(ctrlHeldNow()); });
  connect(button("A", kAnalyzeAfreshId, 180, y2, 14), &QPushButton::clicked, this,
          [this] { analyzeAfresh(); });
  // Check boxes all sit on the y2 row at 154. A toggle writes the switch straight into appState
  // without redrawing anything.
  auto check = [this](const char* text, int id, int x, ProfileSwitch which) {
    auto* box = new QCheckBox(text, this);
    setControlId(box, id);
    placeInLayoutUnits(box, x, 154, 30, 12);
    connect(box, &QCheckBox::toggled, this,
            [which](bool on) { setProfileSwitch(appState(), which, on); });
    return box;
  };
  interlaced_ = check("intlc", kInterlacedId, 198, ProfileSwitch::Interlaced);
  bottomFirst_ = check("bbf", kBottomFirstId, 228, ProfileSwitch::BottomFieldFirst);
  retry_ = check("retry", kRetryId, 256, ProfileSwitch::Retry);
  connect(button("mod h", kHeightId, 4, y3, 28), &QPushButton::clicked, this,
          [this] { openHeightSetting(); });
  connect(button("delete a cip", kDeleteClipId, 34, y3, 48), &QPushButton::clicked, this,
          [this] { deleteClip(); });
  connect(button("delete a obj", kDeleteObjectId, 84, y3, 48), &QPushButton::clicked, this,
          [this] { deleteObject(); });
  connect(button("add a obj", kAddObjectId, 134, y3, 40), &QPushButton::clicked, this,
          [this] { addObject(); });
  connect(button("click1", kClick1Id, 176, y3, 28), &QPushButton::clicked, this,
          [this] { clickPoint(1); });
  connect(button("click2", kClick2Id, 206, y3, 28), &QPushButton::clicked, this,
          [this] { clickPoint(2); });
  summary_ = label(kSummaryId, 4, 182, 200, 10);
  lineText_ = label(kLineTextId, 206, 182, 110, 10);
  // The red status line near the top shows reasons for refusals from the editor block and is
  // cleared after each accepted edit.
  status_ = label(kStatusId, 4, 20, 300, 10);
  status_->setStyleSheet("color: #b00000");
}

void CPageProfile::buildLists() {
  clipList_ = new CKList(this);
  clipList_->setObjectName("KC2");
  clipList_->Attach(this, profileClipListDef(), appState().clips);
  objectList_ = new CKList(this);
  objectList_->setObjectName("KO2");
  objectList_->Attach(this, profileObjectListDef(), appState().objects);
}

NavigableGrid* CPageProfile::clipGrid() { return clipList_; }
NavigableGrid* CPageProfile::objectGrid() { return objectList_; }

void CPageProfile::showLabels() {
  AppState& state = appState();
  profileName_->setText(QString::fromStdString(state.currentProfileName));
  // Zero padding to width 8, so a pstep of 0.5 shows as "step 000.5000".
  step_->setText(QString::asprintf("step %08.4f", state.settings.pstep));
  // Seven decimals in a width of 9, so a limit of 0.001 shows as "ddpix lim 0.0010000".
  ddpix_->setText(QString::asprintf("ddpix lim %9.7f", state.settings.profile.p_ddpix));
  // The summary's lines stand on one row here (the row holds one line of
  // text); the whole text, date included, is the label's tooltip.
  const QString summary = QString::fromStdString(state.calibration.summaryLabel);
  // Example: "a\nb" becomes "a   b" on the label, while the tooltip keeps the line breaks.
  summary_->setText(QString(summary).replace('\n', "   "));
  summary_->setToolTip(summary);
  lineText_->setText(QString::fromStdString(state.calibration.lineLabel));
  // The blockers stop the toggled handlers from writing the switches back into appState while the
  // boxes are set from it. They release at the end of the scope.
  const QSignalBlocker b1(interlaced_), b2(bottomFirst_), b3(retry_);
  interlaced_->setChecked(profileSwitch(state, ProfileSwitch::Interlaced) != 0);
  bottomFirst_->setChecked(profileSwitch(state, ProfileSwitch::BottomFieldFirst) != 0);
  retry_->setChecked(profileSwitch(state, ProfileSwitch::Retry) != 0);
}

void CPageProfile::refresh() {
  AppState& state = appState();
  // The common step goes to the editors before showAll, so that they display the current step.
  editors_->setCommonStep(state.settings.pstep);
  editors_->showAll();
  // The summary and clip list are rebuilt only when a clip table exists, and the row of
  // currentClip is then selected again.
  if (state.clips && state.clips->lineCount() >= 0) {
    profileSummary(state);
    clipList_->Rebuild();
    clipList_->selectLine(state.currentClip);
  }
  // The object list is rebuilt only when an object table exists.
  if (state.objects) objectList_->Rebuild(ObjCol::disp, 0);
  showLabels();
}

void CPageProfile::refreshOthers() {
  // This page is not in the list; callers redraw it themselves with refresh before calling here.
  for (PageId id : {PageId::Main, PageId::Class, PageId::Plot, PageId::View, PageId::MaskEditor,
                    PageId::TrailMap, PageId::GroundMap})
    uiHooks().refreshPage(id);
}

void CPageProfile::afterProfileChange() {
  // The clip view shows grids and stars through the profile; the mask page its layer.
  uiHooks().refreshPage(PageId::View);
  uiHooks().refreshPage(PageId::MaskEditor);
  if (appState().clips) profileSummary(appState());
  showLabels();
}

// Switches to the Mask Editor only when the main window and the page both exist and the page is
// not already showing, so repeated adjustments do not switch pages again.
void CPageProfile::showMaskEditor() {
  CKPage* mask = uiWindows().page(PageId::MaskEditor);
  if (uiWindows().mainWindow && mask && !mask->active())
    uiWindows().mainWindow->showPage(PageId::MaskEditor);
}

void CPageProfile::readProfile() {
  readChosenProfile(appState());
  refresh();
}

void CPageProfile::saveProfile() {
  saveProfileFile(appState());
  showLabels();
}

void CPageProfile::saveRecordAsProfile() {
  saveClipRecordAsProfile(appState());
  refresh();
}

void CPageProfile::stepCommon(int direction) {
  // The editors get the new common step so that their own stepping follows it, and the label shows
  // the new value.
  stepCommonStep(appState(), direction);
  editors_->setCommonStep(appState().settings.pstep);
  showLabels();
}

void CPageProfile::stepDdpix(int direction) {
  stepConvergenceLimit(appState(), direction);
  showLabels();
}

void CPageProfile::nudge(int axis, int sign) {
  // Axis 0 comes from the horizontal move arrows and axis 1 from the vertical ones, and sign is
  // the arrow's -1 or +1.
  if (!currentClipPresent(appState())) return;
  nudgeAxis(appState(), axis, sign);
  editors_->showAll();
  afterProfileChange();
}

void CPageProfile::adjustAll() {
  if (!currentClipPresent(appState())) return;
  showMaskEditor();
  adjustProfile(appState());
  editors_->showAll();
  afterProfileChange();
}

void CPageProfile::adjustPointingOnly() {
  if (!currentClipPresent(appState())) return;
  showMaskEditor();
  adjustPointing(appState());
  editors_->showAll();
  afterProfileChange();
}

void CPageProfile::adjustAndFit() {
  if (!currentClipPresent(appState())) return;
  showMaskEditor();
  AnalysisDriver& driver = analysisDriver();
  // adjustAndCalibrate is an optional callable on the driver. When it is unset, the button only
  // redraws.
  if (driver.adjustAndCalibrate) driver.adjustAndCalibrate(appState());
  editors_->showAll();
  afterProfileChange();
}

void CPageProfile::fitMagnitudes() {
  if (!currentClipPresent(appState())) return;
  showMaskEditor();
  fitPhotometry(appState());
  editors_->showAll();
  afterProfileChange();
}

void CPageProfile::analyze(bool ctrlHeld) {
  if (!currentClipPresent(appState())) return;
  // With Ctrl held, the pointing series run replaces the plain clip analysis; both are followed by
  // a full redraw.
  if (ctrlHeld)
    runPointingSeriesShown(this);
  else
    analyzeClip(appState());
  refresh();
  refreshOthers();
}

void CPageProfile::analyzeAfresh() {
  if (!currentClipPresent(appState())) return;
  showMaskEditor();
  analyzeClipAfresh(appState());
  refresh();
  refreshOthers();
}

void CPageProfile::openHeightSetting() {
  AppState& state = appState();
  const int line = objectList_->selectedLine();
  // A height can only be set for an object row chosen in the list while a current clip is loaded.
  if (!currentClipPresent(state) || line < 0) {
    uiHooks().showMessage("please select a object");
    return;
  }
  CHeightDlg dialog(state, line, this);
  // While the dialog is open, each height change redraws the object list and the ground map. The
  // full redraw follows after exec returns.
  connect(&dialog, &CHeightDlg::heightChanged, this, [this] {
    objectList_->Rebuild(ObjCol::disp, 0);
    uiHooks().refreshPage(PageId::GroundMap);
  });
  dialog.exec();
  refresh();
  refreshOthers();
}

void CPageProfile::deleteClip() {
  const int row = clipList_->selectedRow();
  if (!appState().clips || row < 0) return;
  // LineOfRow maps the displayed row to its table line. If DeleteClip fails, nothing is redrawn.
  if (!DeleteClip(appState(), clipList_->LineOfRow(row))) return;
  clipList_->Rebuild();
  const int rows = clipList_->rowCount();
  if (rows > 0) {
    // Keeps the same row position, or the last row when the deleted one was last. For example,
    // deleting row 4 of 5 leaves 4 rows, so row 3 is selected and loaded.
    clipList_->selectRow(row < rows ? row : rows - 1);
    loadSelectedClip();
  } else {
    // When no clips remain, selecting -1 leaves no clip current.
    SelectClip(appState(), -1, true);
  }
  refresh();
  refreshOthers();
}

void CPageProfile::deleteObject() {
  const int line = objectList_->selectedLine();
  if (!appState().objects || line < 0) return;
  DeleteObject(appState(), line);
  refresh();
  refreshOthers();
}

void CPageProfile::addObject() {
  // A negative result means no object was added, so nothing is saved or redrawn.
  if (addObjectToClip(appState()) < 0) return;
  saveAnalysisRecord(appState());
  refresh();
  refreshOthers();
}

void CPageProfile::clickPoint(int which) {
  // Both a loaded clip and a current object are needed. The View page then takes the next click on
  // its picture as point 1 or 2, and the main window switches to it.
  if (!currentClipPresent(appState()) || appState().currentObject < 0) return;
  // The View page takes the next click on the picture as the point.
  if (auto* view = dynamic_cast<CPageSmap*>(uiWindows().page(PageId::View))) {
    view->requestPoint(which);
    if (uiWindows().mainWindow) uiWindows().mainWindow->showPage(PageId::View);
  }
}

void CPageProfile::loadSelectedClip() {
  const int line = clipList_->selectedLine();
  if (line < 0) return;
  LoadClip(appState(), line);
  refresh();
  refreshOthers();
}

bool CPageProfile::onMessage(const Message& message) {
  // The base handler runs first and its result is ignored. Only the two row-selection messages
  // count as handled here.
  CKPage::onMessage(message);
  switch (message.number) {
    case WM_CLIP_ROW_SELECTED:
      // The clip is loaded only when the selected line differs from the current clip, so selecting
      // the loaded clip again does not reload it.
      if (clipList_->selectedLine() >= 0 && clipList_->selectedLine() != appState().currentClip)
        loadSelectedClip();
      return true;
    case WM_OBJECT_ROW_SELECTED:
      // Selecting an object row only sets currentObject, with no redraw.
      if (objectList_->selectedLine() >= 0) appState().currentObject = objectList_->selectedLine();
      return true;
    default:
      return false;
  }
}

}  // namespace kv2
