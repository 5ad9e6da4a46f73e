/*
 * Tests that composing the mask editor view on a 320x240 frame draws catalogue stars brighter than
 * the limit as yellow marks and the optical axis as a red cross. SetUp resets the shared app
 * state, loads two catalogue stars and points the camera profile 2 degrees of azimuth away from
 * the first star so that star lands in the field but off the cross. TearDown resets the state
 * again so no test sees another's settings.
 */
#include "astro/calibration/mask_view.h"

#include <gtest/gtest.h>

#include "astro/calibration/mask_layer.h"
#include "astro/coordinates.h"
#include "core/app_state.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

constexpr int kW = 320, kH = 240;

class MaskEditorView : public testing::Test {
 protected:
  void SetUp() override {
    resetAppState();
    AppState& st = appState();
    st.settings.cx = kW;
    st.settings.cy = kH;
    st.astro.clipTime.mjdTt = 55000.5;
    st.astro.clipTime.lstDeg = 100.0;
    st.starCatalogue.ra = {100.0f, 101.0f};
    st.starCatalogue.dec = {20.0f, 20.5f};
    st.starCatalogue.mag = {1.0f, 7.0f};  // the second is fainter than the limit
    st.starCatalogue.bv = {0.0f, 0.0f};
    double az, el;
    equatorialToHorizontal(&st.astro.precession, 55000.5, 100.0, st.settings.profile.p_lat, 100.0,
                           20.0, &az, &el);
    // Turning the axis 2 degrees from the first star keeps that star's mark from overlapping the
    // cross checked below.
    st.settings.profile.p_az = static_cast<float>(az - 2.0);
    st.settings.profile.p_ev = static_cast<float>(el);
    sizeLayer(&st.maskLayer, kW, kH);
  }
  void TearDown() override { resetAppState(); }

  // View bytes are blue, green, red per pixel, so blue 0 with green and red at 255 is pure yellow.
  int yellowPixels() const {
    int n = 0;
    for (int i = 0; i < kW * kH; ++i)
      n +=
          view.pixels[3 * i] == 0 && view.pixels[3 * i + 1] == 255 && view.pixels[3 * i + 2] == 255;
    return n;
  }
  // The red byte is the third of each pixel's three bytes.
  uint8_t red(int x, int y) const { return view.pixels[3 * (y * kW + x) + 2]; }

  test::ScopedRecordingUi ui;
  FrameImage view;
};

TEST_F(MaskEditorView, DrawsTheShownStarsAndTheOpticalAxisCross) {
  AppState& st = appState();
  // The frame centre is (160, 120); p_dx of 10 moves the cross to (170, 120), and its arms reach 5
  // pixels, so 175 and 115 are lit while 176 and 114 are not.
  st.settings.profile.p_dx = 10.0f;
  composeMaskEditorView(st, &view);
  EXPECT_EQ(yellowPixels(), 13);  // one bright star's full mark
  ASSERT_EQ(st.displayList.stars.size(), 1u);
  EXPECT_EQ(st.displayList.stars[0].index, 0);  // visible
  EXPECT_EQ(red(170, 120), 255);
  EXPECT_EQ(red(175, 120), 255);
  EXPECT_EQ(red(176, 120), 0);
  EXPECT_EQ(red(170, 115), 255);
  EXPECT_EQ(red(170, 114), 0);

  // With m_star at 0 the same compose leaves no yellow, so the star marks come only from the star
  // drawing.
  st.settings.m_star = 0;
  composeMaskEditorView(st, &view);
  EXPECT_EQ(yellowPixels(), 0);
}

}  // namespace
}  // namespace kv2
