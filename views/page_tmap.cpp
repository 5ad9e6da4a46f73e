/*
 * Runs the Trail Map page: spinners and check boxes write straight into the settings (the day
 * offset into dayOffset_), and every change repaints through paintChart. paintChart gathers the
 * choices, taking the stream order and the selected stream from the Plot page when that page
 * exists, has PaintTrailMap fill picture_, then copies its image into shown_ and draws the labels
 * onto that copy. Mouse moves show the sky position under the pointer, a left click sets a marker
 * and a right click removes it. busy_ holds off repaints while onSetActive loads the controls.
 */
#include "views/page_tmap.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <cmath>

#include "core/app_state.h"
#include "ui/control_id.h"
#include "ui/kd_edit.h"
#include "ui/layout_scale.h"
#include "ui/navigation.h"
#include "ui/ui_windows.h"
#include "views/gmap_render.h"
#include "views/map_labels.h"
#include "views/map_picture.h"
#include "views/map_save.h"
#include "views/page_gplot.h"

namespace kv2 {

namespace {

constexpr int kPictureLeft = 2;
constexpr int kPictureTop = 46;

AppState& st() { return appState(); }

}  // namespace

CPageTmap::CPageTmap(QWidget* parent)
    : CKPage(PageId::TrailMap, kDialogId, "Trail Map", "CPageTmap", parent) {
  buildControls();
}

void CPageTmap::buildControls() {
  Settings& s = st().settings;
  // The chart's spinners: centre, rotation, scale, faintest star, day offset.
  fieldDefs_ = {
      {kKdFloat, &s.t_ra, 1, 0, 359, kKdClamp, -1, "ra", 10, nullptr, 2, 2, 24, 0},
      {kKdFloat, &s.t_dec, 1, -89, 89, kKdClamp, -1, "dec", 12, nullptr, 54, 2, 24, 0},
      {kKdFloat, &s.t_rot, 1, 0, 359, kKdClamp, -1, "rot", 12, nullptr, 108, 2, 24, 0},
      {kKdFloat, &s.t_scale, 1, 1, 179, kKdClamp, -1, "scl", 12, nullptr, 162, 2, 24, 0},
      {kKdFloat, &s.t_mag, 0.1, 0, 15, kKdClamp, -1, "mag", 14, nullptr, 216, 2, 20, 0},
      {kKdInt, &dayOffset_, 1, -10000, 10000, kKdClamp, -1, "+d", 10, nullptr, 268, 2, 24, 0},
  };
  fields_ =
      new CKDEditGroup(fieldDefs_.data(), static_cast<int>(fieldDefs_.size()), kFieldsId, this);
  connect(fields_, &CKDEditGroup::valueChanged, this, [this](int) {
    if (!busy_) paintChart();
  });

  struct Box {
    const char* text;
    int id;
    int32_t* setting;
    int width;
  };
  const Box boxes[] = {{"st*", kStStarId, &s.t_st, 24},  {"st+", kStPlusId, &s.t_st2, 25},
                       {"ax", kAxId, &s.t_ax, 21},       {"ap", kApId, &s.t_ap, 21},
                       {"star", kStarId, &s.t_star, 27}, {"BW", kBwId, &s.t_bw, 23},
                       {"text", kTextId, &s.t_text, 27}, {"ro", kRoId, &s.t_Ro, 20},
                       {"rt", kRtId, &s.t_Rt, 20}};
  // Boxes are laid out left to right, each two units after the last: the first spans 2..26 and the
  // next starts at 28. The save button and navigation follow the final x.
  int x = 2;
  for (const Box& b : boxes) {
    auto* box = new QCheckBox(b.text, this);
    setControlId(box, b.id);
    placeInLayoutUnits(box, x, 17, b.width, 12);
    x += b.width + 2;
    // The setting pointer is copied out because b is the loop's own variable.
    int32_t* setting = b.setting;
    connect(box, &QCheckBox::toggled, this, [this, setting](bool on) {
      if (busy_) return;
      *setting = on ? 1 : 0;
      paintChart();
    });
  }
  auto* save = new QPushButton("save", this);
  setControlId(save, kSaveId);
  placeInLayoutUnits(save, x + 2, 16, 26, 12);
  connect(save, &QPushButton::clicked, this, [this] { savePicture(); });
  addNavigationButtons(this, x + 32, 16);

  status_ = new QLabel(this);
  setControlId(status_, kStatusId);
  placeInLayoutUnits(status_, 2, 32, 200, 10);

  pictureWidget_ = new MapPicture(this);
  setControlId(pictureWidget_, kPictureId);
  pictureWidget_->setImage(&shown_);
  pictureWidget_->onMouseMove = [this](int px, int py) { pointAt(px, py); };
  pictureWidget_->onLeftClick = [this](int px, int py) { leftClickAt(px, py); };
  pictureWidget_->onRightClick = [this](int px, int py) { rightClickAt(px, py); };
  placePicture();
}

void CPageTmap::placePicture() { pictureWidget_->placeOnPage(kPictureLeft, kPictureTop); }

void CPageTmap::resizeEvent(QResizeEvent* event) {
  CKPage::resizeEvent(event);
  placePicture();
  // The chart is painted at the widget's size, so a resize repaints it, but only while the page is
  // active.
  if (active()) paintChart();
}

void CPageTmap::onSetActive() {
  // Set while the boxes are loaded so their toggled handlers do not repaint nine times.
  busy_ = true;
  const Settings& s = st().settings;
  const std::pair<int, int32_t> boxes[] = {
      {kStStarId, s.t_st}, {kStPlusId, s.t_st2}, {kAxId, s.t_ax},
      {kApId, s.t_ap},     {kStarId, s.t_star},  {kBwId, s.t_bw},
      {kTextId, s.t_text}, {kRoId, s.t_Ro},      {kRtId, s.t_Rt}};
  for (const auto& [id, value] : boxes) findControl<QCheckBox>(this, id)->setChecked(value != 0);
  fields_->showAll();
  status_->clear();
  busy_ = false;
  paintChart();
}

void CPageTmap::refresh() { paintChart(); }

void CPageTmap::paintChart() {
  if (busy_) return;
  TrailMapChoices choices;
  choices.dayOffset = dayOffset_;
  // If the Plot page is missing, the default stream choices stay in place.
  if (auto* plot = dynamic_cast<CPageGPlot*>(uiWindows().page(PageId::Plot))) {
    choices.streamOrder = plot->streamOrder();
    choices.selectedStream = plot->selectedStream();
  }
  choices.clickShown = clickShown_;
  choices.clickX = clickX_;
  choices.clickY = clickY_;
  // The widget is placed first so its width and height are current for the paint.
  placePicture();
  PaintTrailMap(st(), choices, pictureWidget_->width(), pictureWidget_->height(), &picture_);
  // Labels go onto the copy, so picture_.image stays free of them for the next paint.
  shown_ = picture_.image;
  if (st().settings.t_text) writeMapLabels(&shown_, picture_.labels, st().settings.t_bw != 0);
  pictureWidget_->update();
}

void CPageTmap::pointAt(int x, int y) {
  const SkyChart& chart = picture_.chart;
  // Positions on the right and bottom edges still count as inside.
  if (x < 0 || y < 0 || x > chart.width || y > chart.height) return;
  double ra, dec;
  unprojectSky(chart, x, y, &ra, &dec);
  status_->setText(QString::asprintf("ra %.1f dec %.1f", ra, dec));
}

void CPageTmap::leftClickAt(int x, int y) {
  clickShown_ = true;
  clickX_ = x;
  // The marker's y is stored from the bottom: with a chart 400 high, a click at y 100 is stored as
  // 300.
  clickY_ = picture_.chart.height - y;
  paintChart();
}

void CPageTmap::rightClickAt(int, int) {
  clickShown_ = false;
  paintChart();
}

void CPageTmap::savePicture() { saveMapPicture(shown_, "TMAP.bmp"); }

int CPageTmap::writePicture(const std::string& path) { return writeMapPicture(shown_, path); }

}  // namespace kv2
