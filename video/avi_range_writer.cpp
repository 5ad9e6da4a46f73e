/*
 * Writes a frame range into an AVI file in three steps that must come in order: open, repeated
 * write, then finish. open sets up the container and file and either starts at once or, for a
 * source with packets in frame order, defers the copy-or-encode choice to the first write. Each
 * write either remuxes the source's current packet with renumbered timestamps, or converts the
 * frame with swscale and encodes it. finish drains the encoder and writes the trailer. A failure
 * in start or finish calls abort, which frees everything and deletes the file.
 */
#include "video/avi_range_writer.h"

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "video/clip_decoder.h"

namespace kv2 {

namespace {
// The average frame rate is tried first, then r_frame_rate, then 30000/1001 when neither is set.
// The stream time base is its inverse, one tick per frame, so 25/1 gives 1/25.
AVRational frameRateOf(const ClipDecoder& source) {
  const AVStream* in = source.formatContext()->streams[source.streamIndex()];
  AVRational rate = in->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = in->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = AVRational{30000, 1001};
  return rate;
}
}  // namespace

// A writer destroyed before finish removes its partial file.
AviRangeWriter::~AviRangeWriter() { abort(); }

// This can be called in any state: the ffmpeg free calls take pointers to the fields and null
// them, and sws_ is nulled by hand. The file on disk is kept.
void AviRangeWriter::release() {
  if (output_) {
    if (!(output_->oformat->flags & AVFMT_NOFILE)) avio_closep(&output_->pb);
    avformat_free_context(output_);
    output_ = nullptr;
  }
  stream_ = nullptr;
  avcodec_free_context(&encoder_);
  av_frame_free(&converted_);
  av_packet_free(&packet_);
  sws_freeContext(sws_);
  sws_ = nullptr;
  headerWritten_ = false;
}

void AviRangeWriter::abort() {
  // After release, output_ is null, so a finished file is never removed by a later abort or by the
  // destructor.
  if (!output_) return;
  release();
  std::remove(path_.c_str());
}

bool AviRangeWriter::open(const std::string& path, const ClipDecoder& source) {
  // An unfinished file left by an earlier open is removed before the new one starts.
  abort();
  path_ = path;
  written_ = 0;
  started_ = false;
  copy_ = source.intraOnly();
  if (avformat_alloc_output_context2(&output_, nullptr, "avi", path.c_str()) < 0 || !output_)
    return false;
  stream_ = avformat_new_stream(output_, nullptr);
  packet_ = av_packet_alloc();
  if (!stream_ || !packet_) {
    abort();
    return false;
  }
  stream_->time_base = av_inv_q(frameRateOf(source));
  if (!(output_->oformat->flags & AVFMT_NOFILE) &&
      avio_open(&output_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
    // release rather than abort, so nothing at the path is deleted when it could not be opened.
    release();
    return false;
  }
  // A stream whose packets follow the frames is copied when the range starts
  // on a key frame, which only the first frame tells.
  if (!copy_ && source.packetsInFrameOrder()) return true;
  return start(source);
}

bool AviRangeWriter::start(const ClipDecoder& source) {
  started_ = true;
  const AVStream* in = source.formatContext()->streams[source.streamIndex()];
  const AVRational rate = frameRateOf(source);
  if (copy_) {
    if (avcodec_parameters_copy(stream_->codecpar, in->codecpar) < 0) {
      abort();
      return false;
    }
    // An AVI source's FourCC is right for the copy; others let the muxer choose.
    if (source.info().container != "avi") stream_->codecpar->codec_tag = 0;
  } else {
    const AVCodecContext* decoder = source.codecContext();
    const AVCodec* codec = avcodec_find_encoder(in->codecpar->codec_id);
    // The clip's own codec is tried first, then FFV1; the loop ends as soon as one encoder opens.
    for (int attempt = 0; attempt < 2 && !encoder_; ++attempt) {
      if (attempt == 1) codec = avcodec_find_encoder(AV_CODEC_ID_FFV1);  // lossless fallback
      if (!codec) continue;
      AVCodecContext* context = avcodec_alloc_context3(codec);
      if (!context) continue;
      context->width = source.info().width;
      context->height = source.info().height;
      context->time_base = av_inv_q(rate);
      context->framerate = rate;
      context->sample_aspect_ratio = decoder->sample_aspect_ratio;
      AVPixelFormat format = decoder->pix_fmt;
      // The decoder's pixel format is kept when the encoder lists it; otherwise the closest listed
      // format is picked.
      if (codec->pix_fmts) {
        bool supported = false;
        for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
          supported = supported || *f == format;
        if (!supported)
          format = avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, format, 0, nullptr);
      }
      context->pix_fmt = format;
      // The source bit rate is reused when known; otherwise a fixed quantizer of 2 is set through
      // the quality scale.
      if (in->codecpar->bit_rate > 0) {
        context->bit_rate = in->codecpar->bit_rate;
      } else {
        context->flags |= AV_CODEC_FLAG_QSCALE;
        context->global_quality = FF_QP2LAMBDA * 2;
      }
      if (output_->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        continue;
      }
      encoder_ = context;
    }
    if (!encoder_ || avcodec_parameters_from_context(stream_->codecpar, encoder_) < 0) {
      abort();
      return false;
    }
    // Encoded again with the clip's own codec: an AVI keeps its FourCC (XVID
    // stays XVID rather than the muxer's default for the codec).
    if (source.info().container == "avi" && encoder_->codec_id == in->codecpar->codec_id)
      stream_->codecpar->codec_tag = in->codecpar->codec_tag;
    // One conversion frame in the encoder's format and size is allocated here and reused by every
    // write.
    converted_ = av_frame_alloc();
    if (!converted_) {
      abort();
      return false;
    }
    converted_->format = encoder_->pix_fmt;
    converted_->width = encoder_->width;
    converted_->height = encoder_->height;
    if (av_frame_get_buffer(converted_, 0) < 0) {
      abort();
      return false;
    }
  }
  if (avformat_write_header(output_, nullptr) < 0) {
    abort();
    return false;
  }
  headerWritten_ = true;
  return true;
}

// EAGAIN and EOF both end the loop successfully. Each packet is moved from the encoder's time base
// to the stream's before it is written.
bool AviRangeWriter::drainEncoder(bool flush) {
  if (flush) avcodec_send_frame(encoder_, nullptr);
  for (;;) {
    int result = avcodec_receive_packet(encoder_, packet_);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) return false;
    av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    if (av_interleaved_write_frame(output_, packet_) < 0) return false;
  }
}

