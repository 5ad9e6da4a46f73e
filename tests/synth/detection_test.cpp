// The test preset through the system's own detector: every object is found
// where its truth file says, field by field, and the noise clip yields none.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "analysis/analysis_run.h"
#include "analysis/frame_acquisition.h"
#include "analysis/trail_linking.h"
#include "tests/support/recording_ui.h"
#include "tests/synth/decoded_clip.h"
#include "tests/synth/truth_json.h"
#include "tools/synth/synth_clip.h"

namespace kv2::test {
namespace {

// The capture mask as the program imports it, reduced to what detection
// needs: star masks (flag byte set) and the ground (flag and grey byte 0) are
// left out.
std::vector<uint8_t> maskFromCaptureMask(const std::string& bmp, int w, int h) {
  std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
  if (bmp.size() < 54 + mask.size() * 3) return mask;
  const uint8_t* px = reinterpret_cast<const uint8_t*>(bmp.data()) + 54;
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = (px[3 * i] != 0 || px[3 * i + 1] == 0) ? 1 : 0;
  return mask;
}

TEST(SynthDetection, DetectorFindsEachObjectWhereTheTruthPutsIt) {
  ScopedRecordingUi ui;
  TempDir dir;
  synth::SynthContext context;
  synth::loadContext("", "", context);
  synth::SetOptions options;
  options.preset = "test";
  ASSERT_EQ(synth::generateSet(options, context, dir.path()), 5);
  static AnalysisRun run;  // the program keeps one; its buffers are large
  int clips = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.find(".truth.json") == std::string::npos) continue;
    JsonValue t;
    ASSERT_TRUE(parseTruth(readFile(entry.path().string()), t));
    int w, h;
    std::vector<std::vector<uint8_t>> frames;
    ASSERT_TRUE(decodeClipBgr(dir.file(t.at("video").get<std::string>()), w, h, frames));
    ASSERT_EQ(prepareRun(run, w, h), 1);
    AnalysisParams params;
    params.inter = t.at("interlaced").get<bool>() ? 1 : 0;
    params.bbf = static_cast<int>(t.at("bbf").get<double>());
    params.vx = t.at("profile").at("p_vx").get<double>();
    std::vector<uint8_t> mask =
        maskFromCaptureMask(readFile(dir.file(t.at("clip").get<std::string>() + "M.BMP")), w, h);
    resetRun(run, params, mask.data());
    ClipTiming timing{t.at("fps").get<double>(), static_cast<int>(t.at("frames").get<double>()),
                      static_cast<int>(t.at("head").get<double>()),
                      static_cast<int>(t.at("tail").get<double>())};
    setBounds(run, timing, -1, -1);
    for (const auto& frame : frames) acquireFrame(run, frame.data());
    linkTrails(run);
    const auto& samples = t.at("samples");
    // The trail with the most lit pixels is the clip's main object.
    const Trail* main = nullptr;
    for (int i = 0; i < run.trailCount; ++i)
      if (run.trails[i].len > 0 && (!main || run.trails[i].count > main->count))
        main = &run.trails[i];
    const std::string kind = t.at("kind").get<std::string>();
    if (kind == "noise") {
      EXPECT_TRUE(!main || main->count == 0) << name;
      ++clips;
      continue;
    }
    ASSERT_NE(main, nullptr) << name;
    EXPECT_GE(main->len, kind == "flash" ? 1 : 4) << name;
    int near = 0;
    for (int i = 0; i < main->len; ++i) {
      const FieldObject& o = run.objects[main->objects[i]];
      ASSERT_LT(o.fno, static_cast<int>(samples.size())) << name;
      const JsonValue& s = samples[o.fno];
      if (s.at("visible").get<bool>() &&
          std::hypot(o.xc - s.at("x").get<double>(), o.yc - s.at("y").get<double>()) < 1.5)
        ++near;
    }
    EXPECT_GE(near * 10, main->len * 8) << name << ": " << near << " of " << main->len;
    if (kind == "flash") {
      EXPECT_GT(main->count, 50) << name;
    }
    ++clips;
  }
  EXPECT_EQ(clips, 5);
}

}  // namespace
}  // namespace kv2::test
