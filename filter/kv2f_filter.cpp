// libkv2f.so: the frame filter of the replay pipeline. One input, frames pass
// through unchanged in format. On the way a frame may get one of its fields
// rebuilt (row averaging), is copied into the program's snapshot, is counted
// and selected in range mode, and the program is notified. All switches and
// results live in the program's ReplayControlBlock.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/message_ids.h"
#include "video/replay_filter_api.h"

#define KV2F_EXPORT extern "C" __attribute__((visibility("default")))

struct Kv2fFilter {
  std::mutex lock;  // every operation of the filter runs under it
  bool connected = false;
  Kv2fMediaType inputType{};
  int64_t avgTimePerFrame = 0;
};

namespace {

// One block for every filter instance of the process; the program owns it.
std::atomic<ReplayControlBlock*> gControlBlock{nullptr};

constexpr int64_t kMinTimePerFrame = 10000;       // 1 ms
constexpr int64_t kDefaultTimePerFrame = 333667;  // 29.97 frames per second

bool isRangeSubtype(uint32_t subtype) {
  return subtype == KV2F_SUBTYPE_I420 || subtype == KV2F_SUBTYPE_YV12 ||
         subtype == KV2F_SUBTYPE_IYUV || subtype == KV2F_SUBTYPE_YUY2 ||
         subtype == KV2F_SUBTYPE_UYVY;
}

int32_t checkType(const Kv2fMediaType* type) {
  if (!type) return KV2F_E_POINTER;
  if (type->majorType != KV2F_MAJOR_VIDEO) return KV2F_E_TYPE_NOT_ACCEPTED;
  const ReplayControlBlock* block = gControlBlock.load();
  if (block && block->rangeMode) {
    return isRangeSubtype(type->subtype) ? KV2F_OK : KV2F_E_TYPE_NOT_ACCEPTED;
  }
  if (type->subtype == KV2F_SUBTYPE_RGB24 && type->bitCount == 24) return KV2F_OK;
  return KV2F_E_TYPE_NOT_ACCEPTED;
}

// Row y becomes the byte-wise mean (truncated) of rows y - 1 and y + 1.
void rebuildRow(uint8_t* frame, int rowBytes, int y) {
  const uint8_t* above = frame + static_cast<size_t>(y - 1) * rowBytes;
  const uint8_t* below = frame + static_cast<size_t>(y + 1) * rowBytes;
  uint8_t* row = frame + static_cast<size_t>(y) * rowBytes;
  for (int i = 0; i < rowBytes; ++i) {
    row[i] = static_cast<uint8_t>((static_cast<unsigned>(above[i]) + below[i]) >> 1);
  }
}

// fieldSelect 0 rebuilds rows 2, 4, 6 ...; otherwise rows 3, 5, 7 ...
// Rows 0 and 1 and the last row always stay.
void rebuildField(uint8_t* frame, int width, int height, int fieldSelect) {
  const int rowBytes = width * 3;
  if (fieldSelect != 0) {
    for (int y = 3; y < height - 2; y += 2) rebuildRow(frame, rowBytes, y);
  } else {
    for (int y = 2; y + 1 < height; y += 2) rebuildRow(frame, rowBytes, y);
  }
}

}  // namespace

KV2F_EXPORT Kv2fFilter* kv2fCreate(void) { return new (std::nothrow) Kv2fFilter; }

KV2F_EXPORT void kv2fDestroy(Kv2fFilter* filter) { delete filter; }

KV2F_EXPORT int32_t kv2fSetControlBlock(Kv2fFilter* filter, ReplayControlBlock* block,
                                        int32_t* version, int32_t* second) {
  if (!filter || !block || !version || !second) return KV2F_E_POINTER;
  std::lock_guard<std::mutex> guard(filter->lock);
  gControlBlock.store(block);
  *version = KV2F_VERSION;
  *second = 0;
  return KV2F_OK;
}

KV2F_EXPORT int32_t kv2fCheckMediaType(Kv2fFilter* filter, const Kv2fMediaType* type) {
  if (!filter) return KV2F_E_POINTER;
  std::lock_guard<std::mutex> guard(filter->lock);
  return checkType(type);
}

