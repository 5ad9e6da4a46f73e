/*
 * The mask editor page builds its controls, keeps them in step with the settings and runs each
 * command against the shared application state. Handlers write Settings and AppState, then call
 * syncControls for the controls and redrawView for the picture. busy_ blocks the control signals
 * that syncControls' own changes would raise, and it blocks redraws while the controls are being
 * built. Most commands first disarm the quick mask and return early when no clip and mask layer
 * are loaded. redrawView composes into display_, the image the picture shows, and refits the
 * picture when its size changes.
 */
#include "astro/pages/page_mask.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "astro/calibration/bmp_file.h"
#include "astro/calibration/mask_auto.h"
#include "astro/calibration/mask_file.h"
#include "astro/calibration/mask_layer.h"
#include "astro/calibration/photometric_fit.h"
#include "astro/calibration/picture_file.h"
#include "astro/calibration/profile_calibration.h"
#include "astro/calibration/star_links.h"
#include "astro/pages/mask_editor_table.h"
#include "astro/pages/mask_picture.h"
#include "core/app_state.h"
#include "core/clip_select.h"
#include "core/storage/cell_table.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "platform/ui_hooks.h"
#include "reports/export_common.h"
#include "ui/control_id.h"
#include "ui/kd_edit.h"
#include "ui/layout_scale.h"
#include "ui/navigation.h"

