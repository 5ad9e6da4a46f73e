// The Mask Editor page on a synthetic clip in the real main window: the
// mouse paints exactly the pixels the tools cover, saveN then reload brings
// the same layer back, a manual link dragged from a catalogue star is the
// link the engine makes for those two points, the "r" and "mg" graphs put
// their points where the fitted links say, and the controls follow the
// page's modes.
#include "astro/pages/page_mask.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "astro/calibration/bmp_file.h"
#include "astro/calibration/mask_auto.h"
#include "astro/calibration/mask_layer.h"
#include "astro/calibration/photometric_fit.h"
#include "astro/calibration/star_catalogue.h"
#include "astro/calibration/star_links.h"
#include "astro/pages/mask_editor_table.h"
#include "astro/pages/mask_picture.h"
#include "astro/pages/pointing_series_view.h"
#include "core/app_state.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/clip_files.h"
#include "core/storage/table_schemas.h"
#include "platform/qt/message_pump.h"
#include "tests/gui/qt_app.h"
#include "tests/gui/recorded_qt_ui.h"
#include "tests/support/recording_ui.h"
#include "tools/synth/synth_clip.h"
#include "ui/control_id.h"
#include "ui/k_dlg.h"
#include "ui/kd_edit.h"
#include "ui/main_window_run.h"
#include "views/clip_start.h"

namespace kv2 {
namespace {

namespace fs = std::filesystem;

AppState& st() { return appState(); }

// The edit control of mask editor i.
int editorId(int i) { return kMaskEditorFirstId + 5 * i; }

// Fixture for every test below. SetUp builds a temporary home from the source tree's data
// directory and a synthetic clip in a "night" directory. It then starts the application state,
// opens the clip in a 1400 x 950 main window and shows the Mask Editor page. TearDown undoes these
// steps in reverse order, so each test starts from a freshly generated clip and a fresh state.
class MaskPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Startup reads its files from this copy, so anything a test saves stays inside the temporary
    // directory.
    fs::copy(fs::path(KV2_SOURCE_DIR) / "data", root.file("home"), fs::copy_options::recursive);
    synth::SynthContext context;
    synth::loadContext("", "", context);
    synth::ClipSpec spec;  // a sporadic meteor at 640 x 480 with its stars
    synth::ClipResult result;
    fs::create_directories(root.file("night"));
    // generateClip returns 1 on success; the base name it reports is what the clip and its "N.BMP"
    // file are named after.
    ASSERT_EQ(synth::generateClip(spec, context, root.file("night"), result), 1);
    base = result.baseName;
    // The hooks go in before startup so that any message startup raises already reaches the
    // recording UI.
    setUiHooks(&ui);
    ASSERT_EQ(startUpState(root.file("home"), nullptr), 1);
    // Set only once startup has succeeded, so a failed SetUp never makes TearDown shut down a
    // state that was not started.
    started = true;
    run = std::make_unique<MainWindowRun>(ui);
    run->window().resize(1400, 950);
    ASSERT_GE(openClipByPath(st(), root.file("night") + "/" + base), 0);
    run->window().showPage(PageId::MaskEditor);
    // The cast relies on the window's Mask Editor page being a CPageMask; the null check stops the
    // tests before they use a missing page.
    page = static_cast<CPageMask*>(run->window().page(PageId::MaskEditor));
    ASSERT_NE(page, nullptr);
    // Lets the show and resize take effect first, so that refresh fits the picture to its laid-out
    // size and not to a default size.
    QApplication::processEvents();
    page->refresh();
    ASSERT_GT(page->pictureFit().width, 100);
    ASSERT_EQ(page->displayImage().header.biWidth, 640);
  }

  void TearDown() override {
    if (run) {
      // The window closes while the state still exists; shutDownState comes after, and the hooks
      // are cleared last because they point at the fixture's own ui member.
      run->window().close();
      run.reset();
    }
    if (started) shutDownState();
    setUiHooks(nullptr);
  }

