// What the View page does for every frame of a playing clip, at 640 x 480
// into a 600 x 450 picture: copy the snapshot into the display image and
// paint it stretched (offscreen, into an image as the window would be). And
// the stepped picture with the star and grid overlays composed first.
// Frames per second are the "items" of each run; a 30 fps clip needs 30.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <vector>

#include "astro/calibration/star_catalogue.h"
#include "core/app_state.h"
#include "views/view_compose.h"
#include "views/view_picture.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

std::vector<uint8_t> noisyFrame(uint32_t seed) {
  std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 3);
  for (uint8_t& byte : frame) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(20 + (seed >> 28));
  }
  return frame;
}

void BM_PaintPlayedFrame(benchmark::State& state) {
  const std::vector<uint8_t> frames[2] = {noisyFrame(1), noisyFrame(2)};
  kv2::FrameImage display;
  kv2::ViewPicture picture;
  picture.setImage(&display);
  picture.resize(600, 450);
  QImage target(600, 450, QImage::Format_RGB32);
  int i = 0;
  for (auto _ : state) {
    kv2::copyFrame(frames[i++ & 1].data(), kWidth, kHeight, &display);
    picture.render(&target);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaintPlayedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComposeSteppedFrameWithGridAndStars(benchmark::State& state) {
  kv2::AppState& app = kv2::appState();
  app.settings.cx = kWidth;
  app.settings.cy = kHeight;
  app.currentClip = 0;  // composed as for a selected clip
  kv2::loadStarCatalogue(std::string(KV2_SOURCE_DIR) + "/data/Smap2000S.csv", &app.starCatalogue);
  kv2::ViewSwitches switches;
  switches.horizontalGrid = switches.equatorialGrid = switches.stars = true;
  const std::vector<uint8_t> frame = noisyFrame(3);
  kv2::FrameImage display;
  for (auto _ : state) kv2::composeView(app, frame.data(), kWidth, kHeight, switches, &display);
  app.currentClip = -1;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComposeSteppedFrameWithGridAndStars)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
