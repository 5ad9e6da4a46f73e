// Frame-exact access to the video stream of a clip file through FFmpeg. Frames
// are numbered from 0 in presentation order. A seek goes to the last key frame
// at or before the frame asked for and decodes forward from there, so frame n
// is always frame n and never the nearest key frame.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

extern "C" {
struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
}

namespace kv2 {

// The order of the two fields of a frame as the stream declares it, in
// display order. A stream that declares nothing is taken for progressive.
enum class FieldOrder { Progressive, TopFirst, BottomFirst };

// What kv2cli probe prints and the pipeline publishes.
struct ClipInfo {
  std::string container;          // demuxer name, e.g. "avi"
  std::string containerLongName;  // e.g. "AVI (Audio Video Interleaved)"
  std::string codec;              // decoder name, e.g. "huffyuv"
  std::string codecTag;           // FourCC of the stream when it has one, e.g. "XVID"
  std::string pixelFormat;        // decoded layout, e.g. "yuv420p"
  int width = 0;
  int height = 0;
  int64_t avgTimePerFrame = 0;  // 100-ns units from the stream's frame rate; 0: unknown
  int64_t frameCount = 0;       // video frames in the file
  FieldOrder fieldOrder = FieldOrder::Progressive;
};

class ClipDecoder {
 public:
  // FrameTooLarge: a frame size beyond kMaxFrameWidth x kMaxFrameHeight,
  // refused before any frame is decoded (info() then holds the size).
  enum class OpenResult { Opened, CannotOpen, NoVideoStream, NoDecoder, FrameTooLarge };

  ClipDecoder();
  ~ClipDecoder();
  ClipDecoder(const ClipDecoder&) = delete;
  ClipDecoder& operator=(const ClipDecoder&) = delete;

  OpenResult open(const std::string& path);
  void close();
  bool isOpen() const { return format_ != nullptr; }
  const ClipInfo& info() const { return info_; }
  // Every frame is a key frame (each packet decodes on its own).
  bool intraOnly() const { return intraOnly_; }
  // Frames come out in the order of their packets (no frame is held back
  // for a later one), so the packets from a key frame on can be copied.
  bool packetsInFrameOrder() const { return inOrder_; }
  // The current frame is a key frame of the index.
  bool currentIsKeyFrame() const;

  // Makes frame n the current frame; false when it cannot be decoded (past
  // the end or damaged). The current frame is then unchanged or none.
  bool seekFrame(int64_t n);
  int64_t currentFrame() const { return current_; }
  const AVFrame* frame() const { return frame_; }
  // The packet the current frame was decoded from (streams whose packets
  // are in frame order), or null.
  const AVPacket* packetOfCurrentFrame() const;

  // The current frame as 24-bit blue-green-red, rows bottom-up, width * 3
  // bytes a row without gaps.
  bool copyBgrBottomUp(uint8_t* out);
  // The current frame as planar I420 (Y, then U, then V), contiguous.
  bool copyI420(uint8_t* out);
  int64_t i420Bytes() const;

  AVFormatContext* formatContext() const { return format_; }
  AVCodecContext* codecContext() const { return codec_; }
  int streamIndex() const { return streamIndex_; }

 private:
  struct IndexEntry {
    int64_t pos = -1;
    int64_t dts = 0;
    bool key = false;
  };
  bool openFormat();
  void buildIndexFromContainer();
  bool indexReachesTheEnd();
  void scanIndex();
  // A remuxed clip may keep its frames at every second (third...) tick of the
  // container's rate, the ticks between empty: the frame time is then that
  // step, not the container's tick.
  void frameTimeFromIndexSteps(int timeBaseNum, int timeBaseDen);
  bool restartAt(int64_t keyOrdinal);
  bool restartFromBeginning();
  bool readVideoPacket(AVPacket* packet);
  bool decodeNext();
  int64_t ordinalOf(const AVPacket* packet) const;
  bool convert(int dstFormat, uint8_t* const dst[4], const int dstStride[4]);

  std::string path_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* sws_ = nullptr;
  int streamIndex_ = -1;
  ClipInfo info_;
  bool intraOnly_ = true;
  bool inOrder_ = true;
  std::vector<IndexEntry> index_;
  std::unordered_map<int64_t, int64_t> ordinalByDts_;
  std::unordered_map<int64_t, int64_t> ordinalByPos_;
  bool pendingValid_ = false;  // packet_ holds a packet read but not yet sent
  bool flushSent_ = false;     // end of file: the decoder is being drained
  int64_t nextPacketOrdinal_ = 0;
  int64_t nextOutput_ = 0;
  int64_t current_ = -1;
  // Packets of an intra-only stream sent but not yet matched to their frame.
  std::deque<std::pair<int64_t, AVPacket*>> sentPackets_;
  AVPacket* currentPacket_ = nullptr;
};

}  // namespace kv2
