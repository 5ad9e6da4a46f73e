// Writes the frames the filter delivers in range mode into an AVI file.
// Packets are copied as they are when every frame of the clip is a key frame,
// or when the range starts on a key frame of a stream whose packets follow
// its frames (no frame held back for a later one); otherwise the frames are
// encoded again with the clip's codec when an encoder exists, else with a
// lossless one.
#pragma once

#include <cstdint>
#include <string>

extern "C" {
struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;
}

namespace kv2 {

class ClipDecoder;

class AviRangeWriter {
 public:
  AviRangeWriter() = default;
  ~AviRangeWriter();
  AviRangeWriter(const AviRangeWriter&) = delete;
  AviRangeWriter& operator=(const AviRangeWriter&) = delete;

  // Creates the file for frames of the source's stream; false when it cannot.
  // Whether packets are copied may be decided by the first frame written.
  bool open(const std::string& path, const ClipDecoder& source);
  // Appends the source's current frame.
  bool write(const ClipDecoder& source);
  // Completes the file (encoder drained, index written) and closes it.
  bool finish();
  // Closes and removes an unfinished file.
  void abort();
  bool isOpen() const { return output_ != nullptr; }
  bool copiesPackets() const { return copy_; }
  int64_t framesWritten() const { return written_; }

 private:
  // Sets up the copy or the encoder and writes the file header.
  bool start(const ClipDecoder& source);
  bool drainEncoder(bool flush);
  void release();

  std::string path_;
  AVFormatContext* output_ = nullptr;
  AVStream* stream_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVFrame* converted_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* sws_ = nullptr;
  bool copy_ = false;
  bool headerWritten_ = false;
  bool started_ = false;
  int64_t written_ = 0;
};

}  // namespace kv2
