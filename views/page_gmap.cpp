/*
 * Builds the Ground Map page's controls and ties them to the settings, the renderer and the
 * picture widget. Handlers change a setting and then call RedrawGroundMap, which takes the station
 * choices from the Plot page and renders into picture_; repaintPicture then copies the result into
 * shown_ and writes the labels in, and the widget paints shown_. busy_ is held while controls are
 * filled from the settings, so their change signals start no redraws. Saving writes shown_, so the
 * file matches what is on screen.
 */
#include "views/page_gmap.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "astro/map_marks.h"
#include "core/app_state.h"
#include "core/storage/messages.h"
#include "ui/control_id.h"
#include "ui/kd_edit.h"
#include "ui/layout_scale.h"
#include "ui/navigation.h"
#include "ui/ui_windows.h"
#include "views/map_labels.h"
#include "views/map_picture.h"
#include "views/map_save.h"
#include "views/page_gplot.h"

namespace kv2 {

namespace {

// The picture is placed in layout units below the two control rows, which sit at y 2 and 17.
constexpr int kPictureLeft = 2;
constexpr int kPictureTop = 32;

AppState& st() { return appState(); }

// Two arrow buttons in one control, as a spin control shows them.
QWidget* arrowPair(QWidget* parent, int id, const char* first, const char* second,
                   std::function<void(int)> step) {
  auto* pair = new QWidget(parent);
  setControlId(pair, id);
  auto* layout = new QHBoxLayout(pair);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  // The first button steps by -1 and the second by +1; each lambda copies direction before it is
  // changed for the next button.
  int direction = -1;
  for (const char* text : {first, second}) {
    auto* button = new QToolButton(pair);
    button->setText(text);
    // Auto-repeat keeps a held arrow panning.
    button->setAutoRepeat(true);
    button->setObjectName(direction < 0 ? "lower" : "higher");
    layout->addWidget(button);
    QObject::connect(button, &QToolButton::clicked, pair, [step, direction] { step(direction); });
    direction = 1;
  }
  return pair;
}

}  // namespace

CPageGmap::CPageGmap(QWidget* parent)
    : CKPage(PageId::GroundMap, kDialogId, "Ground Map", "CPageGmap", parent) {
  buildControls();
}

void CPageGmap::buildControls() {
  Settings& s = st().settings;
  auto button = [this](const char* text, int id, int x, int y, int width) {
    auto* made = new QPushButton(text, this);
    setControlId(made, id);
    placeInLayoutUnits(made, x, y, width, 12);
    return made;
  };
  auto check = [this](const char* text, int id, int x, int y, int width) {
    auto* box = new QCheckBox(text, this);
    setControlId(box, id);
    placeInLayoutUnits(box, x, y, width, 12);
    return box;
  };

  // First row: base map, zoom, arrows, center, save.
  mapName_ = new QLabel(this);
  setControlId(mapName_, kMapNameId);
  placeInLayoutUnits(mapName_, 2, 3, 70, 10);
  connect(button("...", kMapButtonId, 73, 2, 14), &QPushButton::clicked, this, [this] {
    FileChoice choice;
    choice.title = "Base Ground Map";
    choice.directory = st().programDir;
    choice.filter = "Ground map (*.DAT)";
    const std::string path = uiHooks().chooseOpenFile(choice);
    // Only the file name is kept, and chooseBaseMap looks that name up in the program directory,
    // so a file picked in another folder is looked for there by name.
    if (!path.empty()) chooseBaseMap(std::filesystem::path(path).filename().string());
  });
  zoomDef_ = CKDEditDef{kKdFloat, &s.g_zoom, 0.5,     1,  100, kKdClamp, -1,
                        "zoom",   20,        nullptr, 90, 2,   24,       kZoomId};
  zoomField_ = new CKDEditGroup(&zoomDef_, 1, kZoomId, this);
  connect(zoomField_, &CKDEditGroup::valueChanged, this, [this](int) {
    // busy_ drops this redraw while showAll writes the setting into the field.
    if (!busy_) RedrawGroundMap();
  });
  placeInLayoutUnits(arrowPair(this, kPanHorizontalId, "<", ">", [this](int d) { pan(d, 0); }), 160,
                     2, 26, 12);
  placeInLayoutUnits(arrowPair(this, kPanVerticalId, "v", "^", [this](int d) { pan(0, d); }), 188,
                     2, 26, 12);
  connect(button("center", kCenterId, 216, 2, 30), &QPushButton::clicked, this,
          [this] { centre(); });
  connect(button("save", kSaveId, 248, 2, 26), &QPushButton::clicked, this,
          [this] { savePicture(); });

  // Second row: text, BW, marks with their file, prev/next.
  connect(check("text", kTextId, 2, 17, 26), &QCheckBox::toggled, this, [this](bool on) {
    if (!busy_) setText(on);
  });
  connect(check("BW", kBwId, 30, 17, 24), &QCheckBox::toggled, this, [this](bool on) {
    if (!busy_) setBlackAndWhite(on);
  });
  connect(check("marks", kMarksId, 56, 17, 32), &QCheckBox::toggled, this, [this](bool on) {
    if (!busy_) setMarks(on);
  });
  marksName_ = new QLabel(this);
  setControlId(marksName_, kMarksNameId);
  placeInLayoutUnits(marksName_, 90, 18, 70, 10);
  connect(button("...", kMarksButtonId, 161, 17, 14), &QPushButton::clicked, this, [this] {
    FileChoice choice;
    choice.title = "Add map mark csv";
    choice.directory = st().programDir;
    choice.filter = "Map marks (*.csv)";
    // A cancelled dialog gives an empty path, which chooseMarksFile takes to mean no marks file,
    // so the marks are cleared.
    chooseMarksFile(uiHooks().chooseOpenFile(choice));
  });
  addNavigationButtons(this, 180, 17);
  auto* readout = new QLabel(this);
  readout->setObjectName("readout");
  placeInLayoutUnits(readout, 250, 18, 90, 10);

  pictureWidget_ = new MapPicture(this);
  setControlId(pictureWidget_, kPictureId);
  pictureWidget_->setImage(&shown_);
  pictureWidget_->onMouseMove = [this, readout](int x, int y) {
    const GroundMap& map = st().astro.groundMap;
    // Without a map (s of 0 or less) the readout keeps its last text.
    if (map.s <= 0) return;
    double lng, lat;
    displayToGround(map, picture_.view, x, y, &lng, &lat);
    readout->setText(QString::asprintf("lng %.3f lat %.3f", lng, lat));
  };
  pictureWidget_->onDrag = [this](int dx, int dy) {
    const GroundMap& map = st().astro.groundMap;
    if (map.s <= 0) return;
    double lng, lat;
    // The ground point at the centre, shifted against the drag, becomes the new centre: a drag of
    // 10 pixels to the right looks up the point 10 pixels left of centre, so the map follows the
    // mouse.
    displayToGround(map, picture_.view, picture_.view.width / 2.0 - dx,
                    picture_.view.height / 2.0 - dy, &lng, &lat);
    // The offsets are stored relative to the map's origin lng0, lat0.
    st().settings.g_ofh = static_cast<float>(lng - map.lng0);
    st().settings.g_ofv = static_cast<float>(lat - map.lat0);
    RedrawGroundMap();
  };
  pictureWidget_->onWheel = [this](int steps) {
    // Each step multiplies the zoom by 1.25: two steps away from the user give 1.5625 times, one
    // step towards the user gives 0.8 times; setZoom keeps the result within 1..100.
    setZoom(st().settings.g_zoom * std::pow(1.25, steps));
  };
  placePicture();
}

void CPageGmap::placePicture() { pictureWidget_->placeOnPage(kPictureLeft, kPictureTop); }

void CPageGmap::resizeEvent(QResizeEvent* event) {
  CKPage::resizeEvent(event);
  // The picture always follows the new page size, but it is only recomputed while the page is
  // active.
  placePicture();
  if (active()) RedrawGroundMap();
}

void CPageGmap::showChecks() {
  // busy_ stops the setChecked calls from running the checkbox handlers, which would write the
  // settings back and redraw.
  busy_ = true;
  const Settings& s = st().settings;
  findControl<QCheckBox>(this, kTextId)->setChecked(s.g_text != 0);
  findControl<QCheckBox>(this, kBwId)->setChecked(s.BW != 0);
  findControl<QCheckBox>(this, kMarksId)->setChecked(s.g_addm != 0);
  mapName_->setText(QString::fromUtf8(s.g_map));
  marksName_->setText(
      QString::fromStdString(std::filesystem::path(s.g_addmfile).filename().string()));
  zoomField_->showAll();
  busy_ = false;
}

void CPageGmap::onSetActive() {
  showChecks();
  RedrawGroundMap();
}

void CPageGmap::refresh() { RedrawGroundMap(); }

void CPageGmap::RedrawGroundMap() {
  // A redraw asked for while controls are being filled is dropped; those paths redraw once they
  // are done.
  if (busy_) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  GroundMapChoices choices;
  // Without a Plot page the default choices are used.
  if (auto* plot = dynamic_cast<CPageGPlot*>(uiWindows().page(PageId::Plot)))
    choices = plot->groundChoices();
  // Placing the picture first makes the render size match the widget's current size.
  placePicture();
  ::kv2::RedrawGroundMap(st(), choices, pictureWidget_->width(), pictureWidget_->height(),
                         &picture_);
  QApplication::restoreOverrideCursor();
  repaintPicture();
}

void CPageGmap::repaintPicture() {
  // shown_ is copied afresh each time, so labels never pile up in picture_.display, and switching
  // text on or off needs only this, not a new render.
  shown_ = picture_.display;
  const Settings& s = st().settings;
  if (s.g_text) writeMapLabels(&shown_, picture_.labels, s.BW != 0);
  pictureWidget_->update();
}

void CPageGmap::pan(int dx, int dy) {
  Settings& s = st().settings;
  // One step moves by 1/zoom, so it covers the same screen distance at every zoom (zoom 4 gives
  // 0.25); the 0.001 floor stops a division by zero.
  const float step = 1.0f / std::max(s.g_zoom, 0.001f);
  // The map moves the way the arrow points.
  s.g_ofh -= dx * step;
  s.g_ofv -= dy * step;
  RedrawGroundMap();
}

void CPageGmap::centre() {
  Settings& s = st().settings;
  const GroundMap& map = st().astro.groundMap;
  centreOnBounds(picture_, map.lng0, map.lat0, &s.g_ofh, &s.g_ofv);
  RedrawGroundMap();
}

void CPageGmap::setZoom(double zoom) {
  // The wheel can ask for any value, so it is clamped to 1..100; busy_ stops showAll from starting
  // a second redraw through valueChanged.
  st().settings.g_zoom = static_cast<float>(std::clamp(zoom, 1.0, 100.0));
  busy_ = true;
  zoomField_->showAll();
  busy_ = false;
  RedrawGroundMap();
}

void CPageGmap::setBlackAndWhite(bool on) {
  st().settings.BW = on ? 1 : 0;
  RedrawGroundMap();
}

void CPageGmap::setText(bool on) {
  st().settings.g_text = on ? 1 : 0;
  repaintPicture();
}

void CPageGmap::setMarks(bool on) {
  st().settings.g_addm = on ? 1 : 0;
  RedrawGroundMap();
}

bool CPageGmap::chooseBaseMap(const std::string& name) {
  AppState& state = st();
  Settings& s = state.settings;
  const std::string path = (std::filesystem::path(state.programDir) / name).string();
  GroundMap map;
  // A map that does not load leaves the one shown (the loader says why).
  if (!loadGroundMap(path, &map)) return false;
  // Width and height are read from the map after it has been moved into the state.
  state.astro.groundMap = std::move(map);
  state.groundMapWidth = state.astro.groundMap.cx;
  state.groundMapHeight = state.astro.groundMap.cy;
  // snprintf cuts a name too long for g_map and always ends it with a terminator.
  std::snprintf(s.g_map, sizeof s.g_map, "%s", name.c_str());
  // The offsets are reset so the new map starts from its own origin.
  s.g_ofh = s.g_ofv = 0;
  showChecks();
  RedrawGroundMap();
  return true;
}

void CPageGmap::chooseMarksFile(const std::string& path) {
  AppState& state = st();
  Settings& s = state.settings;
  std::snprintf(s.g_addmfile, sizeof s.g_addmfile, "%s", path.c_str());
  // An empty path clears the marks, sets the count to -1 and turns marks off; otherwise the loaded
  // count is kept and marks are turned on.
  if (path.empty()) {
    state.astro.mapMarks.entries.clear();
    state.addedMarkCount = -1;
    s.g_addm = 0;
  } else {
    state.addedMarkCount = loadMapMarksFile(path, &state.astro.mapMarks);
    s.g_addm = 1;
  }
  showChecks();
  RedrawGroundMap();
}

// The shown picture, labels included, is what gets saved, not the bare render.
void CPageGmap::savePicture() { saveMapPicture(shown_, "GMAP.bmp"); }

int CPageGmap::writePicture(const std::string& path) { return writeMapPicture(shown_, path); }

}  // namespace kv2
