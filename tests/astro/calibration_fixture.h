// A clip's calibration state without files: a 640 x 480 image, the default
// profile with its lens tables, a clip time, and stars placed where a test
// wants them.
#pragma once

#include <gtest/gtest.h>

#include "astro/calibration/star_links.h"
#include "astro/lens_model.h"
#include "core/app_state.h"
#include "tests/support/recording_ui.h"

namespace kv2::test {

struct CalibrationFixture : ::testing::Test {
  void SetUp() override {
    resetAppState();
    AppState& st = appState();
    st.settings.cx = 640;
    st.settings.cy = 480;
    st.astro.clipTime.mjdTt = 61000.5;
    st.astro.clipTime.lstDeg = 100.0;
    buildRadialTable(st.settings.profile, 640, &st.astro.lens.radial);
  }
  AppState& st() { return appState(); }

  // Appends a catalogue star at the direction of pixel (x, y); returns its index.
  int starAtPixel(double x, double y, float mag = 3.0f, float bv = 0.0f) {
    double az, ev, ra, dec;
    pixelDirection(st(), x, y, &az, &ev, &ra, &dec);
    StarCatalogue& c = st().starCatalogue;
    c.ra.push_back(static_cast<float>(ra));
    c.dec.push_back(static_cast<float>(dec));
    c.mag.push_back(mag);
    c.bv.push_back(bv);
    st().displayList.built = false;
    return c.count() - 1;
  }
  // The fit points of stars at the given pixels, measured exactly there.
  void fitPointsAt(const std::vector<std::pair<double, double>>& pixels) {
    st().calibration.fitPoints.clear();
    for (auto [x, y] : pixels) {
      FitPoint p;
      p.x = x;
      p.y = y;
      double ra, dec;
      pixelDirection(st(), x, y, &p.az, &p.ev, &ra, &dec);
      st().calibration.fitPoints.push_back(p);
    }
  }

  ScopedRecordingUi ui;
};

}  // namespace kv2::test
