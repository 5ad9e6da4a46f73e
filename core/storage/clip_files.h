// The files of a clip: which kind a file name is, the base name it belongs
// to, its flag bit in the clip's MT column and its mark in the clip's
// 8-character media text.
#pragma once

#include <cstdint>
#include <string>

namespace kv2 {

// The kinds of clip files, numbered as their flag bits are ordered.
enum class ClipFileKind {
  Avi = 0,              // ".avi"
  Wmv = 1,              // ".wmv"
  PeakBmp = 2,          // "P.BMP", the peak-hold image
  StillBmp = 3,         // "S.BMP"
  PeakJpg = 4,          // "P.JPG"
  StillJpg = 5,         // "S.JPG"
  PlainBmp = 6,         // any other ".BMP"
  PlainJpg = 7,         // any other ".JPG"
  CompBmp = 8,          // "C.BMP"
  MaskLayer = 9,        // "N.BMP", the mask layer
  CaptureMask = 10,     // "M.BMP", the capture program's mask
  CaptureRecord = 11,   // ".xml" (lower case)
  AnalysisRecord = 12,  // "A.XML" (upper case)
  Thumbnail = 13,       // "T.jpg"
  Other = 14,           // any other file
  OtherVideo = 15,      // a video in another container: ".flv", ".mp4", ".mkv", ".mov", ".mpg", ".ts"
};

// MT flag bits of the kinds.
inline constexpr uint32_t kFlagAvi = 0x1;
inline constexpr uint32_t kFlagWmv = 0x2;
inline constexpr uint32_t kFlagOtherVideo = 0x4;
// Any of the clip's videos.
inline constexpr uint32_t kFlagVideos = kFlagAvi | kFlagWmv | kFlagOtherVideo;
inline constexpr uint32_t kFlagPeakBmp = 0x10;
inline constexpr uint32_t kFlagStillBmp = 0x20;
inline constexpr uint32_t kFlagPeakJpg = 0x40;
inline constexpr uint32_t kFlagStillJpg = 0x80;
inline constexpr uint32_t kFlagPlainBmp = 0x100;
inline constexpr uint32_t kFlagPlainJpg = 0x200;
inline constexpr uint32_t kFlagCompBmp = 0x400;
// Any of the clip's pictures of the sky (peak-hold and still images), the
// stars calibration links; the masks are none of them.
inline constexpr uint32_t kFlagStills = kFlagPeakBmp | kFlagStillBmp | kFlagPeakJpg |
                                        kFlagStillJpg | kFlagPlainBmp | kFlagPlainJpg |
                                        kFlagCompBmp;
inline constexpr uint32_t kFlagMaskLayer = 0x1000;
inline constexpr uint32_t kFlagCaptureMask = 0x2000;
inline constexpr uint32_t kFlagCaptureRecord = 0x10000;
inline constexpr uint32_t kFlagAnalysisRecord = 0x20000;
inline constexpr uint32_t kFlagThumbnail = 0x40000;
inline constexpr uint32_t kFlagOther = 0x80000;
// Not a file: a record of the clip holds a value the scan refused (a number
// that is not finite, a clock time out of range). The clip is listed with
// the time it had before that record, and passed over by the batches that
// would analyse it or rewrite its time until the record is mended.
inline constexpr uint32_t kFlagRefusedValue = 0x100000;

// The media text of a clip before any file is seen.
inline constexpr const char* kBlankMedia = "        ";

struct ClipFile {
  ClipFileKind kind = ClipFileKind::Other;
  std::string baseName;  // the clip's base name
};

// The extensions (lower case, without the dot) of the videos in other
// containers that a clip may have instead of ".avi" or ".wmv", in the order
// a clip's video is looked for.
inline constexpr const char* kOtherVideoExtensions[] = {"mp4", "mkv", "mov", "flv", "mpg", "ts"};

// Decides whether a file name belongs to a clip ("M...", longer than 4
// characters, a three-letter extension, or one of the other videos) and of
// which kind. False for other names and for the capture program's logs
// ("L.csv").
bool classifyClipFile(const std::string& fileName, ClipFile* file);

// Whether a file name ends in a video extension a clip may have (any case).
bool isVideoFileName(const std::string& fileName);

uint32_t clipFileFlag(ClipFileKind kind);

// Sets the kind's mark in an 8-character media text.
void markMedia(ClipFileKind kind, char media[8]);

}  // namespace kv2