  // Sends one mouse event straight to the picture widget. sendEvent is synchronous, so the page
  // has handled the event when this returns. "button" is the button that changed and "held" the
  // buttons down afterwards.
  void mouse(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held) {
    QWidget* w = page->picture();
    QMouseEvent event(type, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
  }
  // A drag through the given picture points with one button.
  void drag(const std::vector<QPoint>& points, Qt::MouseButton button) {
    // Press reports the button both as changed and as held. Moves report no changed button while
    // it stays held. Release reports it as changed with nothing held.
    mouse(QEvent::MouseButtonPress, points[0].x(), points[0].y(), button, button);
    // With a single point there are no moves: press and release fall on the same spot.
    for (size_t i = 1; i < points.size(); ++i)
      mouse(QEvent::MouseMove, points[i].x(), points[i].y(), Qt::NoButton, button);
    mouse(QEvent::MouseButtonRelease, points.back().x(), points.back().y(), button, Qt::NoButton);
  }
  // The picture point over image pixel (x, y) (bottom-up) for the page's
  // painting map.
  QPoint pointOver(double x, double y) const {
    // The inverse of the painting map. A scale is image pixels per picture point, so with scaleX
    // 0.5 image x 100 lands at picture x 200. Rows are flipped because image y counts up from the
    // bottom: with h = 480 and scale 1, image row 0 is picture row 479.
    const PictureFit& fit = page->pictureFit();
    const int h = page->displayImage().header.biHeight;
    return {static_cast<int>(std::lround(x / fit.scaleX)),
            static_cast<int>(std::lround((h - 1 - y) / fit.scaleY))};
  }
  // Clicking through the button emits the same signal a user's click does, so the page's own
  // handler runs.
  void click(int id) { findControl<QAbstractButton>(page, id)->click(); }
  // isVisibleTo asks whether the page would show the control, whatever the state of the window on
  // screen.
  bool shown(int id) const { return findControl(page, id)->isVisibleTo(page); }
  std::string nBmp() const { return root.file("night") + "/" + base + "N.BMP"; }

  test::TempDir root;
  test::RecordedQtUi ui;
  MessagePump pump;
  bool started = false;
  std::unique_ptr<MainWindowRun> run;
  // Owned by the window inside run; it is valid only until run is reset.
  CPageMask* page = nullptr;
  std::string base;
};

TEST_F(MaskPageTest, StrokesChangeExactlyThePixelsTheToolsCover) {
  // tool picks the branch at the expected-layer step: 0 a dot drag, 1 a line from press to
  // release, 2 a rectangle. brush picks m_size0, m_size1 or m_size2, and the right button erases.
  struct Case {
    const char* name;
    int tool, kind, brush;
    Qt::MouseButton button;
    std::vector<QPoint> image;  // image pixels the mouse passes
  };
  // The cases run in order on one layer, so each expected layer starts from whatever the case
  // before it left behind.
  const std::vector<Case> cases = {
      {"dot drag paints the area mask",
       0,
       kKindArea,
       1,
       Qt::LeftButton,
       {{100, 200}, {110, 204}, {140, 220}}},
      {"line erases the optional mask",
       1,
       kKindOptional,
       2,
       Qt::RightButton,
       {{300, 10}, {320, 60}, {380, 100}}},
      {"rect paints the scintillation mask",
       2,
       kKindScintillation,
       0,
       Qt::LeftButton,
       {{400, 300}, {430, 330}, {450, 340}}},
      {"rect of the detection area",
       2,
       kKindDetectionArea,
       0,
       Qt::LeftButton,
       {{50, 60}, {200, 180}}},
  };
  // Painting needs edit mode; the controls test shows that the picture ignores drags in auto mode.
  click(CPageMask::kEditModeId);
  fillAll(&st().maskLayer, kKindOptional);  // something for the erasers to remove
  // Kept so the final loop can compare bytes 1 and 2 of each pixel with their values before any
  // stroke.
  const FrameImage start = st().maskLayer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page->setTool(c.tool);
    page->setKind(c.kind);
    page->setBrush(c.brush);
    std::vector<QPoint> points;
    std::vector<ImagePosition> at;
    // Each requested pixel goes to a picture point and back through paintPixel. The rounding in
    // pointOver may shift it, so up to 2 pixels of Manhattan distance are allowed. The expected
    // layer then uses the round-tripped positions, so this shift never makes the exact comparison
    // fail.
    for (const QPoint& p : c.image) {
      points.push_back(pointOver(p.x(), p.y()));
      at.push_back(page->paintPixel(points.back().x(), points.back().y()));
      EXPECT_LE(std::abs(at.back().ix - p.x()) + std::abs(at.back().iy - p.y()), 2);
    }
    FrameImage expected = st().maskLayer;
    const bool erase = c.button == Qt::RightButton;
    const int d = c.brush == 0   ? st().settings.m_size0
                  : c.brush == 1 ? st().settings.m_size1
                                 : st().settings.m_size2;
    // The same engine values the page uses for this kind, painting or erasing.
    const MaskPaint paint = maskPaintValues(c.kind, erase);
    // The expected layer uses the engine's own calls. A dot drag is a dot at the press plus one
    // brush-wide line for each move. A line is a single segment from the first point to the last.
    // A rectangle spans the two corners and takes the kind, not a brush size.
    if (c.tool == 0) {
      paintDot(&expected, at[0].ix, at[0].iy, paint, d);
      for (size_t i = 1; i < at.size(); ++i)
        paintLine(&expected, at[i - 1].ix, at[i - 1].iy, at[i].ix, at[i].iy, paint, d);
    } else if (c.tool == 1) {
      paintLine(&expected, at.front().ix, at.front().iy, at.back().ix, at.back().iy, paint, d);
    } else {
      paintRect(&expected, at.front().ix, at.front().iy, at.back().ix, at.back().iy, c.kind, erase);
    }
    const FrameImage before = st().maskLayer;
    // Cleared here so the next checks prove that this drag, and no earlier step, set the flag to
    // exactly 1.
    st().maskChanged = 0;
    drag(points, c.button);
    // Rules out a case that would pass with no painting at all.
    EXPECT_TRUE(st().maskLayer.pixels != before.pixels);
    EXPECT_TRUE(st().maskLayer.pixels == expected.pixels);
    EXPECT_EQ(st().maskChanged, 1);
    // Once the button is released the rubber band is gone.
    EXPECT_EQ(page->picture()->rubber(), MaskPicture::Rubber::None);
  }
  // The grey and detect bytes never change.
  for (size_t i = 0; i < st().maskLayer.pixels.size(); i += 3)
    ASSERT_TRUE(st().maskLayer.pixels[i + 1] == start.pixels[i + 1] &&
                st().maskLayer.pixels[i + 2] == start.pixels[i + 2])
        << i;
}