namespace kv2 {

namespace {

// The picture starts below the read-out, which ends at 58 + 37 = 95 layout units.
constexpr int kPictureLeft = 2;
constexpr int kPictureTop = 96;
// The quality writePicture uses for .jpg files.
constexpr int kJpegQuality = 90;
// Manual linking, a mode that no mode radio selects.
constexpr int kManualMode = 3;

AppState& st() { return appState(); }

// Controls shown in edit mode only, in auto mode only, in link mode only.
constexpr int kEditControls[] = {CPageMask::kDotId,      CPageMask::kLineId,
                                 CPageMask::kRectId,     CPageMask::kDetectionAreaId,
                                 CPageMask::kAreaMaskId, CPageMask::kScintillationId,
                                 CPageMask::kOptionalId, CPageMask::kFillId};
// The brush size radios, hidden when the rectangle tool is chosen.
constexpr int kBrushControls[] = {CPageMask::kBrush0Id, CPageMask::kBrush1Id, CPageMask::kBrush2Id};
constexpr int kAutoControls[] = {CPageMask::kGroundMaskId, CPageMask::kStarMaskId};
constexpr int kLinkControls[] = {CPageMask::kAutoLinkId, CPageMask::kRelinkId,
                                 CPageMask::kClearLinkId};

}  // namespace

CPageMask::CPageMask(QWidget* parent)
    : CKPage(PageId::MaskEditor, kDialogId, "Mask Editor", "CPageMask", parent) {
  buildControls();
}

void CPageMask::buildControls() {
  // Keeps signals raised during building and the first syncControls away from the handlers, and
  // makes redrawView do nothing until the controls exist.
  busy_ = true;
  Settings& settings = st().settings;
  // Places radios left to right, each with the next listed width; the last width repeats for the
  // rest. With {28}, the three modes sit at x = 2, 31 and 60.
  auto radioGroup = [this](std::initializer_list<std::pair<const char*, int>> items, int x, int y,
                           std::initializer_list<int> widths, std::function<void(int)> pick) {
    auto* group = new QButtonGroup(this);
    int i = 0;
    auto width = widths.begin();
    for (const auto& [text, id] : items) {
      auto* radio = new QRadioButton(text, this);
      setControlId(radio, id);
      placeInLayoutUnits(radio, x, y, *width, 12);
      x += *width + 1;
      if (width + 1 != widths.end()) ++width;
      group->addButton(radio, i++);
    }
    // pick receives the radio's position in the list, not its control identifier; these positions
    // are the setting values.
    connect(group, &QButtonGroup::idClicked, this, [this, pick](int choice) {
      if (!busy_) pick(choice);
    });
  };
  auto button = [this](const char* text, int id, int x, int y, int width,
                       std::function<void()> run) {
    auto* made = new QPushButton(text, this);
    setControlId(made, id);
    placeInLayoutUnits(made, x, y, width, 12);
    connect(made, &QPushButton::clicked, this, [run] { run(); });
    return made;
  };
  // Every check box sits on the first line, at y = 2.
  auto check = [this](const char* text, int id, int x, int width, std::function<void(bool)> run) {
    auto* box = new QCheckBox(text, this);
    setControlId(box, id);
    placeInLayoutUnits(box, x, 2, width, 12);
    connect(box, &QCheckBox::toggled, this, [this, run](bool on) {
      if (!busy_) run(on);
    });
  };

  // First line: modes, check boxes, the display limit.
  radioGroup({{"edit", kEditModeId}, {"auto", kAutoModeId}, {"link", kLinkModeId}}, 2, 2, {28},
             [this](int mode) { setMode(mode); });
  check("s", kStarsId, 95, 18, [this](bool on) { setStars(on); });
  check("mg", kMagGraphId, 114, 24, [this](bool on) { setMagnitudeGraphs(on); });
  check("lin", kLinId, 139, 22, [this](bool on) { setLin(on); });
  check("r", kResidualId, 162, 18, [this](bool on) { setResidualGraph(on); });
  // Second line: the commands of every mode.
  button("smag", kSmagId, 2, 16, 26, [this] { setDisplayLimit(); });
  // Holding Ctrl when pressing qm arms the quick mask as a line instead of a rectangle.
  button("qm", kQuickMaskId, 29, 16, 20,
         [this] { armQuickMask(QGuiApplication::keyboardModifiers() & Qt::ControlModifier); });
  button("saveN", kSaveNId, 50, 16, 30, [this] { saveLayer(); });
  button("del", kDeleteId, 81, 16, 20, [this] { deleteLayer(); });
  button("reload", kReloadId, 102, 16, 30, [this] { reloadClip(); });
  button("save", kSaveId, 133, 16, 26, [this] { savePicture(); });
  button("x1", kOneToOneId, 160, 16, 18, [this] { showOneToOne(); });
  addNavigationButtons(this, 182, 16);
  // Third and fourth lines: each mode's tools, on top of each other.
  radioGroup({{"dot", kDotId}, {"line", kLineId}, {"rect", kRectId}}, 2, 30, {26},
             [this](int shape) { setTool(shape); });
  radioGroup({{"d-area", kDetectionAreaId},
              {"area-mask", kAreaMaskId},
              {"scl-mask", kScintillationId},
              {"opt-mask", kOptionalId}},
             86, 30, {34, 48, 42, 46}, [this](int kind) { setKind(kind); });
  button("fill", kFillId, 2, 44, 22, [this] { fill(); });
  button("clr", kClearId, 25, 44, 22, [this] { clear(); });
  radioGroup({{"", kBrush0Id}, {"", kBrush1Id}, {"", kBrush2Id}}, 50, 44, {12},
             [this](int choice) { setBrush(choice); });
  button("gmask", kGroundMaskId, 2, 30, 30, [this] { makeGroundMask(); });
  button("smask", kStarMaskId, 33, 30, 30, [this] { makeStarMask(); });
  button("auto link", kAutoLinkId, 2, 30, 38, [this] { linkAutomatically(); });
  button("< SD", kRelinkId, 41, 30, 24, [this] { relinkOutliers(); });
  manualButton_ = button("manual link", kManualLinkId, 66, 30, 46, [this] { toggleManualLink(); });
  button("clear link", kClearLinkId, 113, 30, 42, [this] { clearAllLinks(); });
  prompt_ = new QLabel(this);
  setControlId(prompt_, kPromptId);
  placeInLayoutUnits(prompt_, 2, 44, 190, 12);

  editorDefs_ = maskEditorDefs(settings);
  editors_ = new CKDEditGroup(editorDefs_.data(), static_cast<int>(editorDefs_.size()),
                              kMaskEditorFirstId, this);
  connect(editors_, &CKDEditGroup::valueChanged, this, [this](int i) {
    if (busy_) return;
    disarmQuickMask();
    // Any edit disarms the quick mask. Only the dispmag editor, recognised by its bound variable,
    // redraws at once.
    if (editors_->field(i)->definition().var == &st().settings.dispmag) redrawView();
  });

  readout_ = new QLabel(this);
  setControlId(readout_, kReadoutId);
  readout_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  readout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  placeInLayoutUnits(readout_, 2, 58, 190, 37);

  picture_ = new MaskPicture(this);
  setControlId(picture_, kPictureId);
  picture_->setImage(&display_);
  picture_->onPress = [this](int x, int y, bool right) { mousePress(x, y, right); };
  picture_->onMove = [this](int x, int y, bool held, bool right) { mouseMove(x, y, held, right); };
  picture_->onRelease = [this](int x, int y, bool right) { mouseRelease(x, y, right); };
  // Manual linking can be the stored mode, so the button starts with its finishing caption.
  if (settings.m_mode == kManualMode) manualButton_->setText("finish link");
  syncControls();
  busy_ = false;
  // The picture is fitted only after busy_ is cleared, using display_ as it is at that point.
  placePicture();
}

// ---- controls ----

void CPageMask::syncControls() {
  // busy_ is restored rather than cleared, so a call from buildControls leaves it on.
  const bool wasBusy = busy_;
  busy_ = true;
  const Settings& s = st().settings;
  auto setRadio = [this](std::initializer_list<int> ids, int choice) {
    int i = 0;
    for (int id : ids)
      if (auto* radio = findControl<QRadioButton>(this, id)) radio->setChecked(i++ == choice);
  };
  // No mode radio matches manual linking, so they keep their last state.
  if (s.m_mode != kManualMode) setRadio({kEditModeId, kAutoModeId, kLinkModeId}, s.m_mode);
  setRadio({kDotId, kLineId, kRectId}, s.m_shape);
  setRadio({kDetectionAreaId, kAreaMaskId, kScintillationId, kOptionalId}, s.m_clr);
  setRadio({kBrush0Id, kBrush1Id, kBrush2Id}, s.m_size);
  findControl<QCheckBox>(this, kStarsId)->setChecked(s.m_star != 0);
  findControl<QCheckBox>(this, kMagGraphId)->setChecked(s.m_mgrf != 0);
  findControl<QCheckBox>(this, kLinId)->setChecked(lin_);
  // lin affects only the "mg" graphs, so it is enabled only while they are on.
  findControl<QCheckBox>(this, kLinId)->setEnabled(s.m_mgrf != 0);
  findControl<QCheckBox>(this, kResidualId)->setChecked(s.m_rgraph != 0);
  editors_->showAll();
  applyVisibility();
  busy_ = wasBusy;
}

void CPageMask::applyVisibility() {
  const Settings& s = st().settings;
  const int mode = s.m_mode;
  const bool edit = mode == 0, automatic = mode == 1, link = mode == 2,
             manual = mode == kManualMode;
  auto show = [this](int id, bool on) {
    if (QWidget* w = findControl(this, id)) w->setVisible(on);
  };
  for (int id : kEditControls) show(id, edit);
  // clr is hidden for the detection-area kind.
  show(kClearId, edit && s.m_clr != kKindDetectionArea);
  for (int id : kBrushControls) show(id, edit && s.m_shape != 2);
  for (int id : kAutoControls) show(id, automatic);
  for (int id : kLinkControls) show(id, link);
  // The manual link button shows in link mode and during manual linking, where it reads "finish
  // link".
  show(kManualLinkId, link || manual);
  show(kPromptId, manual);
  const std::vector<MaskEditorRow> rows = maskEditorRows();
  for (size_t i = 0; i < rows.size(); ++i)
    editors_->field(static_cast<int>(i))
        ->setVisible(maskEditorShown(rows[i].shown, mode, s.m_shape));
}

void CPageMask::setMode(int mode) {
  disarmQuickMask();
  Settings& s = st().settings;
  // Leaving manual linking restores the caption first. The clamp keeps a radio from ever entering
  // mode 3.
  if (s.m_mode == kManualMode) manualButton_->setText("manual link");
  s.m_mode = std::clamp(mode, 0, 2);
  // Any mode change drops the link selection.
  selectedLink_ = -1;
  syncControls();
  redrawView();
}

void CPageMask::setTool(int shape) {
  disarmQuickMask();
  st().settings.m_shape = std::clamp(shape, 0, 2);
  syncControls();
}

void CPageMask::setKind(int kind) {
  disarmQuickMask();
  st().settings.m_clr = std::clamp(kind, 0, 3);
  syncControls();
}

void CPageMask::setBrush(int choice) {
  disarmQuickMask();
  st().settings.m_size = std::clamp(choice, 0, 2);
  syncControls();
}

void CPageMask::setStars(bool on) {
  st().settings.m_star = on ? 1 : 0;
  redrawView();
}

void CPageMask::setMagnitudeGraphs(bool on) {
  st().settings.m_mgrf = on ? 1 : 0;
  findControl<QCheckBox>(this, kLinId)->setEnabled(on);
  redrawView();
}

void CPageMask::setLin(bool on) {
  lin_ = on;
  redrawView();
}

void CPageMask::setResidualGraph(bool on) {
  st().settings.m_rgraph = on ? 1 : 0;
  redrawView();
}

// ---- commands ----

bool CPageMask::hasClip() const {
  const AppState& state = st();
  // A clip must be selected, the clip table present and the mask layer non-empty.
  return state.currentClip >= 0 && state.clips && layerWidth(state.maskLayer) > 0;
}

void CPageMask::layerEdited() {
  st().maskChanged = 1;
  redrawView();
}

void CPageMask::linksChanged() {
  AppState& state = st();
  // After any link change, the profile summary is recomputed and the profile analysis page
  // refreshed before the redraw.
  profileSummary(state);
  uiHooks().refreshPage(PageId::ProfileAnalyze);
  redrawView();
}

void CPageMask::disarmQuickMask() {
  // Redraws only when the quick mask was armed, because the picture then showed the plain still.
  if (!quickArmed_) return;
  quickArmed_ = false;
  redrawView();
}

void CPageMask::fill() {
  disarmQuickMask();
  if (!hasClip()) return;
  fillAll(&st().maskLayer, st().settings.m_clr);
  layerEdited();
}

void CPageMask::clear() {
  disarmQuickMask();
  if (!hasClip()) return;
  clearAll(&st().maskLayer, st().settings.m_clr);
  layerEdited();
}

void CPageMask::makeGroundMask() {
  disarmQuickMask();
  if (!hasClip()) return;
  AppState& state = st();
  const Settings& s = state.settings;
  groundMask(&state.maskLayer, s.m_alev, s.m_asize,
             state.clips->GetInt(state.currentClip, ClipCol::sipos),
             state.clips->GetInt(state.currentClip, ClipCol::sisize));
  layerEdited();
}

void CPageMask::makeStarMask() {
  disarmQuickMask();
  if (!hasClip()) return;
  AppState& state = st();
  Settings& s = state.settings;
  // The star mask switches the kind to scintillation, and syncControls moves the kind radios to
  // match.
  s.m_clr = kKindScintillation;
  starMask(&state.maskLayer, s.m_slev, s.m_ssize, s.m_smax);
  syncControls();
  layerEdited();
}

void CPageMask::linkAutomatically() {
  disarmQuickMask();
  if (!hasClip()) return;
  autoLink(st());
  selectedLink_ = -1;
  linksChanged();
}

void CPageMask::relinkOutliers() {
  disarmQuickMask();
  if (!hasClip()) return;
  // The qualification calls the free function, not this member.
  kv2::relinkOutliers(st());
  linksChanged();
}

void CPageMask::toggleManualLink() {
  disarmQuickMask();
  AppState& state = st();
  Settings& s = state.settings;
  // Finishing returns to link mode and keeps the links. Starting clears every link, selects the
  // line shape and sets the first prompt.
  if (s.m_mode == kManualMode) {
    s.m_mode = 2;
    manualButton_->setText("manual link");
  } else {
    clearLinks(state);
    selectedLink_ = -1;
    s.m_mode = kManualMode;
    s.m_shape = 1;
    manualButton_->setText("finish link");
    state.calibration.linkLabel = "Click Star 1 (yellow)";
    // The stars a drag may start from are those of the display list in view.
    refreshVisibleStars(state);
  }
  prompt_->setText(QString::fromStdString(state.calibration.linkLabel));
  syncControls();
  linksChanged();
}

void CPageMask::clearAllLinks() {
  disarmQuickMask();
  clearLinks(st());
  selectedLink_ = -1;
  linksChanged();
}

void CPageMask::setDisplayLimit() {
  disarmQuickMask();
  if (!hasClip()) return;
  autoDisplayLimit(st());
  editors_->showAll();
  redrawView();
}

void CPageMask::armQuickMask(bool ctrlHeld) {
  Settings& s = st().settings;
  // Arming forces edit mode with the detection-area kind and leaves manual linking if it was on.
  if (s.m_mode == kManualMode) manualButton_->setText("manual link");
  s.m_mode = 0;
  // Ctrl selects the line shape (1); otherwise the rectangle shape (2).
  s.m_shape = ctrlHeld ? 1 : 2;
  s.m_clr = kKindDetectionArea;
  quickArmed_ = true;
  quickLine_ = ctrlHeld;
  syncControls();
  redrawView();
}

void CPageMask::saveLayer() {
  disarmQuickMask();
  if (!hasClip()) return;
  saveMaskLayer(st());
  redrawView();
}

void CPageMask::deleteLayer() {
  disarmQuickMask();
  if (!hasClip()) return;
  deleteMaskLayer(st());
  redrawView();
}

void CPageMask::reloadClip() {
  disarmQuickMask();
  AppState& state = st();
  if (state.currentClip < 0) return;
  SelectClip(state, state.currentClip, true);
  // The link selection is dropped after reselecting the clip.
  selectedLink_ = -1;
  redrawView();
}

void CPageMask::savePicture() {
  disarmQuickMask();
  AppState& state = st();
  if (state.currentClip < 0 || !state.clips) return;
  // The proposed name carries the extension, so that taking it as it is
  // saves a BMP.
  const std::string name =
      fileNamePart(state.clips->GetTextOrEmpty(state.currentClip, ClipCol::clip_name)) +
      "_mask.bmp";
  const std::string path =
      chooseExportPath("Save Image", "BMP(*.bmp)", joinOutputPath(state.settings.outdir, name));
  // An empty path means the dialog was cancelled.
  if (!path.empty()) writePicture(path);
}

int CPageMask::writePicture(const std::string& path) {
  // The format is chosen from the third-to-last character, lower-cased: "a.BMP" gives 'b' and
  // "a.jpg" gives 'j'. "a.jpeg" gives 'p' and is refused with the message.
  const char kind = path.size() >= 3 ? static_cast<char>(std::tolower(path[path.size() - 3])) : 0;
  const int w = display_.header.biWidth, h = display_.header.biHeight;
  if (kind == 'b') return WriteBmp24(display_.pixels.data(), path, w, h);
  if (kind == 'j') return writeJpeg24(display_.pixels.data(), path, w, h, kJpegQuality);
  ShowMessage("Not saved: %s\nThe picture is saved as .bmp or .jpg", path.c_str());
  return 0;
}

void CPageMask::showOneToOne() {
  QWidget* main = window();
  const int w = display_.header.biWidth, h = display_.header.biHeight;
  if (!main || w <= 0 || h <= 0) return;
  // Resizes the main window by the difference between the image size and its fitted size. An image
  // 1280 pixels wide fitted into 640 makes the window 640 pixels wider.
  main->resize(main->width() + w - fit_.width, main->height() + h - fit_.height);
}

// ---- drawing ----

void CPageMask::refresh() {
  syncControls();
  redrawView();
}

void CPageMask::redrawView() {
  // Nothing is drawn while busy_ is set or before the picture exists.
  if (busy_ || !picture_) return;
  const int wasWidth = display_.header.biWidth, wasHeight = display_.header.biHeight;
  composeMaskPage(st(), {lin_, quickArmed_}, &display_);
  // The picture is refitted only when the composed size changes.
  if (display_.header.biWidth != wasWidth || display_.header.biHeight != wasHeight) placePicture();
  picture_->update();
}

void CPageMask::placePicture() {
  fit_ = placeFittedPicture(*picture_, kPictureLeft, kPictureTop, display_);
}

void CPageMask::resizeEvent(QResizeEvent* event) {
  CKPage::resizeEvent(event);
  placePicture();
}

void CPageMask::onSetActive() {
  // The prompt is reloaded from linkLabel before the controls and the picture are refreshed.
  prompt_->setText(QString::fromStdString(st().calibration.linkLabel));
  refresh();
}

QString CPageMask::readoutText() const { return readout_->text(); }
QString CPageMask::promptText() const { return prompt_->text(); }

}  // namespace kv2