KV2F_EXPORT int32_t kv2fSetMediaType(Kv2fFilter* filter, const Kv2fMediaType* type) {
  if (!filter || !type) return KV2F_E_POINTER;
  std::lock_guard<std::mutex> guard(filter->lock);
  ReplayControlBlock* block = gControlBlock.load();
  if (!block) return KV2F_E_FAIL;
  // Only the two video-info formats carry a bitmap header to read the size from.
  if (type->formatType != KV2F_FORMAT_VIDEOINFO && type->formatType != KV2F_FORMAT_VIDEOINFO2)
    return KV2F_E_TYPE_NOT_ACCEPTED;
  int32_t result = checkType(type);
  if (result != KV2F_OK) return result;
  const int64_t width = type->width;
  const int64_t height = std::llabs(static_cast<long long>(type->height));
  // The snapshot size must fit the block's 32-bit byte count.
  if (width <= 0 || height <= 0 || width * height * 3 > INT32_MAX) return KV2F_E_TYPE_NOT_ACCEPTED;
  block->width = static_cast<int32_t>(width);
  block->height = static_cast<int32_t>(height);
  block->pixelCount = static_cast<int32_t>(width * height);
  block->snapshotBytes = block->pixelCount * 3;
  int64_t timePerFrame = type->avgTimePerFrame;
  if (timePerFrame <= 0 || timePerFrame < kMinTimePerFrame) timePerFrame = kDefaultTimePerFrame;
  filter->avgTimePerFrame = timePerFrame;
  block->framesPerSecond = 1e7 / static_cast<double>(timePerFrame);
  filter->inputType = *type;
  if (filter->inputType.sampleSize == 0)
    filter->inputType.sampleSize = static_cast<uint32_t>(block->snapshotBytes);
  filter->connected = true;
  return KV2F_OK;
}

KV2F_EXPORT int32_t kv2fGetOutputMediaType(Kv2fFilter* filter, int32_t position,
                                           Kv2fMediaType* type) {
  if (!filter || !type) return KV2F_E_POINTER;
  std::lock_guard<std::mutex> guard(filter->lock);
  if (position < 0) return KV2F_E_INVALIDARG;
  if (!filter->connected) return KV2F_E_NOT_CONNECTED;
  if (position > 0) return KV2F_S_NO_MORE_ITEMS;
  const Kv2fMediaType& in = filter->inputType;
  Kv2fMediaType out{};
  out.majorType = KV2F_MAJOR_VIDEO;
  out.subtype = in.subtype;
  out.formatType = KV2F_FORMAT_VIDEOINFO;
  out.width = in.width;
  out.height = in.height < 0 ? -in.height : in.height;
  out.planes = in.planes;
  out.bitCount = in.bitCount;
  out.compression = in.compression;
  const int64_t rowBytes = ((static_cast<int64_t>(out.width) * out.bitCount + 31) / 32) * 4;
  out.imageSize = static_cast<uint32_t>(rowBytes * out.height);
  out.sampleSize = out.imageSize;
  out.avgTimePerFrame = filter->avgTimePerFrame;
  *type = out;
  return KV2F_OK;
}

KV2F_EXPORT int32_t kv2fReceive(Kv2fFilter* filter, uint8_t* data, int64_t bytes,
                                int32_t* deliver) {
  if (!filter || !data || !deliver) return KV2F_E_POINTER;
  std::lock_guard<std::mutex> guard(filter->lock);
  *deliver = 0;
  if (!filter->connected) return KV2F_E_NOT_CONNECTED;
  ReplayControlBlock* block = gControlBlock.load();
  if (!block) return KV2F_E_FAIL;
  const int width = block->width;
  const int height = block->height;
  const int64_t frameBytes = static_cast<int64_t>(width) * height * 3;
  // A frame shorter than the block's size is never read past its end.
  if (block->deinterlace != 0 && width > 0 && height > 0 && bytes >= frameBytes)
    rebuildField(data, width, height, block->fieldSelect);
  if (block->snapshot && block->snapshotBytes > 0) {
    const int64_t copy = bytes < block->snapshotBytes ? bytes : block->snapshotBytes;
    std::memcpy(block->snapshot, data, static_cast<size_t>(copy));
  }
  if (block->rangeMode == 0) {
    *deliver = 1;
  } else {
    const int32_t counter = incrementBlockField(block->frameCounter);
    *deliver =
        counter >= block->firstFrame && (block->lastFrame < 0 || counter <= block->lastFrame);
  }
  if (block->notify) block->notify(block->notifyContext, kv2::WM_FRAME_READY, 0, 0);
  return KV2F_OK;
}