TEST_F(MaskPageTest, SaveNThenReloadGivesTheSameLayerAndDelDropsIt) {
  // In auto mode these buttons build the layer from the star and ground masks; "saved" is the
  // layer that saveN writes.
  click(CPageMask::kAutoModeId);
  click(CPageMask::kStarMaskId);
  click(CPageMask::kGroundMaskId);
  const FrameImage saved = st().maskLayer;
  // saveN writes the clip's N.BMP and sets kFlagMaskLayer in the clip's MT column.
  click(CPageMask::kSaveNId);
  ASSERT_TRUE(fs::exists(nBmp()));
  EXPECT_TRUE(st().clips->GetUnsigned(st().currentClip, ClipCol::MT) & kFlagMaskLayer);
  // Unsaved edits go with "reload".
  page->setMode(0);
  page->setKind(kKindArea);
  click(CPageMask::kFillId);
  ASSERT_TRUE(st().maskLayer.pixels != saved.pixels);
  click(CPageMask::kReloadId);
  EXPECT_TRUE(st().maskLayer.pixels == saved.pixels);
  // After reload the page's display image has the layer's byte size.
  EXPECT_TRUE(page->displayImage().pixels.size() == saved.pixels.size());
  // "del" removes the file and the layer comes from the capture mask again.
  click(CPageMask::kDeleteId);
  // Deleting removes the file and the flag, and the rebuilt layer differs from the saved one.
  EXPECT_FALSE(fs::exists(nBmp()));
  EXPECT_FALSE(st().clips->GetUnsigned(st().currentClip, ClipCol::MT) & kFlagMaskLayer);
  EXPECT_TRUE(st().maskLayer.pixels != saved.pixels);
}

