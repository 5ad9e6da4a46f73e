// Frames per second through the replay pipeline in frame-stepping mode (the
// way the analysis reads a clip), against bare decoding by the ffmpeg command
// ("ffmpeg -benchmark -i CLIP -f null -") on the same clips.
//
//   bench_replay [--benchmark_filter=...]
// Clips: 640 x 480, 50 frames at 25 frames a second, made with ffmpeg in a
// temporary directory at start.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/message_ids.h"
#include "platform/message_queue.h"
#include "video/clip_decoder.h"
#include "video/replay_filter_library.h"
#include "video/replay_thread.h"

namespace {

// kFrames / 25.0 is the lavfi source's duration: 50 / 25 gives 2 seconds at r=25. BM_FfmpegNull
// counts kFrames per run.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 50;

// name is the benchmark suffix, the cache key and the file's base name; args are spliced into the
// ffmpeg command; extension picks the container and, in BM_FrameStepping, the videoKind.
struct Codec {
  const char* name;
  const char* args;
  const char* extension;
};

// Static storage, so the &codec pointers given at registration stay valid through every run.
const Codec kCodecs[] = {
    {"raw_bgr24", "-c:v rawvideo -pix_fmt bgr24", "avi"},
    {"huffyuv", "-c:v huffyuv -pix_fmt yuv422p", "avi"},
    {"mjpeg", "-c:v mjpeg -pix_fmt yuvj422p -q:v 3", "avi"},
    {"ffv1", "-c:v ffv1", "avi"},
    {"utvideo", "-c:v utvideo", "avi"},
    {"mpeg4_xvid", "-c:v mpeg4 -vtag XVID -q:v 3", "avi"},
    {"msmpeg4v3", "-c:v msmpeg4 -q:v 3", "avi"},
    {"h264", "-c:v libx264 -pix_fmt yuv420p -crf 20", "avi"},
    {"wmv2", "-c:v wmv2 -q:v 3", "wmv"},
};

// A function-local static shared by clipFor and main; it stays empty until the first clip is made,
// and main removes the directory only when it is set.
std::string& clipDirectory() {
  static std::string dir;
  return dir;
}

// A moving test pattern with some noise, so that the codecs have work to do.
std::string clipFor(const Codec& codec) {
  // Each codec's clip is encoded once per process, although its three benchmarks each call
  // clipFor.
  static std::map<std::string, std::string> made;
  auto it = made.find(codec.name);
  if (it != made.end()) return it->second;
  if (clipDirectory().empty()) {
    // mkdtemp replaces the XXXXXX in place and creates the directory; without it no benchmark can
    // run, so the program aborts.
    char pattern[] = "/tmp/kv2-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    clipDirectory() = pattern;
  }
  const std::string path = clipDirectory() + "/" + codec.name + "." + codec.extension;
  // std::to_string(2.0) yields "2.000000" for d=; -y overwrites an existing file, and the quoted
  // path keeps its spaces intact.
  const std::string command =
      "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=" + std::to_string(kWidth) + "x" +
      std::to_string(kHeight) + ":r=25:d=" + std::to_string(kFrames / 25.0) +
      " -vf noise=alls=12:allf=t " + codec.args + " '" + path + "'";
  // Any non-zero exit from the shell command aborts the program.
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "cannot make %s\n", path.c_str());
    std::abort();
  }
  made[codec.name] = path;
  return path;
}

