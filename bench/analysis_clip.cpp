// Whole-clip analysis against bare decoding of the same 640x480 clips.
//
//   bench_analysis_clip [--benchmark_filter=...]
//
// The clips are synthetic capture clips (a sporadic meteor, 30 frames before
// and after it, about 80 frames) in the codecs the capture programs write,
// made in a temporary night directory with a program directory beside it.
// The program starts on that directory as kv2cli analyze does, and
// BM_AnalyzeClip runs "analyze" on one clip per iteration: the clip is
// selected (capture record, profile, mask), replayed frame by frame through
// the filter library, analysed, classified and its analysis record written.
// Against it:
//   BM_FfmpegNull     ffmpeg -benchmark -i CLIP -an -f null - (ffmpeg's own
//                     rtime): bare demuxing and decoding
//   BM_Decode         the program's clip decoder alone, frame after frame
//   BM_DecodeConvert  the same with the conversion to bottom-up
//                     blue-green-red the analysis reads
// At the end a table gives frames per second, the ratio of analysis to bare
// decoding and the peak resident memory of the process (VmHWM).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/analysis_driver.h"
#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/clip_hooks.h"
#include "core/clip_list.h"
#include "core/clip_select.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "platform/headless/headless_ui.h"
#include "platform/ui_hooks.h"
#include "tools/synth/synth_capture.h"
#include "tools/synth/synth_clip.h"
#include "video/clip_decoder.h"
#include "video/replay_thread.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct ClipCase {
  const char* name;
  kv2::synth::VideoCodec codec;
  bool interlaced;
  std::string video;  // path, once written
  std::string base;
  int line = -1;    // clip table line
  long frames = 0;  // frames of the video
};

ClipCase kClips[] = {
    {"rawvideo", kv2::synth::VideoCodec::Rawvideo, false, "", ""},
    {"huffyuv", kv2::synth::VideoCodec::Huffyuv, false, "", ""},
    {"mjpeg", kv2::synth::VideoCodec::Mjpeg, false, "", ""},
    {"mjpeg_interlaced", kv2::synth::VideoCodec::Mjpeg, true, "", ""},
};

// Frames and seconds per benchmark and clip, summed over the iterations.
struct Tally {
  double frames = 0, seconds = 0;
  double fps() const { return seconds > 0 ? frames / seconds : 0; }
};
std::map<std::string, std::map<std::string, Tally>> tallies;  // [kind][clip]

std::string makeDirectories(std::string& home, std::string& night) {
  char pattern[] = "/tmp/kv2-bench-clip-XXXXXX";
  if (!mkdtemp(pattern)) return "";
  const std::string root = pattern;
  home = root + "/home";
  night = root + "/night";
  fs::create_directories(home);
  for (const auto& e : fs::directory_iterator(KV2_SOURCE_DIR "/data"))
    if (e.is_regular_file()) fs::copy_file(e.path(), home + "/" + e.path().filename().string());
  return root;
}

bool writeClips(const std::string& night) {
  kv2::synth::SynthContext context;
  kv2::synth::loadContext("", "", context);
  fs::create_directories(night);
  std::string log = kv2::synth::captureLogHeader();
  int minute = 0;
  for (ClipCase& c : kClips) {
    kv2::synth::ClipSpec spec;
    spec.kind = kv2::synth::ObjectKind::Sporadic;
    spec.start = kv2::synth::ClockTime{2026, 8, 12, 22, minute, 0.0, spec.profile.p_tz};
    spec.codec = c.codec;
    spec.interlaced = c.interlaced;
    spec.seed = 7 + static_cast<uint64_t>(minute);
    kv2::synth::ClipResult result;
    if (!kv2::synth::generateClip(spec, context, night, result)) return false;
    c.video = night + "/" + result.videoFile;
    c.base = result.baseName;
    c.frames = result.frames;
    log += std::to_string(++minute) + "," + result.csvLine + "\n";
  }
  std::ofstream(night + "/C20260812.csv") << log;
  return true;
}

void BM_FfmpegNull(benchmark::State& state, ClipCase* clip) {
  Tally& t = tallies["ffmpeg"][clip->name];
  for (auto _ : state) {
    const std::string command =
        "ffmpeg -nostdin -hide_banner -benchmark -i '" + clip->video + "' -an -f null - 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    double rtime = -1;
    char line[1024];
    while (pipe && fgets(line, sizeof line, pipe)) {
      const char* at = std::strstr(line, "rtime=");
      if (at) rtime = std::atof(at + 6);
    }
    if (pipe) pclose(pipe);
    if (rtime <= 0) {
      state.SkipWithError("ffmpeg gave no rtime");
      break;
    }
    state.SetIterationTime(rtime);
    t.frames += static_cast<double>(clip->frames);
    t.seconds += rtime;
  }
  state.counters["fps"] = t.fps();
}