TEST_F(MaskPageTest, ManualLinkByDraggingIsTheEnginesLink) {
  // Mode 2 is link mode; the button caption and the prompt show that a manual link has started.
  page->setMode(2);
  click(CPageMask::kManualLinkId);
  EXPECT_EQ(findControl<QPushButton>(page, CPageMask::kManualLinkId)->text(), "finish link");
  EXPECT_EQ(page->promptText(), "Click Star 1 (yellow)");
  // A bright visible star well inside the picture.
  const DisplayList& list = st().displayList;
  int chosen = -1;
  double sx = 0, sy = 0;
  // Picks the first star on the picture whose position, as linkResiduals fills it into a probe
  // link, lies more than 60 pixels inside every edge of the 640 x 480 image. This keeps both drag
  // ends, 1 pixel left of the star and 4 right and 3 down from it, on the picture.
  for (size_t i = 0; i < list.stars.size() && chosen < 0; ++i) {
    const int index = list.stars[i].index;  // negative: outside the picture
    if (index < 0) continue;
    StarLink probe;
    linkResiduals(st(), &probe, index);
    if (probe.starX > 60 && probe.starX < 580 && probe.starY > 60 && probe.starY < 420) {
      chosen = index;
      sx = probe.starX;
      sy = probe.starY;
    }
  }
  ASSERT_GE(chosen, 0);
  const QPoint from = pointOver(sx - 1, sy), to = pointOver(sx + 4, sy - 3);
  drag({from, to}, Qt::LeftButton);
  // The drag made exactly one link, and the prompt has moved on to the second star.
  ASSERT_EQ(st().calibration.links.size(), 1u);
  const StarLink made = st().calibration.links[0];
  EXPECT_EQ(page->promptText(), "Click Star 2 (yellow)");

  // The engine's link for the same two pixels.
  const ImagePosition a = page->manualLinkPixel(from.x(), from.y());
  const ImagePosition b = page->manualLinkPixel(to.x(), to.y());
  EXPECT_LE(std::hypot(a.ix - sx, a.iy - sy), 3.0);
  clearLinks(st());
  // Building the link again from the same two pixels with the engine call must match the dragged
  // link in its star, its position and both residuals.
  ASSERT_EQ(manualLink(st(), a.ix, a.iy, b.ix, b.iy), 0);
  const StarLink& engine = st().calibration.links[0];
  EXPECT_EQ(made.star, engine.star);
  EXPECT_EQ(made.star, chosen);
  EXPECT_EQ(made.x, engine.x);
  EXPECT_EQ(made.y, engine.y);
  EXPECT_DOUBLE_EQ(made.angularResidual, engine.angularResidual);
  EXPECT_DOUBLE_EQ(made.radialResidual, engine.radialResidual);

  // Far from every star: the prompt says so and no link is made.
  clearLinks(st());
  // Scans a 20-pixel grid for a point whose sky direction has no display-list star within
  // linkSearchLimit(st(), 20). It drags once there, and tried ends both loops.
  bool tried = false;
  for (int y = 20; y < 460 && !tried; y += 20)
    for (int x = 20; x < 620 && !tried; x += 20) {
      double az, ev, ra, dec;
      const QPoint p = pointOver(x, y);
      const ImagePosition at = page->manualLinkPixel(p.x(), p.y());
      pixelDirection(st(), at.ix, at.iy, &az, &ev, &ra, &dec);
      if (nearestStar(st().displayList, -1, ra, dec, linkSearchLimit(st(), 20)) >= 0) continue;
      tried = true;
      drag({p, pointOver(x + 5, y + 5)}, Qt::LeftButton);
    }
  ASSERT_TRUE(tried);
  EXPECT_EQ(page->promptText(), "No star is near, click again");
  EXPECT_TRUE(st().calibration.links.empty());
  // Clicking the button again ends the manual link but stays in link mode, and the caption returns
  // to "manual link".
  click(CPageMask::kManualLinkId);
  EXPECT_EQ(st().settings.m_mode, 2);
  EXPECT_EQ(findControl<QPushButton>(page, CPageMask::kManualLinkId)->text(), "manual link");
}

