// Arbitrary pixels down the frame path of an analysis: the frame filter
// (field rebuilding, snapshot copy) and then frame acquisition, trail
// linking and trail measurement on what it delivers. The first bytes choose
// the frame size, interlacing, field order, field rebuilding, the number of
// frames and whether a mask excludes part of the picture; the rest are the
// pixels, used again from the start when they run out.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/frame_acquisition.h"
#include "analysis/profile_sky_mapping.h"
#include "analysis/trail_linking.h"
#include "analysis/trail_positions.h"
#include "core/storage/camera_profile.h"
#include "fuzz/fuzz_ui.h"
#include "video/replay_control_block.h"
#include "video/replay_filter_api.h"

extern "C" {
Kv2fFilter* kv2fCreate(void);
void kv2fDestroy(Kv2fFilter* filter);
int32_t kv2fSetControlBlock(Kv2fFilter* filter, ReplayControlBlock* block, int32_t* version,
                            int32_t* second);
int32_t kv2fSetMediaType(Kv2fFilter* filter, const Kv2fMediaType* type);
int32_t kv2fReceive(Kv2fFilter* filter, uint8_t* data, int64_t bytes, int32_t* deliver);
}

namespace {

constexpr std::size_t kHeaderBytes = 6;

struct Choices {
  int width, height, frames;
  bool interlaced, deinterlace, masked;
  int bbf, fieldSelect;
};

Choices choose(const std::uint8_t* data) {
  Choices c;
  c.width = 32 + data[0] % 97;
  c.height = 32 + data[1] % 65;
  c.interlaced = data[2] & 1;
  c.bbf = (data[2] >> 1) & 1;
  c.deinterlace = (data[2] >> 2) & 1;
  c.fieldSelect = (data[2] >> 3) & 1;
  c.masked = (data[2] >> 4) & 1;
  c.frames = 2 + data[3] % 24;
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv2::fuzz::installFuzzUi();
  if (size <= kHeaderBytes) return 0;
  const Choices c = choose(data);
  const std::uint8_t* pixels = data + kHeaderBytes;
  const std::size_t pixelBytes = size - kHeaderBytes;
  const std::size_t frameBytes = static_cast<std::size_t>(c.width) * c.height * 3;

  std::vector<std::uint8_t> snapshot(frameBytes);
  ReplayControlBlock block{};
  block.deinterlace = c.deinterlace;
  block.fieldSelect = c.fieldSelect;
  block.snapshot = snapshot.data();
  Kv2fFilter* filter = kv2fCreate();
  if (!filter) return 0;
  int32_t version = 0, second = 0;
  Kv2fMediaType type{};
  type.majorType = KV2F_MAJOR_VIDEO;
  type.subtype = KV2F_SUBTYPE_RGB24;
  type.formatType = KV2F_FORMAT_VIDEOINFO;
  type.width = c.width;
  type.height = c.height;
  type.bitCount = 24;
  type.avgTimePerFrame = 333667;
  if (kv2fSetControlBlock(filter, &block, &version, &second) != KV2F_OK ||
      kv2fSetMediaType(filter, &type) != KV2F_OK) {
    kv2fDestroy(filter);
    return 0;
  }

  try {
    kv2::AnalysisRun run;
    if (kv2::prepareRun(run, c.width, c.height) == 1) {
      kv2::AnalysisParams params;
      params.inter = c.interlaced ? 1 : 0;
      params.bbf = c.bbf;
      // A mask over the left quarter, from the same bytes as the pixels.
      std::vector<std::uint8_t> mask(static_cast<std::size_t>(c.width) * c.height, 0);
      if (c.masked)
        for (int y = 0; y < c.height; ++y)
          for (int x = 0; x < c.width / 4; ++x) mask[static_cast<std::size_t>(y) * c.width + x] = 1;
      kv2::resetRun(run, params, c.masked ? mask.data() : nullptr);
      const kv2::ClipTiming timing{29.97, c.frames, c.frames / 3, c.frames / 4};
      kv2::setBounds(run, timing, -1, -1);
      std::vector<std::uint8_t> frame(frameBytes);
      std::size_t at = 0;
      for (int n = 0; n < c.frames; ++n) {
        for (std::size_t i = 0; i < frameBytes; ++i) {
          frame[i] = pixels[at];
          at = at + 1 == pixelBytes ? 0 : at + 1;
        }
        int32_t deliver = 0;
        if (kv2fReceive(filter, frame.data(), static_cast<int64_t>(frame.size()), &deliver) !=
                KV2F_OK ||
            !deliver)
          continue;
        kv2::acquireFrame(run, snapshot.data());
      }
      kv2::linkTrails(run);
      const kv2::ProfileSkyMapping sky(kv2::CameraProfile{}, c.width, c.height, 61264.5, 296.5);
      for (int i = 0; i < run.trailCount; ++i)
        if (run.trails[i].len > 0) kv2::measureTrail(run, i, sky, timing.head, nullptr);
    }
  } catch (const kv2::fuzz::FatalThrown&) {
  }
  kv2fDestroy(filter);
  return 0;
}