// The whole clip through the replay thread: NextFrame, the frame in the
// snapshot, onFrame on the main thread, the next NextFrame ...
void BM_FrameStepping(benchmark::State& state, const Codec* codec) {
  // Each iteration replays the whole clip: onFrame posts the next NextFrame, so frames chain until
  // the thread posts WM_FRAMES_ENDED.
  const std::string clip = clipFor(*codec);
  kv2::CReplayThread replay;
  replay.installMessageHandlers();
  int ended = 0;
  kv2::setMessageHandler(kv2::WM_FRAMES_ENDED, [&](const kv2::Message&) { ++ended; });
  replay.clipVideoPath = replay.replayPath = clip;
  // Only the wmv extension starts with 'w'; every avi clip gets 'a'.
  replay.controlBlock.videoKind = codec->extension[0] == 'w' ? 'w' : 'a';
  replay.currentClip = 0;
  // Set far beyond the 50 frames of any clip made here.
  replay.consumerLastFrame = 1 << 30;
  int64_t frames = 0;
  uint64_t checksum = 0;
  kv2::FrameConsumer consumer;
  consumer.onFrame = [&] {
    ++frames;
    // The index changes with each frame, so every frame's snapshot is read; the sum feeds
    // DoNotOptimize.
    checksum += replay.controlBlock.snapshot[frames % replay.controlBlock.snapshotBytes];
    replay.post(kv2::ReplayCommand::NextFrame);
  };
  replay.setFrameConsumer(consumer);
  replay.start();
  for (auto _ : state) {
    // The wait ends on this iteration's own end message, not on one counted before.
    const int target = ended + 1;
    replay.post(kv2::ReplayCommand::NextFrame);
    kv2::runNestedLoop([&] { return ended >= target; });
    // Closing and reinstalling the consumer are left out of the timing; without setFrameConsumer,
    // the next iteration would stop after its first frame.
    state.PauseTiming();
    replay.postAndWait(kv2::ReplayCommand::Close);
    replay.setFrameConsumer(consumer);  // Close cleared onFrame
    state.ResumeTiming();
  }
  // Handlers are removed only after join, so no message can arrive for a handler that is gone.
  replay.post(kv2::ReplayCommand::Quit);
  replay.join();
  replay.removeMessageHandlers();
  kv2::clearMessageHandler(kv2::WM_FRAMES_ENDED);
  benchmark::DoNotOptimize(checksum);
  // kIsRate divides the frames by the elapsed real time, giving frames per second.
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// The decoder and the conversion to bottom-up blue-green-red alone, without
// threads, messages or filter: where the pipeline's cost goes.
void BM_DecodeAndConvert(benchmark::State& state, const Codec* codec) {
  const std::string clip = clipFor(*codec);
  // 640 x 480 x 3 = 921600 bytes, one converted frame.
  std::vector<uint8_t> picture(kWidth * kHeight * 3);
  int64_t frames = 0;
  for (auto _ : state) {
    // A new decoder each iteration, so opening the clip is inside the timing; seekFrame returning
    // false ends the clip.
    kv2::ClipDecoder decoder;
    if (decoder.open(clip) != kv2::ClipDecoder::OpenResult::Opened) std::abort();
    for (int64_t n = 0; decoder.seekFrame(n); ++n) {
      decoder.copyBgrBottomUp(picture.data());
      ++frames;
    }
  }
  benchmark::DoNotOptimize(picture.data());
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// ffmpeg decoding the clip to nothing; the time is ffmpeg's own "rtime".
void BM_FfmpegNull(benchmark::State& state, const Codec* codec) {
  const std::string clip = clipFor(*codec);
  int64_t frames = 0;
  for (auto _ : state) {
    // 2>&1 brings the -benchmark report, which ffmpeg writes to stderr, into the pipe.
    const std::string command =
        "ffmpeg -nostdin -hide_banner -benchmark -i '" + clip + "' -an -f null - 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    double rtime = -1;
    char line[1024];
    while (pipe && fgets(line, sizeof line, pipe)) {
      const char* at = std::strstr(line, "rtime=");
      // The last "rtime=" line wins; atof reads from just after its 6 characters.
      if (at) rtime = std::atof(at + 6);
    }
    if (pipe) pclose(pipe);
    // rtime stays -1 when popen failed or no such line appeared; the run is then marked failed and
    // the loop left.
    if (rtime <= 0) {
      state.SkipWithError("ffmpeg gave no rtime");
      break;
    }
    // Registered with UseManualTime, so ffmpeg's own rtime is the iteration's time.
    state.SetIterationTime(rtime);
    frames += kFrames;
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// The filter alone on one 640 x 480 frame: field rebuild and snapshot copy.
void BM_FilterReceive(benchmark::State& state) {
  const kv2::ReplayFilterApi& api = kv2::replayFilterApi();
  // A null create means the filter library could not be loaded.
  if (!api.create) {
    state.SkipWithError("libkv2f.so not found");
    return;
  }
  ReplayControlBlock block{};
  Kv2fFilter* filter = api.create();
  int32_t version = 0, second = 0;
  api.setControlBlock(filter, &block, &version, &second);
  Kv2fMediaType type{};
  type.majorType = KV2F_MAJOR_VIDEO;
  type.subtype = KV2F_SUBTYPE_RGB24;
  type.formatType = KV2F_FORMAT_VIDEOINFO;
  type.width = kWidth;
  type.height = kHeight;
  type.bitCount = 24;
  type.avgTimePerFrame = 400000;
  api.setMediaType(filter, &type);
  std::vector<uint8_t> frame(kWidth * kHeight * 3, 100), snapshot(frame.size());
  block.snapshot = snapshot.data();
  // The argument is 0 or 1, running the filter once without and once with deinterlacing.
  block.deinterlace = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    int32_t deliver = 0;
    api.receive(filter, frame.data(), static_cast<int64_t>(frame.size()), &deliver);
    benchmark::DoNotOptimize(snapshot.data());
  }
  api.destroy(filter);
  // Each iteration counts one 921600-byte frame.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}
BENCHMARK(BM_FilterReceive)->Arg(0)->Arg(1);

// Runs during static initialisation, before main calls Initialize, registering three benchmarks
// per codec with names such as "BM_FfmpegNull/mjpeg" and a minimum of 1 second each.
const bool kRegistered = [] {
  for (const Codec& codec : kCodecs) {
    benchmark::RegisterBenchmark((std::string("BM_FfmpegNull/") + codec.name).c_str(),
                                 BM_FfmpegNull, &codec)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark((std::string("BM_FrameStepping/") + codec.name).c_str(),
                                 BM_FrameStepping, &codec)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
    benchmark::RegisterBenchmark((std::string("BM_DecodeAndConvert/") + codec.name).c_str(),
                                 BM_DecodeAndConvert, &codec)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
  }
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The temporary clips are removed only after every benchmark has run.
  if (!clipDirectory().empty()) std::filesystem::remove_all(clipDirectory());
  return 0;
}