TEST_F(MaskPageTest, GraphsDrawTheFittedLinks) {
  // The star mask is built in auto mode, then links are made automatically and remade before the
  // photometric fit. The test needs at least 5 linked stars.
  page->setMode(1);
  click(CPageMask::kStarMaskId);
  page->setMode(2);
  click(CPageMask::kAutoLinkId);
  click(CPageMask::kRelinkId);
  fitPhotometry(st());
  const std::vector<StarLink> links = st().calibration.links;
  int linked = 0;
  for (const StarLink& l : links) linked += l.star >= 0;
  ASSERT_GE(linked, 5);

  findControl<QCheckBox>(page, CPageMask::kResidualId)->setChecked(true);
  const FrameImage& view = page->displayImage();
  const int w = view.header.biWidth, h = view.header.biHeight;
  // Address of the blue byte of pixel (x, y); rows are bottom-up and each pixel stores blue,
  // green, red.
  auto px = [&](int x, int y) { return &view.pixels[3 * (static_cast<size_t>(y) * w + x)]; };
  // The graph band starts at column w/2 - 4 and runs from row c up 200 rows. Angular residual r is
  // drawn at row c + 200r, and radial residual r at row c + 100 + 50r. For example, a radial
  // residual of 0.4 gives row c + 120.
  const int x0 = w / 2 - 4, c = h - 205;
  int red = 0, cyan = 0;
  for (const StarLink& l : links) {
    if (l.star < 0) continue;
    const int col = static_cast<int>(x0 + l.starRadius);
    const int ra = static_cast<int>(c + 200 * l.angularResidual);
    const int rr = static_cast<int>(c + 100 + 50 * l.radialResidual);
    if (col >= w) continue;
    // Red is only checked off row c + 100 and off the radial point's row, where another colour may
    // cover it.
    if (ra >= c && ra <= c + 200 && ra != c + 100 && ra != rr) {
      EXPECT_EQ(px(col, ra)[2], 255);
      ++red;
    }
    if (rr >= c && rr <= c + 200) {
      // A cyan point has full blue and green.
      EXPECT_EQ(px(col, rr)[0], 255);
      EXPECT_EQ(px(col, rr)[1], 255);
      ++cyan;
    }
  }
  // At least one point must fall inside the band, or the loop would prove nothing.
  EXPECT_GT(red + cyan, 0);
  // Off again: the band is the picture again.
  findControl<QCheckBox>(page, CPageMask::kResidualId)->setChecked(false);
  EXPECT_NE(px(x0 + 10, c + 150)[0] | px(x0 + 10, c + 150)[1] | px(x0 + 10, c + 150)[2], 0);

  // "mg": one point per linked star at its light sum and effective magnitude.
  EXPECT_FALSE(findControl<QCheckBox>(page, CPageMask::kLinId)->isEnabled());
  // Lin is enabled only while the "mg" graph is on.
  findControl<QCheckBox>(page, CPageMask::kMagGraphId)->setChecked(true);
  EXPECT_TRUE(findControl<QCheckBox>(page, CPageMask::kLinId)->isEnabled());
  const float dispmag = st().settings.dispmag;
  // The graph height follows the display limit. With dispmag 6, a = 8 and gh = 210; with dispmag
  // 9.5, a = 10 and gh = 250.
  const int a = dispmag > 7 ? static_cast<int>(dispmag + 1) : 8;
  const int gh = 20 * a + 50;
  int points = 0;
  for (const StarLink& l : links) {
    if (l.star < 0) continue;
    // A star's column is 64 lgL + 20, kept within 20 to 275; for example, lgL 2 gives column 148.
    const int col = std::clamp(static_cast<int>(64 * l.lgL + 20), 20, 275);
    const double m = effectiveMagnitude(st(), l.star);
    int row = static_cast<int>(gh - (m + 2) * 20);
    // Rows below 10 are drawn at 11 and rows at or past gh at gh - 1. For example, magnitude 3
    // with gh 210 gives row 110.
    row = row < 10 ? 11 : row >= gh ? gh - 1 : row;
    const uint8_t* p = px(col, row);
    EXPECT_TRUE(p[0] == 255 || p[2] == 255) << col << "," << row;
    ++points;
  }
  EXPECT_EQ(points, linked);
}

