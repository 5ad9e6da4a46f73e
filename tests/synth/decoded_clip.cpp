/*
 * Decodes a clip's best video stream with FFmpeg into 24-bit blue-green-red frames stored
 * bottom-up, derives grey frames from their green byte, and probes a stream's codec, FourCC and
 * per-packet key flags without decoding. decodeClipBgr opens the container, picks the stream,
 * opens its decoder, feeds it packets and drains frames through one lambda, then flushes the
 * decoder. The scaler is built lazily from the first decoded frame's pixel format. decodeClip runs
 * decodeClipBgr and keeps one byte per pixel. Both readers close everything they opened before
 * returning.
 */
#include "tests/synth/decoded_clip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace kv2::test {

bool decodeClipBgr(const std::string& path, int& width, int& height,
                   std::vector<std::vector<uint8_t>>& frames) {
  // Cleared first, so a clip that cannot be opened yields false with no frames.
  frames.clear();
  AVFormatContext* fc = nullptr;
  if (avformat_open_input(&fc, path.c_str(), nullptr, nullptr) < 0) return false;
  bool ok = false;
  AVCodecContext* cc = nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  SwsContext* sws = nullptr;
  int stream = -1;
  if (avformat_find_stream_info(fc, nullptr) >= 0)
    stream = av_find_best_stream(fc, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream >= 0) {
    const AVCodec* codec = avcodec_find_decoder(fc->streams[stream]->codecpar->codec_id);
    cc = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (cc && avcodec_parameters_to_context(cc, fc->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(cc, codec, nullptr) >= 0) {
      // Only set once the decoder opens; on earlier failure the caller's values are left as they
      // were.
      width = cc->width;
      height = cc->height;
      auto take = [&]() {
        while (avcodec_receive_frame(cc, frame) >= 0) {
          // Later frames reuse this context.
          if (!sws)
            sws = sws_getContext(width, height, static_cast<AVPixelFormat>(frame->format), width,
                                 height, AV_PIX_FMT_BGR24, SWS_POINT | SWS_BITEXACT, nullptr,
                                 nullptr, nullptr);
          std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3);
          // Bottom-up: the picture's top row goes to the last buffer row.
          uint8_t* dst[1] = {bgr.data() + static_cast<size_t>(height - 1) * width * 3};
          // With width 640 and height 480, dst starts 479 × 1920 bytes in, and each next source
          // row is written 1920 bytes earlier.
          int dstStride[1] = {-width * 3};
          sws_scale(sws, frame->data, frame->linesize, 0, height, dst, dstStride);
          frames.push_back(std::move(bgr));
        }
      };
      while (av_read_frame(fc, packet) >= 0) {
        // Packets of other streams, and packets the decoder refuses, are dropped without decoding.
        if (packet->stream_index == stream && avcodec_send_packet(cc, packet) >= 0) take();
        av_packet_unref(packet);
      }
      // A null packet puts the decoder into draining, so take() collects frames it still holds
      // back.
      avcodec_send_packet(cc, nullptr);
      take();
      // Success does not need any frames: an open decoder with no packets gives true and an empty
      // list.
      ok = true;
    }
  }
  if (sws) sws_freeContext(sws);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&cc);
  avformat_close_input(&fc);
  return ok;
}

bool decodeClip(const std::string& path, DecodedClip& out) {
  std::vector<std::vector<uint8_t>> bgr;
  if (!decodeClipBgr(path, out.width, out.height, bgr)) return false;
  out.frames.clear();
  for (const auto& f : bgr) {
    std::vector<uint8_t> grey(static_cast<size_t>(out.width) * out.height);
    // Byte 3i+1 is the green of pixel i, e.g. pixel 2 reads byte 7; rows stay bottom-up.
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = f[3 * i + 1];
    out.frames.push_back(std::move(grey));
  }
  return true;
}

bool probeClipStream(const std::string& path, std::string& codec, std::vector<bool>& keyFrames,
                     std::string* fourcc) {
  keyFrames.clear();
  AVFormatContext* fc = nullptr;
  if (avformat_open_input(&fc, path.c_str(), nullptr, nullptr) < 0) return false;
  int stream = -1;
  if (avformat_find_stream_info(fc, nullptr) >= 0)
    stream = av_find_best_stream(fc, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream >= 0) {
    codec = avcodec_get_name(fc->streams[stream]->codecpar->codec_id);
    if (fourcc) {
      const uint32_t tag = fc->streams[stream]->codecpar->codec_tag;
      fourcc->clear();
      // The lowest byte of the tag becomes the first character.
      for (int i = 0; i < 4; ++i) fourcc->push_back(static_cast<char>((tag >> (8 * i)) & 0xff));
    }
    AVPacket* packet = av_packet_alloc();
    while (packet && av_read_frame(fc, packet) >= 0) {
      // One entry per non-empty packet of the stream, in read order.
      if (packet->stream_index == stream && packet->size > 0)
        keyFrames.push_back((packet->flags & AV_PKT_FLAG_KEY) != 0);
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
  }
  avformat_close_input(&fc);
  // True whenever a video stream was found, however many packets were read.
  return stream >= 0;
}

}  // namespace kv2::test
