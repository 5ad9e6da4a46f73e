/*
 * Writes generated BGR frames to AVI or ASF video through FFmpeg. The caller opens a VideoWriter,
 * feeds frames with writeFrame and ends with close; output goes to path plus ".part" and is
 * renamed only by a successful close, while abandon, run by the destructor and by each open, frees
 * the FFmpeg objects and deletes the part file. Impl owns every FFmpeg object and the frame
 * counter. Muxer, encoder and scaler all run with bit-exact flags, and the encoder with one
 * thread.
 */
#include "tools/synth/synth_video.h"

#include <cmath>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace kv2::synth {

bool parseVideoCodec(const std::string& name, VideoCodec& out) {
  // An unknown name returns false and leaves out unchanged.
  if (name == "huffyuv")
    out = VideoCodec::Huffyuv;
  else if (name == "mjpeg")
    out = VideoCodec::Mjpeg;
  else if (name == "rawvideo")
    out = VideoCodec::Rawvideo;
  else if (name == "wmv2")
    out = VideoCodec::Wmv2;
  else if (name == "xvid")
    out = VideoCodec::Xvid;
  else
    return false;
  return true;
}

const char* videoCodecName(VideoCodec codec) {
  switch (codec) {
    case VideoCodec::Huffyuv:
      return "huffyuv";
    case VideoCodec::Mjpeg:
      return "mjpeg";
    case VideoCodec::Rawvideo:
      return "rawvideo";
    case VideoCodec::Wmv2:
      return "wmv2";
    case VideoCodec::Xvid:
      return "xvid";
  }
  // Reached only for values outside the enum's named cases.
  return "huffyuv";
}

const char* videoCodecFourcc(VideoCodec codec) {
  switch (codec) {
    case VideoCodec::Huffyuv:
      return "HFYU";
    case VideoCodec::Mjpeg:
      return "MJPG";
    case VideoCodec::Rawvideo:
      // The trailing space pads the FourCC to four characters.
      return "DIB ";
    case VideoCodec::Wmv2:
      return "WMV2";
    case VideoCodec::Xvid:
      return "XVID";
  }
  return "HFYU";
}

const char* videoExtension(VideoCodec codec) { return codec == VideoCodec::Wmv2 ? ".wmv" : ".avi"; }

struct VideoWriter::Impl {
  std::string path, partPath;
  VideoFormat format;
  AVFormatContext* oc = nullptr;
  AVCodecContext* cc = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;
  int64_t nextPts = 0;
  bool headerWritten = false;

  ~Impl() { release(); }

  // Each pointer is nulled after freeing, so release can run more than once; the file is closed
  // before the format context that owns pb is freed.
  void release() {
    if (sws) sws_freeContext(sws);
    sws = nullptr;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&cc);
    if (oc) {
      if (oc->pb) avio_closep(&oc->pb);
      avformat_free_context(oc);
      oc = nullptr;
    }
  }

  bool drain(std::string& error) {
    while (true) {
      int r = avcodec_receive_packet(cc, packet);
      // EAGAIN means the encoder wants more input and EOF that a flush has finished; either way
      // every ready packet has been written.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) {
        error = "encoder failed";
        return false;
      }
      // Packets leave the encoder in the codec's time base and are rescaled to the stream's before
      // the interleaved write.
      av_packet_rescale_ts(packet, cc->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(oc, packet) < 0) {
        error = "cannot write " + partPath;
        return false;
      }
    }
  }
};

VideoWriter::VideoWriter() : impl_(std::make_unique<Impl>()) {}

VideoWriter::~VideoWriter() { abandon(); }

void VideoWriter::abandon() {
  // Nothing to undo when no open got as far as the muxer or the part path.
  if (!impl_->oc && impl_->partPath.empty()) return;
  impl_->release();
  // Deleting the part file leaves no partial video after a failure or a writer dropped without
  // close; removal errors are ignored.
  if (!impl_->partPath.empty()) {
    std::error_code ec;
    std::filesystem::remove(impl_->partPath, ec);
    impl_->partPath.clear();
  }
}