TEST_F(MaskPageTest, ControlsFollowTheModeToolAndKind) {
  page->setMode(0);
  page->setTool(0);
  page->setKind(kKindArea);
  // Edit mode with the area kind shows clear, the brushes and size editor 4. The detection area
  // kind hides clear, and the rectangle tool hides the brush and size controls.
  EXPECT_TRUE(shown(CPageMask::kClearId));
  EXPECT_TRUE(shown(CPageMask::kBrush0Id));
  EXPECT_TRUE(shown(editorId(4)));
  EXPECT_FALSE(shown(CPageMask::kGroundMaskId));
  EXPECT_FALSE(shown(CPageMask::kAutoLinkId));
  page->setKind(kKindDetectionArea);
  EXPECT_FALSE(shown(CPageMask::kClearId));
  page->setTool(2);
  EXPECT_FALSE(shown(CPageMask::kBrush0Id));
  EXPECT_FALSE(shown(editorId(4)));
  click(CPageMask::kAutoModeId);
  // The auto mode button sets m_mode to 1 and swaps the editor set: editors 0 and 7 appear and
  // editor 10 disappears.
  EXPECT_EQ(st().settings.m_mode, 1);
  EXPECT_TRUE(shown(CPageMask::kGroundMaskId));
  EXPECT_TRUE(shown(editorId(0)));
  EXPECT_FALSE(shown(CPageMask::kFillId));
  EXPECT_FALSE(shown(editorId(10)));
  EXPECT_TRUE(shown(editorId(7)));
  // In auto mode the picture takes no clicks.
  const FrameImage before = st().maskLayer;
  drag({pointOver(100, 100), pointOver(200, 200)}, Qt::LeftButton);
  EXPECT_TRUE(st().maskLayer.pixels == before.pixels);
  click(CPageMask::kLinkModeId);
  // Link mode shows the auto link button and editor 14. The prompt appears only once a manual link
  // starts, and that link hides auto link.
  EXPECT_TRUE(shown(CPageMask::kAutoLinkId));
  EXPECT_TRUE(shown(editorId(14)));
  EXPECT_FALSE(shown(CPageMask::kPromptId));
  click(CPageMask::kManualLinkId);
  EXPECT_TRUE(shown(CPageMask::kPromptId));
  EXPECT_TRUE(shown(CPageMask::kManualLinkId));
  EXPECT_FALSE(shown(CPageMask::kAutoLinkId));
  EXPECT_FALSE(findControl<QRadioButton>(page, CPageMask::kEditModeId)->isChecked());
  EXPECT_TRUE(findControl<QRadioButton>(page, CPageMask::kLinkModeId)->isChecked());
}

TEST_F(MaskPageTest, TheDisplayLimitEditorChangesTheStarsAtOnce) {
  auto* field = page->findChild<CKDEdit*>();
  CKDEdit* dispmag = nullptr;
  // Finds the editor bound to settings.dispmag by the address of its variable; "field" only proves
  // that the page has any such editor.
  for (CKDEdit* f : page->findChildren<CKDEdit*>())
    if (f->definition().var == &st().settings.dispmag) dispmag = f;
  ASSERT_NE(field, nullptr);
  ASSERT_NE(dispmag, nullptr);
  const std::vector<uint8_t> many = page->displayImage().pixels;
  // Forty steps down take the limit below 2, which redraws the stars at once.
  for (int i = 0; i < 40; ++i) dispmag->spin(-1);
  EXPECT_LT(st().settings.dispmag, 2.0f);
  EXPECT_TRUE(page->displayImage().pixels != many);
  // "smag" sets the limit from the field of view.
  click(CPageMask::kSmagId);
  // "smag" computes (log10(500 / (1 - cos(vx / 2))) - 0.9) / 0.47, with vx in degrees. For
  // example, vx = 90 gives 500 / 0.2929 = 1707, log10 = 3.232, and a limit of about 4.96.
  const double vx = st().settings.profile.p_vx;
  EXPECT_NEAR(st().settings.dispmag,
              (std::log10(500 / (1 - std::cos(vx / 2 * M_PI / 180))) - 0.9) / 0.47, 1e-3);
}

