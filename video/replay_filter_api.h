// The C interface of the frame filter libkv2f.so, as the replay pipeline
// loads it with dlopen. The filter sits right behind the decoder: every frame
// passes through kv2fReceive, which can rebuild one field, copies the frame
// into the program's snapshot, counts and selects frames in range mode and
// notifies the program. Everything it reads and writes lives in the shared
// ReplayControlBlock.
#pragma once

#include <stdint.h>

#include "video/replay_control_block.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KV2F_FOURCC(a, b, c, d)                                                              \
  ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | ((uint32_t)(uint8_t)(c) << 16) | \
   ((uint32_t)(uint8_t)(d) << 24))

// Major types.
#define KV2F_MAJOR_VIDEO KV2F_FOURCC('v', 'i', 'd', 's')
#define KV2F_MAJOR_AUDIO KV2F_FOURCC('a', 'u', 'd', 's')
// Subtypes: packed 24-bit blue-green-red, and the YUV layouts of range mode.
#define KV2F_SUBTYPE_RGB24 KV2F_FOURCC('B', 'G', 'R', '3')
#define KV2F_SUBTYPE_I420 KV2F_FOURCC('I', '4', '2', '0')
#define KV2F_SUBTYPE_YV12 KV2F_FOURCC('Y', 'V', '1', '2')
#define KV2F_SUBTYPE_IYUV KV2F_FOURCC('I', 'Y', 'U', 'V')
#define KV2F_SUBTYPE_YUY2 KV2F_FOURCC('Y', 'U', 'Y', '2')
#define KV2F_SUBTYPE_UYVY KV2F_FOURCC('U', 'Y', 'V', 'Y')
// Format blocks: none, plain video info, video info 2 (the latter adds
// interlace and aspect fields; both carry a bitmap header).
#define KV2F_FORMAT_NONE 0u
#define KV2F_FORMAT_VIDEOINFO 1u
#define KV2F_FORMAT_VIDEOINFO2 2u

// Results.
#define KV2F_OK 0
#define KV2F_S_NO_MORE_ITEMS 1
#define KV2F_E_POINTER (-1)
#define KV2F_E_TYPE_NOT_ACCEPTED (-2)
#define KV2F_E_FAIL (-3)
#define KV2F_E_INVALIDARG (-4)
#define KV2F_E_NOT_CONNECTED (-5)

// The version SetControlBlock answers; the program refuses any other.
#define KV2F_VERSION 200

// A media type as offered at a connection.
typedef struct Kv2fMediaType {
  uint32_t majorType;
  uint32_t subtype;
  uint32_t formatType;      // KV2F_FORMAT_*
  int32_t width;            // bitmap header width
  int32_t height;           // bitmap header height (positive: bottom-up rows)
  uint16_t planes;          // bitmap header planes
  uint16_t bitCount;        // bits per pixel
  uint32_t compression;     // bitmap header compression (FourCC, 0 for RGB)
  int64_t avgTimePerFrame;  // 100-ns units
  uint32_t sampleSize;      // bytes per frame, 0 when not fixed
  uint32_t imageSize;       // bitmap header image size
} Kv2fMediaType;

typedef struct Kv2fFilter Kv2fFilter;

typedef Kv2fFilter* (*Kv2fCreateFunction)(void);
typedef void (*Kv2fDestroyFunction)(Kv2fFilter* filter);
// Stores the block for every filter of the process; writes 200 and 0.
typedef int32_t (*Kv2fSetControlBlockFunction)(Kv2fFilter* filter, ReplayControlBlock* block,
                                               int32_t* version, int32_t* second);
// The input's media type rule (the output uses the same rule).
typedef int32_t (*Kv2fCheckMediaTypeFunction)(Kv2fFilter* filter, const Kv2fMediaType* type);
// Makes the connection with this type; fills width, height, framesPerSecond,
// pixelCount and snapshotBytes of the block.
typedef int32_t (*Kv2fSetMediaTypeFunction)(Kv2fFilter* filter, const Kv2fMediaType* type);
// The type the output offers at a position (only 0 exists).
typedef int32_t (*Kv2fGetOutputMediaTypeFunction)(Kv2fFilter* filter, int32_t position,
                                                  Kv2fMediaType* type);
// One frame of `bytes` bytes at `data`, modified in place. *deliver is set to
// 1 when the frame goes on downstream, 0 when range mode drops it.
typedef int32_t (*Kv2fReceiveFunction)(Kv2fFilter* filter, uint8_t* data, int64_t bytes,
                                       int32_t* deliver);

#ifdef __cplusplus
}  // extern "C"
#endif