bool AviRangeWriter::write(const ClipDecoder& source) {
  if (!output_) return false;
  if (!started_) {
    // A range that starts on a key frame with its packet available is copied; for example, one
    // starting on a predicted frame is encoded instead.
    copy_ = source.currentIsKeyFrame() && source.packetOfCurrentFrame();
    if (!start(source)) return false;
  }
  if (copy_) {
    const AVPacket* original = source.packetOfCurrentFrame();
    if (!original) return false;
    if (av_packet_ref(packet_, original) < 0) return false;
    packet_->stream_index = stream_->index;
    // Timestamps restart at 0 and count frames written, so the output starts at time zero wherever
    // the range began in the clip.
    packet_->pts = packet_->dts = written_;
    packet_->duration = 1;
    packet_->pos = -1;
    av_packet_rescale_ts(packet_, av_inv_q(frameRateOf(source)), stream_->time_base);
    if (av_interleaved_write_frame(output_, packet_) < 0) return false;
    ++written_;
    return true;
  }
  const AVFrame* frame = source.frame();
  // Frames whose size differs from the encoder's are rejected, not scaled.
  if (!frame || frame->width != encoder_->width || frame->height != encoder_->height) return false;
  if (av_frame_make_writable(converted_) < 0) return false;
  // The cached context is reused while the source format and size stay the same.
  sws_ = sws_getCachedContext(
      sws_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), encoder_->width,
      encoder_->height, encoder_->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws_) return false;
  sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, converted_->data,
            converted_->linesize);
  converted_->pts = written_;
  if (avcodec_send_frame(encoder_, converted_) < 0 || !drainEncoder(false)) return false;
  ++written_;
  return true;
}

bool AviRangeWriter::finish() {
  if (!output_) return false;
  if (!started_) {  // no frame came
    abort();
    return false;
  }
  bool ok = true;
  // Only the encoding path holds frames in the encoder; a copied stream goes straight to the
  // trailer.
  if (encoder_) ok = drainEncoder(true);
  if (headerWritten_ && av_write_trailer(output_) < 0) ok = false;
  if (!ok) {
    abort();
    return false;
  }
  release();
  return true;
}

}  // namespace kv2