bool VideoWriter::open(const std::string& path, const VideoFormat& format, std::string& error) {
  abandon();
  // The library's notes (deprecated formats and the like) are not the user's concern.
  if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
  // A fresh Impl drops every field of an earlier file.
  impl_ = std::make_unique<Impl>();
  Impl& m = *impl_;
  m.path = path;
  m.partPath = path + ".part";
  m.format = format;
  // The 4:2:2 and 4:2:0 formats halve the chroma width, and 4:2:0 also its height, so odd sizes
  // are refused for every codec alike.
  if (format.width < 2 || format.height < 2 || format.width % 2 || format.height % 2) {
    error = "frame size must be even";
    return false;
  }
  const bool wmv = format.codec == VideoCodec::Wmv2;
  // WMV2 goes into an ASF container, every other codec into AVI.
  if (avformat_alloc_output_context2(&m.oc, nullptr, wmv ? "asf" : "avi", m.partPath.c_str()) < 0) {
    error = "no muxer";
    return false;
  }
  m.oc->flags |= AVFMT_FLAG_BITEXACT;
  // Xvid is MPEG-4 part 2 under its own FourCC; FFmpeg's own encoder makes
  // it bit-exact.
  const bool xvid = format.codec == VideoCodec::Xvid;
  const AVCodec* codec =
      avcodec_find_encoder_by_name(xvid ? "mpeg4" : videoCodecName(format.codec));
  if (!codec) {
    error = std::string("no encoder ") + videoCodecName(format.codec);
    return false;
  }
  m.stream = avformat_new_stream(m.oc, nullptr);
  m.cc = avcodec_alloc_context3(codec);
  if (!m.stream || !m.cc) {
    error = "out of memory";
    return false;
  }
  // Rates within 0.01 of 29.97 snap to the exact 30000/1001; others go through av_d2q with
  // denominators up to 100000, so 25 gives 25/1.
  AVRational rate = std::fabs(format.fps - 30000.0 / 1001.0) < 0.01 ? AVRational{30000, 1001}
                                                                    : av_d2q(format.fps, 100000);
  m.cc->width = format.width;
  m.cc->height = format.height;
  // The time base is the inverse of the rate, so pts counts frames.
  m.cc->time_base = av_inv_q(rate);
  m.cc->framerate = rate;
  m.cc->thread_count = 1;
  m.cc->flags |= AV_CODEC_FLAG_BITEXACT;
  m.cc->gop_size = 12;
  if (format.interlaced) {
    // Marked as interlaced with its field order; the picture is coded whole.
    m.cc->field_order = format.topFieldFirst ? AV_FIELD_TT : AV_FIELD_BB;
  } else {
    m.cc->field_order = AV_FIELD_PROGRESSIVE;
  }
  // The lossless codecs take RGB or BGR directly, MJPEG full-range 4:2:2, WMV2 and Xvid 4:2:0;
  // MJPEG and Xvid run at a fixed quantiser of 2, WMV2 at a set bit rate.
  switch (format.codec) {
    case VideoCodec::Huffyuv:
      m.cc->pix_fmt = AV_PIX_FMT_RGB24;
      break;
    case VideoCodec::Rawvideo:
      m.cc->pix_fmt = AV_PIX_FMT_BGR24;
      break;
    case VideoCodec::Mjpeg:
      m.cc->pix_fmt = AV_PIX_FMT_YUVJ422P;
      m.cc->flags |= AV_CODEC_FLAG_QSCALE;
      m.cc->global_quality = FF_QP2LAMBDA * 2;
      break;
    case VideoCodec::Wmv2:
      m.cc->pix_fmt = AV_PIX_FMT_YUV420P;
      m.cc->bit_rate = 8000000;
      break;
    case VideoCodec::Xvid:
      // Key frames every 12 frames, no B-frames, a fixed fine quantiser.
      m.cc->pix_fmt = AV_PIX_FMT_YUV420P;
      m.cc->flags |= AV_CODEC_FLAG_QSCALE;
      m.cc->global_quality = FF_QP2LAMBDA * 2;
      m.cc->max_b_frames = 0;
      m.cc->codec_tag = MKTAG('X', 'V', 'I', 'D');
      break;
  }
  // Must be set before avcodec_open2, which creates any global header the container asks for.
  if (m.oc->oformat->flags & AVFMT_GLOBALHEADER) m.cc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(m.cc, codec, nullptr) < 0) {
    error = std::string("cannot open encoder ") + videoCodecName(format.codec);
    return false;
  }
  avcodec_parameters_from_context(m.stream->codecpar, m.cc);
  // The XVID tag is set on the stream parameters too, since the muxer writes those.
  if (xvid) m.stream->codecpar->codec_tag = MKTAG('X', 'V', 'I', 'D');
  m.stream->time_base = m.cc->time_base;
  m.stream->avg_frame_rate = rate;
  m.frame = av_frame_alloc();
  m.packet = av_packet_alloc();
  if (!m.frame || !m.packet) {
    error = "out of memory";
    return false;
  }
  m.frame->format = m.cc->pix_fmt;
  m.frame->width = format.width;
  m.frame->height = format.height;
  if (av_frame_get_buffer(m.frame, 0) < 0) {
    error = "out of memory";
    return false;
  }
  // Converts from the BGR24 input to the encoder's format with point sampling.
  m.sws = sws_getContext(format.width, format.height, AV_PIX_FMT_BGR24, format.width, format.height,
                         m.cc->pix_fmt, SWS_POINT | SWS_BITEXACT, nullptr, nullptr, nullptr);
  if (!m.sws) {
    error = "no pixel conversion";
    return false;
  }
  // When the file cannot be created the part path is cleared, so abandon will not remove a file
  // this writer did not make; earlier failures leave their objects for abandon or the destructor
  // to free.
  if (avio_open(&m.oc->pb, m.partPath.c_str(), AVIO_FLAG_WRITE) < 0) {
    error = "cannot create " + m.partPath;
    m.partPath.clear();
    return false;
  }
  if (avformat_write_header(m.oc, nullptr) < 0) {
    error = "cannot write " + m.partPath;
    return false;
  }
  // writeFrame and close refuse to run until this is set.
  m.headerWritten = true;
  return true;
}

