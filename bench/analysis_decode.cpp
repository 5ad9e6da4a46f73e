// Analysis against bare decoding on a 640x480 clip: the same frames decoded
// to 24-bit bottom-up buffers alone, and decoded and analysed (head stretch
// and analysed stretch alternating as in a clip). The clip is made with the
// ffmpeg command in a temporary directory: a noisy grey sky, MPEG-4 part 2 as
// capture programs write it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/frame_acquisition.h"
#include "video/clip_decoder.h"

namespace {

constexpr int kW = 640, kH = 480, kFrames = 100;

const std::string& clipPath() {
  static std::string path;
  if (path.empty()) {
    const auto dir = std::filesystem::temp_directory_path() / "kv2_bench_analysis_decode";
    std::filesystem::create_directories(dir);
    path = (dir / "noise640.avi").string();
    if (!std::filesystem::exists(path)) {
      const std::string command =
          "ffmpeg -nostdin -v error -y -f lavfi -i "
          "\"color=c=0x282828:s=640x480:r=25,noise=alls=12:allf=t\" -frames:v " +
          std::to_string(kFrames) + " -c:v mpeg4 -q:v 3 '" + path + "'";
      if (std::system(command.c_str()) != 0) path.clear();
    }
  }
  return path;
}

// Decodes the clip frame by frame; analyse() sees every frame.
template <typename F>
void decodeLoop(benchmark::State& state, F analyse) {
  const std::string& path = clipPath();
  kv2::ClipDecoder decoder;
  if (path.empty() || decoder.open(path) != kv2::ClipDecoder::OpenResult::Opened) {
    state.SkipWithError("no clip (ffmpeg missing?)");
    return;
  }
  std::vector<uint8_t> frame(3 * kW * kH);
  int64_t n = 0;
  for (auto _ : state) {
    if (n >= kFrames) {
      state.PauseTiming();
      decoder.seekFrame(0);
      n = 0;
      state.ResumeTiming();
    }
    decoder.seekFrame(n++);
    decoder.copyBgrBottomUp(frame.data());
    analyse(frame.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_DecodeOnly(benchmark::State& state) {
  decodeLoop(state, [](const uint8_t* f) { benchmark::DoNotOptimize(f); });
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_DecodeAndAnalyse(benchmark::State& state) {
  static kv2::AnalysisRun run;
  kv2::prepareRun(run, kW, kH);
  auto restart = [&] {
    kv2::AnalysisParams p;
    p.inter = 1;
    kv2::resetRun(run, p, nullptr);
    run.headBound = 2 * 30 - 4;  // a clip with 30 head frames
    run.endBound = 1 << 30;
    run.rate = 50;
  };
  restart();
  decodeLoop(state, [&](const uint8_t* f) {
    if (run.steps >= kv2::kMaxSteps - 2) restart();
    kv2::acquireFrame(run, f);
  });
}
BENCHMARK(BM_DecodeAndAnalyse)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
