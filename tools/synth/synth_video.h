// Video writer of the generator: 24-bit bottom-up blue-green-red frames in,
// an AVI (huffyuv, mjpeg, rawvideo or xvid) or a WMV (wmv2 in ASF) out, made with
// libavformat/libavcodec. Written bit-exact and single-threaded so one seed
// gives the same bytes every time; written to a temporary name and renamed
// when closed, so a failed run leaves no clip video behind.
#pragma once

#include <memory>
#include <string>

namespace kv2::synth {

enum class VideoCodec { Huffyuv, Mjpeg, Rawvideo, Wmv2, Xvid };

// "huffyuv", "mjpeg", "rawvideo", "wmv2", "xvid"; false for anything else.
bool parseVideoCodec(const std::string& name, VideoCodec& out);
const char* videoCodecName(VideoCodec codec);
// The four-character code a capture program records for the codec.
const char* videoCodecFourcc(VideoCodec codec);
// ".avi" or ".wmv".
const char* videoExtension(VideoCodec codec);

struct VideoFormat {
  int width = 640;
  int height = 480;
  double fps = 29.97;
  bool interlaced = false;
  bool topFieldFirst = true;  // meaningful when interlaced
  VideoCodec codec = VideoCodec::Huffyuv;
};

class VideoWriter {
 public:
  VideoWriter();
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Opens the encoder and the temporary output; false with `error` set.
  bool open(const std::string& path, const VideoFormat& format, std::string& error);
  // One frame: width x height x 3 bytes, rows bottom-up, blue-green-red.
  bool writeFrame(const unsigned char* bgrBottomUp, std::string& error);
  // Flushes, writes the trailer and renames into place.
  bool close(std::string& error);
  // Drops the temporary output (also done by the destructor when not closed).
  void abandon();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kv2::synth