bool VideoWriter::writeFrame(const unsigned char* bgr, std::string& error) {
  Impl& m = *impl_;
  if (!m.headerWritten) {
    error = "video not open";
    return false;
  }
  if (av_frame_make_writable(m.frame) < 0) {
    error = "out of memory";
    return false;
  }
  // The buffer is bottom-up; the encoders take the top row first.
  const int stride = m.format.width * 3;
  // The input is bottom-up; starting at its last row with a negative stride makes swscale read the
  // top row first without a copy.
  const uint8_t* src[1] = {bgr + static_cast<size_t>(m.format.height - 1) * stride};
  const int srcStride[1] = {-stride};
  sws_scale(m.sws, src, srcStride, 0, m.format.height, m.frame->data, m.frame->linesize);
  // One tick per frame in the codec time base.
  m.frame->pts = m.nextPts++;
  m.frame->interlaced_frame = m.format.interlaced ? 1 : 0;
  m.frame->top_field_first = (m.format.interlaced && m.format.topFieldFirst) ? 1 : 0;
  // With a fixed quantiser MJPEG takes its quality from each frame.
  if (m.format.codec == VideoCodec::Mjpeg) m.frame->quality = m.cc->global_quality;
  // Each frame is sent and the ready packets written at once.
  if (avcodec_send_frame(m.cc, m.frame) < 0) {
    error = "encoder failed";
    return false;
  }
  return m.drain(error);
}

bool VideoWriter::close(std::string& error) {
  Impl& m = *impl_;
  if (!m.headerWritten) {
    error = "video not open";
    return false;
  }
  // A null frame starts the flush; drain then writes the remaining packets until EOF.
  if (avcodec_send_frame(m.cc, nullptr) < 0 || !m.drain(error)) {
    if (error.empty()) error = "encoder failed";
    return false;
  }
  if (av_write_trailer(m.oc) < 0) {
    error = "cannot write " + m.partPath;
    return false;
  }
  avio_closep(&m.oc->pb);
  // Cleared before the rename, so a second close reports "video not open".
  m.headerWritten = false;
  std::error_code ec;
  std::filesystem::rename(m.partPath, m.path, ec);
  // On a failed rename the part path is kept, so abandon or the destructor deletes the finished
  // part file.
  if (ec) {
    error = "cannot rename " + m.partPath;
    return false;
  }
  // Clearing the part path keeps a later abandon from touching the renamed file.
  m.partPath.clear();
  m.release();
  return true;
}

}  // namespace kv2::synth