void decodeClip(benchmark::State& state, ClipCase* clip, bool convert, const char* kind) {
  Tally& t = tallies[kind][clip->name];
  std::vector<uint8_t> picture;
  for (auto _ : state) {
    const auto start = Clock::now();
    kv2::ClipDecoder decoder;
    if (decoder.open(clip->video) != kv2::ClipDecoder::OpenResult::Opened) {
      state.SkipWithError("cannot open the clip");
      break;
    }
    picture.resize(3 * static_cast<size_t>(decoder.info().width) * decoder.info().height);
    int64_t n = 0;
    for (; decoder.seekFrame(n); ++n)
      if (convert) decoder.copyBgrBottomUp(picture.data());
    t.frames += static_cast<double>(n);
    t.seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  benchmark::DoNotOptimize(picture.data());
  state.counters["fps"] = t.fps();
}

void BM_Decode(benchmark::State& state, ClipCase* clip) {
  decodeClip(state, clip, false, "decode");
}
void BM_DecodeConvert(benchmark::State& state, ClipCase* clip) {
  decodeClip(state, clip, true, "convert");
}

void BM_AnalyzeClip(benchmark::State& state, ClipCase* clip) {
  kv2::AppState& st = kv2::appState();
  Tally& t = tallies["analysis"][clip->name];
  for (auto _ : state) {
    const auto start = Clock::now();
    kv2::SelectClip(st, clip->line, true);
    if (st.currentClip != clip->line || kv2::analyzeClip(st) != 1) {
      state.SkipWithError("the clip was not analysed");
      break;
    }
    t.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    t.frames += st.clips->GetInt(clip->line, kv2::ClipCol::frames) * st.analysis.tryNo;
  }
  state.counters["fps"] = t.fps();
}

double peakMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

void printSummary() {
  std::printf("\n%-18s %9s %9s %9s %9s %11s %11s\n", "clip (640x480)", "ffmpeg", "decode",
              "convert", "analysis", "an/ffmpeg", "an/decode");
  for (const ClipCase& c : kClips) {
    const double ff = tallies["ffmpeg"][c.name].fps(), de = tallies["decode"][c.name].fps(),
                 co = tallies["convert"][c.name].fps(), an = tallies["analysis"][c.name].fps();
    std::printf("%-18s %9.1f %9.1f %9.1f %9.1f %11.2f %11.2f\n", c.name, ff, de, co, an,
                ff > 0 ? an / ff : 0, de > 0 ? an / de : 0);
  }
  std::printf("frames per second; peak resident memory (VmHWM) %.1f MB\n", peakMegabytes());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string home, night;
  const std::string root = makeDirectories(home, night);
  if (root.empty() || !writeClips(night)) {
    std::fprintf(stderr, "cannot write the clips\n");
    return 1;
  }
  kv2::HeadlessUi ui;  // as kv2cli --quiet: messages on stderr, no progress line
  ui.setShowProgress(false);
  kv2::setUiHooks(&ui);
  kv2::startupHooks().saveAtShutDown = false;
  int status = 0;
  kv2::startUpWithHome(home, nullptr, [&] {
    kv2::AppState& st = kv2::appState();
    kv2::CKTABLE& dirs = *st.clipDirs;
    for (int line = 0; line < dirs.lineCount(); ++line)
      if (dirs.IsLinePresent(line)) dirs.SetInt(line, kv2::DirCol::use, 0);
    const int dirLine = dirs.AppendLine();
    dirs.SetInt(dirLine, kv2::DirCol::use, 1);
    dirs.SetText(dirLine, kv2::DirCol::dir, night.c_str());
    st.settings.dirrange = 0;
    kv2::ReadDirectories(st);
    for (ClipCase& c : kClips)
      for (int line = 0; line < st.clips->lineCount(); ++line)
        if (st.clips->IsLinePresent(line) &&
            c.base == st.clips->GetTextOrEmpty(line, kv2::ClipCol::clip_name))
          c.line = line;
    kv2::CReplayThread& replay = *st.replayThread;
    replay.installMessageHandlers();
    kv2::clipHooks().setClipVideo = [&replay](kv2::AppState&, const kv2::ClipVideo& video) {
      replay.useClipVideo(video);
    };
    kv2::analysisDriver().writeRecord = [](kv2::AppState& s) {
      return kv2::WriteAnalysisRecord(s);
    };
    for (ClipCase& c : kClips) {
      if (c.line < 0) {
        std::fprintf(stderr, "clip %s not listed\n", c.name);
        status = 1;
        return;
      }
      const std::string suffix = std::string("/") + c.name;
      benchmark::RegisterBenchmark(("BM_FfmpegNull" + suffix).c_str(), BM_FfmpegNull, &c)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->MinTime(1.0);
      benchmark::RegisterBenchmark(("BM_Decode" + suffix).c_str(), BM_Decode, &c)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond)
          ->MinTime(1.0);
      benchmark::RegisterBenchmark(("BM_DecodeConvert" + suffix).c_str(), BM_DecodeConvert, &c)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond)
          ->MinTime(1.0);
      benchmark::RegisterBenchmark(("BM_AnalyzeClip" + suffix).c_str(), BM_AnalyzeClip, &c)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond)
          ->MinTime(2.0);
    }
    benchmark::RunSpecifiedBenchmarks();
    replay.removeMessageHandlers();
    kv2::analysisDriver() = kv2::AnalysisDriver{};
    kv2::resetClipHooks();
    printSummary();
  });
  benchmark::Shutdown();
  kv2::setUiHooks(nullptr);
  fs::remove_all(root);
  return status;
}
