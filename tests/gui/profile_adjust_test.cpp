// The Profile page's "ADJUST" on a synthetic clip of known lens and pointing,
// through the whole window: from a rough profile it finds the sky and fits
// the profile and the photometric line; from a start it cannot find from it
// says so, and the clip keeps the profile it had and no star links.
#include <gtest/gtest.h>

#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/calibration/mask_auto.h"
#include "astro/calibration/star_links.h"
#include "astro/lens_model.h"
#include "astro/pages/page_profile.h"
#include "core/app_state.h"
#include "core/startup.h"
#include "platform/qt/message_pump.h"
#include "platform/qt/qt_ui.h"
#include "tests/support/program_home.h"
#include "tests/support/recording_ui.h"
#include "tools/synth/synth_clip.h"
#include "ui/ck_list.h"
#include "ui/control_id.h"
#include "ui/k_dlg.h"
#include "ui/main_window_run.h"
#include "ui/page_main.h"

namespace kv2 {
namespace {

// The real front end; the folder chooser picks the clips' directory and
// messages are recorded instead of shown.
class ScriptedUi : public QtUi {
 public:
  std::string folder;
  std::vector<std::string> messages;
  void showMessage(const std::string& text) override { messages.push_back(text); }
  std::string chooseFolder(const std::string&, const std::string&) override { return folder; }
};

struct Start {
  const char* what;
  float dAz, dEv, dRot, fovFactor;
  bool found;               // whether ADJUST is expected to find the sky from there
  const char* reason = "";  // why not
  bool withoutStill = false;
};

// Mean distance, over a grid of image points, between where the profile in
// force and the true profile put the same directions.
double pixelsFromTruth(AppState& st, const CameraProfile& truth) {
  const int cx = st.settings.cx, cy = st.settings.cy;
  LensTables trueLens;
  trueLens.refraction = st.astro.lens.refraction;
  buildRadialTable(truth, cx, &trueLens.radial);
  double sum = 0;
  int n = 0;
  for (int i = 1; i < 8; ++i)
    for (int j = 1; j < 6; ++j) {
      const double x = cx * i / 8.0, y = cy * j / 6.0;
      double az, ev, tx, ty;
      pixelToHorizontal(st.settings.profile, cx, cy, &st.astro.lens, x, y, &az, &ev);
      projectToPixel(truth, cx, cy, &trueLens, az, ev, &tx, &ty);
      sum += std::hypot(tx - x, ty - y);
      ++n;
    }
  return sum / n;
}

int linkedStars(const AppState& st) {
  int n = 0;
  for (const StarLink& link : st.calibration.links) n += link.star >= 0;
  return n;
}

class CalibrationStart : public ::testing::Test {
 protected:
  void SetUp() override {
    clips = root.file("clips");
    std::filesystem::create_directories(clips);
    synth::SynthContext context;
    synth::loadContext("", "", context);
    synth::ClipSpec spec;  // the default camera profile is the truth
    spec.start = {2026, 8, 12, 22, 30, 0.0, CameraProfile{}.p_tz};
    spec.duration = 0.4;
    spec.head = 12;
    spec.tail = 10;
    spec.seed = 5;
    spec.writeMask = false;  // no capture mask: the clip has no star mask of its own
    truth = spec.profile;
    synth::ClipResult result;
    ASSERT_EQ(synth::generateClip(spec, context, clips, result), 1);
    base = result.baseName;
    ui.folder = clips;
    setUiHooks(&ui);
  }
  void TearDown() override { setUiHooks(nullptr); }

  test::TempDir root;
  std::string clips, base;
  CameraProfile truth;
  ScriptedUi ui;
  MessagePump pump;
};

TEST_F(CalibrationStart, AdjustButtonFindsTheSkyOrSaysWhyNot) {
  const Start starts[] = {
      {"a typed-in profile", 1.5f, -1.5f, 0.5f, 1.03f, true},
      {"pointing and roll 3 degrees off, field 8 % wide", -3.0f, 2.0f, 3.0f, 1.08f, true},
      {"pointing 25 degrees off", 25.0f, 0.0f, 0.0f, 1.0f, false, "not calibrated: "},
      {"a clip without its still", 0, 0, 0, 1.0f, false, "not calibrated: too few stars", true},
  };
  for (const Start& s : starts) {
    SCOPED_TRACE(s.what);
    ui.messages.clear();
    if (s.withoutStill) std::filesystem::remove(clips + "/" + base + "P.BMP");
    const test::TempDir programDir;  // a first start: no directory listed yet
    ASSERT_EQ(startUpState(test::makeHomeWithData(programDir), nullptr), 1);
    {
      AppState& st = appState();
      CameraProfile& p = st.settings.profile;
      p = truth;
      p.p_az += s.dAz;
      p.p_ev += s.dEv;
      p.p_rot += s.dRot;
      p.p_vx *= s.fovFactor;
      const CameraProfile rough = p;
      buildRadialTable(p, st.settings.cx, &st.astro.lens.radial);

      MainWindowRun run(ui);
      auto* mainPage = static_cast<CPageMain*>(run.window().page(PageId::Main));
      ASSERT_NE(mainPage, nullptr);
      findControl<QPushButton>(mainPage, CPageMain::kAddDirId)->click();
      findControl<QPushButton>(mainPage, CPageMain::kReadDirId)->click();
      ASSERT_EQ(mainPage->clipList()->rowCount(), 1);
      ASSERT_EQ(st.currentClip, mainPage->clipList()->LineOfRow(0));
      ASSERT_FALSE(hasStarMask(st.maskLayer));

      CKPage* profilePage = run.window().page(PageId::ProfileAnalyze);
      ASSERT_NE(profilePage, nullptr);
      QPushButton* adjust = findControl<QPushButton>(profilePage, CPageProfile::kAdjustId);
      ASSERT_NE(adjust, nullptr);
      adjust->click();

      const CalibrationVerdict& v = st.calibration.verdict;
      EXPECT_TRUE(v.asked);
      if (s.found) {
        EXPECT_TRUE(v.accepted) << v.reason;
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
        // The fit frees the lens terms and the axis too, so a start whose lens
        // happens to be the true one keeps it only as closely as the stars
        // hold it: a few tenths of a pixel over the image, corners included.
        EXPECT_LT(pixelsFromTruth(st, truth), 0.4);
        EXPECT_GE(linkedStars(st), 8);
        // The photometric line is fitted on the links ("n<links>,m=...").
        const std::string& line = st.calibration.lineLabel;
        EXPECT_TRUE(line.starts_with("n") && std::atoi(line.c_str() + 1) >= 6) << line;
      } else {
        EXPECT_FALSE(v.accepted);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_NE(ui.messages[0].find(s.reason), std::string::npos) << ui.messages[0];
        // Nothing of the refused fit stays: the profile the clip had, no links.
        EXPECT_EQ(p.p_az, rough.p_az);
        EXPECT_EQ(p.p_ev, rough.p_ev);
        EXPECT_EQ(p.p_vx, rough.p_vx);
        EXPECT_EQ(linkedStars(st), 0);
      }
      run.window().close();
    }
    shutDownState();
  }
}

}  // namespace
}  // namespace kv2