// "qm": the next rectangle becomes the detection area and the layer is saved
// at once; any other command first disarms it.
TEST_F(MaskPageTest, QuickMaskMakesTheNextRectangleTheDetectionAreaAndSaves) {
  // Arming and then using any other command disarms it. Arming again switches to edit mode with
  // the rectangle shape and the detection area kind.
  click(CPageMask::kQuickMaskId);
  EXPECT_TRUE(page->quickMaskArmed());
  click(CPageMask::kSmagId);
  EXPECT_FALSE(page->quickMaskArmed());
  click(CPageMask::kQuickMaskId);
  EXPECT_EQ(st().settings.m_mode, 0);
  EXPECT_EQ(st().settings.m_shape, 2);
  EXPECT_EQ(st().settings.m_clr, kKindDetectionArea);
  // The plain still image shows while armed.
  EXPECT_TRUE(page->displayImage().pixels == st().stillImage.pixels || st().settings.v_hmark);
  const QPoint a = pointOver(100, 100), b = pointOver(300, 250);
  // Both corners are mapped before the drag, because the drag itself saves the layer and disarms
  // the quick mask.
  const ImagePosition pa = page->paintPixel(a.x(), a.y()), pb = page->paintPixel(b.x(), b.y());
  drag({a, b}, Qt::LeftButton);
  EXPECT_FALSE(page->quickMaskArmed());
  ASSERT_TRUE(fs::exists(nBmp()));
  const FrameImage& layer = st().maskLayer;
  const int w = layerWidth(layer);
  for (int y = 0; y < layerHeight(layer); y += 7)
    for (int x = 0; x < w; x += 7) {
      // Samples every 7th pixel both ways. Inside the inclusive rectangle the flags byte is 0;
      // outside it, kMaskOptional is set. a lies below and left of b in image terms, so pa holds
      // the smaller bounds.
      const bool inside = x >= pa.ix && x <= pb.ix && y >= pa.iy && y <= pb.iy;
      const uint8_t flags = layer.pixels[3 * (static_cast<size_t>(y) * w + x)];
      ASSERT_EQ(inside ? flags == 0 : (flags & kMaskOptional) != 0, true) << x << "," << y;
    }
}

// The series' results window lists every run with what the clip got from it.
TEST_F(MaskPageTest, PointingSeriesShowsItsRuns) {
  PointingSeriesSteps steps;
  int analysed = 0;
  // The stub writes 1, 2, 3, ... into the clip's mag column, one per run, so the 27th run leaves
  // 27 for the results text.
  steps.analyze = [&](AppState& s) {
    s.clips->SetFloat(s.currentClip, ClipCol::mag, static_cast<float>(++analysed));
    return 1;
  };
  steps.writeSummary = [](AppState&, int) { return 1; };
  // The dialog found by its name must hold 27 runs in a text with 28 line breaks.
  const std::vector<PointingRun> runs = runPointingSeriesShown(&run->window(), steps);
  ASSERT_EQ(runs.size(), 27u);
  auto* dialog = run->window().findChild<QDialog*>("pointingSeries");
  ASSERT_NE(dialog, nullptr);
  const QString text = dialog->findChild<QPlainTextEdit*>()->toPlainText();
  EXPECT_EQ(text.count('\n'), 28) << text.toStdString();
  EXPECT_TRUE(text.contains("14   +0.0   +0.0   +0.0")) << text.toStdString();
  EXPECT_TRUE(text.contains("27.00")) << text.toStdString();
  dialog->close();
}

}  // namespace
}  // namespace kv2
