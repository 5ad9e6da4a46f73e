/*
 * Opens a clip's video stream through libavformat and libavcodec, builds an index with one entry
 * per packet (byte position, decode time stamp, key flag), and serves frames by number. open()
 * fills ClipInfo and the index, taking the AVI index when it reaches the end of the file and
 * reading the whole file otherwise. It then derives the lookup maps and the intraOnly_ and
 * inOrder_ flags, and rewinds with restartFromBeginning(). seekFrame() either keeps decoding
 * forward or calls restartAt() on the last key frame at or before the target, then loops
 * decodeNext(), which feeds packets and numbers each frame that comes out. copyBgrBottomUp() and
 * copyI420() read frame_, which the next decode overwrites.
 */
#include "video/clip_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "core/storage/frame_image.h"

namespace kv2 {

namespace {
// Packets of an intra-only stream kept until their frame comes out of the
// decoder (frame threads delay frames by a few packets).
constexpr size_t kMaxSentPackets = 64;

// A zero tag gives empty text, so a stream without a FourCC reports nothing. Otherwise
// av_fourcc_make_string writes the tag into a buffer of the library's maximum size.
std::string fourCcText(uint32_t tag) {
  if (tag == 0) return {};
  char text[AV_FOURCC_MAX_STRING_SIZE] = {};
  av_fourcc_make_string(text, tag);
  return text;
}
}  // namespace

// The static lambda runs once per process, so only the first decoder constructed sets the log
// level. frame_ and packet_ live as long as the object and are reused across open() calls; close()
// only unreferences them.
ClipDecoder::ClipDecoder() {
  // FFmpeg's own chatter on stderr helps nobody using the program.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_ERROR);
    return true;
  }();
  (void)quiet;
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
}

// close() releases the stream state first, then the reusable frame and packet that it leaves
// allocated.
ClipDecoder::~ClipDecoder() {
  close();
  av_frame_free(&frame_);
  av_packet_free(&packet_);
}

// Returns the object to its constructed state, so open() can be called again. The free functions
// used here leave a null pointer alone, so close() may run any number of times. info_ is reset
// here too, which is why open() writes the refused size back after calling close().
void ClipDecoder::close() {
  for (auto& sent : sentPackets_) av_packet_free(&sent.second);
  sentPackets_.clear();
  av_packet_free(&currentPacket_);
  if (packet_) av_packet_unref(packet_);
  if (frame_) av_frame_unref(frame_);
  avcodec_free_context(&codec_);
  avformat_close_input(&format_);
  sws_freeContext(sws_);
  sws_ = nullptr;
  streamIndex_ = -1;
  info_ = ClipInfo{};
  index_.clear();
  ordinalByDts_.clear();
  ordinalByPos_.clear();
  pendingValid_ = false;
  flushSent_ = false;
  nextPacketOrdinal_ = nextOutput_ = 0;
  current_ = -1;
}

// Opens path_ (again) and probes its stream information. When a stream is already chosen, every
// other stream is set to AVDISCARD_ALL so av_read_frame skips it. This matters on a reopen,
// because the new context starts with the default discard settings. Fails if the chosen index no
// longer exists in the file.
bool ClipDecoder::openFormat() {
  avformat_close_input(&format_);
  if (avformat_open_input(&format_, path_.c_str(), nullptr, nullptr) < 0) return false;
  if (avformat_find_stream_info(format_, nullptr) < 0) {
    avformat_close_input(&format_);
    return false;
  }
  if (streamIndex_ >= 0) {
    if (streamIndex_ >= static_cast<int>(format_->nb_streams)) return false;
    for (unsigned i = 0; i < format_->nb_streams; ++i)
      if (static_cast<int>(i) != streamIndex_) format_->streams[i]->discard = AVDISCARD_ALL;
  }
  return true;
}

ClipDecoder::OpenResult ClipDecoder::open(const std::string& path) {
  close();
  path_ = path;
  if (!openFormat()) return OpenResult::CannotOpen;
  const AVCodec* decoder = nullptr;
  int stream = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  // av_find_best_stream returns AVERROR_DECODER_NOT_FOUND when a video stream exists but no
  // decoder is available for it. That case is told apart from a file with no video stream at all.
  if (stream == AVERROR_STREAM_NOT_FOUND || stream < 0) {
    const bool noDecoder = stream == AVERROR_DECODER_NOT_FOUND;
    close();
    return noDecoder ? OpenResult::NoDecoder : OpenResult::NoVideoStream;
  }
  streamIndex_ = stream;
  AVStream* st = format_->streams[stream];
  for (unsigned i = 0; i < format_->nb_streams; ++i)
    if (static_cast<int>(i) != stream) format_->streams[i]->discard = AVDISCARD_ALL;

  // Refuse a frame size nothing downstream takes before a decoder allocates
  // a frame of it.
  if (st->codecpar->width > kMaxFrameWidth || st->codecpar->height > kMaxFrameHeight) {
    // The size is copied out before close() resets info_, then written back, so info() reports the
    // refused size.
    const int width = st->codecpar->width, height = st->codecpar->height;
    close();
    info_.width = width;
    info_.height = height;
    return OpenResult::FrameTooLarge;
  }
  codec_ = avcodec_alloc_context3(decoder);
  if (!codec_ || avcodec_parameters_to_context(codec_, st->codecpar) < 0) {
    close();
    return OpenResult::NoDecoder;
  }
  codec_->thread_count = 0;  // as many as the machine has
  if (avcodec_open2(codec_, decoder, nullptr) < 0) {
    close();
    return OpenResult::NoDecoder;
  }
  // A stream whose parameters give no positive size is refused as well. The converters compare
  // each frame against this size.
  if (st->codecpar->width <= 0 || st->codecpar->height <= 0) {
    close();
    return OpenResult::NoDecoder;
  }

  info_.container = format_->iformat->name ? format_->iformat->name : "";
  info_.containerLongName = format_->iformat->long_name ? format_->iformat->long_name : "";
  info_.codec = decoder->name;
  info_.codecTag = fourCcText(st->codecpar->codec_tag);
  const char* pixelFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(st->codecpar->format));
  info_.pixelFormat = pixelFormat ? pixelFormat : "";
  info_.width = st->codecpar->width;
  info_.height = st->codecpar->height;
  // Coded order aside, what counts is the field shown first: TB is coded
  // top first but shows the bottom field first.
  switch (st->codecpar->field_order) {
    case AV_FIELD_TT:
    case AV_FIELD_BT:
      info_.fieldOrder = FieldOrder::TopFirst;
      break;
    case AV_FIELD_BB:
    case AV_FIELD_TB:
      info_.fieldOrder = FieldOrder::BottomFirst;
      break;
    // AV_FIELD_PROGRESSIVE and AV_FIELD_UNKNOWN both end up here.
    default:
      info_.fieldOrder = FieldOrder::Progressive;
      break;
  }
  // avg_frame_rate is preferred; r_frame_rate is used when it is unset or not positive. The frame
  // time is in 100-ns units. For example, 25/1 gives llround(1e7 * 1 / 25) = 400000, and
  // 30000/1001 gives 333667.
  AVRational rate = st->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = st->r_frame_rate;
  if (rate.num > 0 && rate.den > 0)
    info_.avgTimePerFrame = std::llround(1e7 * rate.den / static_cast<double>(rate.num));

  // The AVI index lists every frame with its key flag; other containers are
  // read through once.
  if (info_.container == "avi" && avformat_index_get_entries_count(st) > 0) {
    buildIndexFromContainer();
    // A capture cut off before it wrote its index leaves the demuxer only
    // the frames it met while probing: read such a file through instead.
    if (!index_.empty() && !indexReachesTheEnd()) {
      index_.clear();
      // The seek inside indexReachesTheEnd moved the read position, so the container is reopened
      // and scanIndex reads it from the start.
      if (!openFormat()) {
        close();
        return OpenResult::CannotOpen;
      }
    }
  }
  // scanIndex leaves the demuxer at end of file; restartFromBeginning below either seeks back or
  // reopens the file before any decoding.
  if (index_.empty()) scanIndex();
  // The stream as it is now: reading an index-less file through opened the
  // container again.
  const AVRational timeBase = format_->streams[streamIndex_]->time_base;
  frameTimeFromIndexSteps(timeBase.num, timeBase.den);
  // intraOnly_ starts true only for a non-empty index and stays true only while every entry is a
  // key.
  intraOnly_ = !index_.empty();
  for (size_t i = 0; i < index_.size(); ++i) {
    intraOnly_ = intraOnly_ && index_[i].key;
    if (index_[i].dts != AV_NOPTS_VALUE) ordinalByDts_.emplace(index_[i].dts, i);
    if (index_[i].pos >= 0) ordinalByPos_.emplace(index_[i].pos, i);
  }
  // Frames come out in packet order when every frame is a key, or when neither the stream nor the
  // decoder reports a reordering delay. Only then does decodeNext keep packets to pair with their
  // frames.
  inOrder_ = intraOnly_ ||
             (!index_.empty() && format_->streams[streamIndex_]->codecpar->video_delay == 0 &&
              codec_->has_b_frames == 0);
  // A key that two packets share cannot identify a packet.
  if (ordinalByDts_.size() != index_.size()) ordinalByDts_.clear();
  if (ordinalByPos_.size() != index_.size()) ordinalByPos_.clear();
  // The frame count is the number of index entries, that is, the non-empty packets of the stream.
  info_.frameCount = static_cast<int64_t>(index_.size());
  // Leaves frame 0's packet pending (or the file reopened at its start), ready for seekFrame.
  if (!restartFromBeginning()) {
    close();
    return OpenResult::CannotOpen;
  }
  return OpenResult::Opened;
}

// Copies the demuxer's index for the chosen stream, skipping entries of size 0 just as scanIndex
// skips empty packets. The entry's timestamp is stored as its dts.
void ClipDecoder::buildIndexFromContainer() {
  AVStream* st = format_->streams[streamIndex_];
  const int count = avformat_index_get_entries_count(st);
  index_.reserve(count);
  for (int i = 0; i < count; ++i) {
    const AVIndexEntry* entry = avformat_index_get_entry(st, i);
    if (!entry || entry->size == 0) continue;
    index_.push_back({entry->pos, entry->timestamp, (entry->flags & AVINDEX_KEYFRAME) != 0});
  }
}

// Requires a non-empty index_. Seeks to the last indexed entry and reads on to end of file. Any
// packet found past that entry means the file holds frames the index lacks. Packets are compared
// by byte position when both sides have one and by time stamp otherwise. Example: last.pos = 5000
// and a packet read at pos 5200 gives false. A failed seek also gives false. The read position is
// left wherever the loop stopped.
bool ClipDecoder::indexReachesTheEnd() {
  const IndexEntry last = index_.back();
  if (av_seek_frame(format_, streamIndex_, last.dts, AVSEEK_FLAG_BACKWARD) < 0) return false;
  bool whole = true;
  while (whole && readVideoPacket(packet_)) {
    const int64_t dts = packet_->dts != AV_NOPTS_VALUE ? packet_->dts : packet_->pts;
    whole = packet_->pos >= 0 && last.pos >= 0 ? packet_->pos <= last.pos : dts <= last.dts;
    av_packet_unref(packet_);
  }
  return whole;
}

// Needs a known frame time, a valid time base, at least 3 entries and at least 2 positive dts
// steps between neighbouring entries.
void ClipDecoder::frameTimeFromIndexSteps(int timeBaseNum, int timeBaseDen) {
  if (info_.avgTimePerFrame <= 0 || timeBaseNum <= 0 || timeBaseDen <= 0 || index_.size() < 3)
    return;
  std::vector<int64_t> steps;
  steps.reserve(index_.size());
  for (size_t i = 1; i < index_.size(); ++i) {
    if (index_[i].dts == AV_NOPTS_VALUE || index_[i - 1].dts == AV_NOPTS_VALUE) continue;
    if (index_[i].dts > index_[i - 1].dts) steps.push_back(index_[i].dts - index_[i - 1].dts);
  }
  if (steps.size() < 2) return;
  // nth_element places only the median position without sorting the rest. For an even count it
  // takes the upper of the two middle steps.
  std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
  const double step100ns = 1e7 * static_cast<double>(steps[steps.size() / 2]) * timeBaseNum /
                           static_cast<double>(timeBaseDen);
  // Only a whole multiple of the container's frame time counts: the ticks of
  // a millisecond time base (flv, mkv) vary by one and mean nothing.
  const double ratio = step100ns / static_cast<double>(info_.avgTimePerFrame);
  const double multiple = std::round(ratio);
  if (multiple >= 2 && std::fabs(ratio - multiple) < 0.02)
    info_.avgTimePerFrame = std::llround(static_cast<double>(info_.avgTimePerFrame) * multiple);
}

// Reads the whole file once and records every non-empty packet of the stream in read order. dts
// falls back to pts when it is absent. The demuxer ends at end of file.
void ClipDecoder::scanIndex() {
  index_.clear();
  while (av_read_frame(format_, packet_) >= 0) {
    if (packet_->stream_index == streamIndex_ && packet_->size > 0) {
      int64_t dts = packet_->dts != AV_NOPTS_VALUE ? packet_->dts : packet_->pts;
      index_.push_back({packet_->pos, dts, (packet_->flags & AV_PKT_FLAG_KEY) != 0});
    }
    av_packet_unref(packet_);
  }
}

// Uses the dts map when it survived the uniqueness check and falls back to byte position
// otherwise. Once the dts map is in use, a miss there returns -1 without trying the position map.
// Returns -1 when nothing identifies the packet.
int64_t ClipDecoder::ordinalOf(const AVPacket* packet) const {
  if (!ordinalByDts_.empty() && packet->dts != AV_NOPTS_VALUE) {
    auto it = ordinalByDts_.find(packet->dts);
    return it == ordinalByDts_.end() ? -1 : it->second;
  }
  if (!ordinalByPos_.empty() && packet->pos >= 0) {
    auto it = ordinalByPos_.find(packet->pos);
    return it == ordinalByPos_.end() ? -1 : it->second;
  }
  return -1;
}

// On true the caller holds a reference in packet and must unref it; on false, end of file or a
// read error was reached.
bool ClipDecoder::readVideoPacket(AVPacket* packet) {
  while (av_read_frame(format_, packet) >= 0) {
    if (packet->stream_index == streamIndex_ && packet->size > 0) return true;
    av_packet_unref(packet);
  }
  return false;
}

// Clears the decoder and the queued packets, then seeks to the first entry and checks that the
// packet read is ordinal 0, keeping it pending for decodeNext. If the seek or the read fails, or
// the packet is a different one, the file is reopened at its start. The counters are already zero,
// so the first packet read there gets ordinal 0.
bool ClipDecoder::restartFromBeginning() {
  avcodec_flush_buffers(codec_);
  for (auto& sent : sentPackets_) av_packet_free(&sent.second);
  sentPackets_.clear();
  av_packet_unref(packet_);
  pendingValid_ = flushSent_ = false;
  nextPacketOrdinal_ = nextOutput_ = 0;
  current_ = -1;
  if (!index_.empty() &&
      av_seek_frame(format_, streamIndex_, index_[0].dts, AVSEEK_FLAG_BACKWARD) >= 0 &&
      readVideoPacket(packet_)) {
    if (ordinalOf(packet_) == 0) {
      pendingValid_ = true;
      return true;
    }
    av_packet_unref(packet_);
  }
  // The demuxer could not go back: open the file again.
  return openFormat();
}

// AVSEEK_FLAG_BACKWARD may land earlier than asked, so the ordinal counters resume from the packet
// actually read. Any failure, an unknown packet, a landing past the asked key or a non-key falls
// back to restartFromBeginning, and seekFrame then decodes forward from frame 0.
bool ClipDecoder::restartAt(int64_t keyOrdinal) {
  if (keyOrdinal <= 0) return restartFromBeginning();
  avcodec_flush_buffers(codec_);
  for (auto& sent : sentPackets_) av_packet_free(&sent.second);
  sentPackets_.clear();
  av_packet_unref(packet_);
  pendingValid_ = flushSent_ = false;
  if (av_seek_frame(format_, streamIndex_, index_[keyOrdinal].dts, AVSEEK_FLAG_BACKWARD) < 0 ||
      !readVideoPacket(packet_))
    return restartFromBeginning();
  // Only a key frame at or before the one asked for is a safe place to start.
  const int64_t ordinal = ordinalOf(packet_);
  if (ordinal < 0 || ordinal > keyOrdinal || !index_[ordinal].key) return restartFromBeginning();
  pendingValid_ = true;
  // Example: asked for key 120, the demuxer lands on key 100; ordinals continue from 100, and
  // seekFrame decodes 100 to 119 before it reaches 120.
  nextPacketOrdinal_ = nextOutput_ = ordinal;
  current_ = -1;
  return true;
}

// Pulls one frame. On EAGAIN it sends the pending or next packet and tries again; at end of file
// it sends a null packet to drain the decoder. Frames are numbered by counting outputs from
// nextOutput_, corrected by time stamp for intra-only streams. Returns false once draining is
// finished or on any other decoder error.
bool ClipDecoder::decodeNext() {
  for (;;) {
    int result = avcodec_receive_frame(codec_, frame_);
    if (result == 0) {
      int64_t number = nextOutput_;
      // Frames of an intra-only stream carry their packet's time stamp, which
      // names their frame even when a damaged packet gave no frame.
      if (intraOnly_ && frame_->pkt_dts != AV_NOPTS_VALUE && !ordinalByDts_.empty()) {
        auto it = ordinalByDts_.find(frame_->pkt_dts);
        if (it != ordinalByDts_.end()) number = it->second;
      }
      current_ = number;
      nextOutput_ = number + 1;
      av_packet_free(&currentPacket_);
      // Queued packets with ordinals up to this frame are finished. The matching packet moves into
      // currentPacket_, and earlier ones whose frames never came out are freed. Example: the queue
      // holds 7, 8 and 9, and frame 8 comes out: 7 is freed, 8 is kept, and 9 stays queued.
      while (!sentPackets_.empty() && sentPackets_.front().first <= number) {
        if (sentPackets_.front().first == number) {
          currentPacket_ = sentPackets_.front().second;
        } else {
          av_packet_free(&sentPackets_.front().second);
        }
        sentPackets_.pop_front();
      }
      return true;
    }
    // After the null packet, any code other than a frame ends decoding, including AVERROR_EOF once
    // the decoder is drained.
    if (result != AVERROR(EAGAIN) || flushSent_) return false;
    if (!pendingValid_) {
      if (!readVideoPacket(packet_)) {
        avcodec_send_packet(codec_, nullptr);
        flushSent_ = true;
        continue;
      }
    }
    pendingValid_ = false;
    // Ordinals are assigned in send order, starting from wherever restartAt or
    // restartFromBeginning set nextPacketOrdinal_.
    const int64_t ordinal = nextPacketOrdinal_++;
    if (inOrder_) {
      // The queue is capped at kMaxSentPackets; the oldest packet is dropped, so its frame gets no
      // currentPacket_.
      if (sentPackets_.size() >= kMaxSentPackets) {
        av_packet_free(&sentPackets_.front().second);
        sentPackets_.pop_front();
      }
      sentPackets_.emplace_back(ordinal, av_packet_clone(packet_));
    }
    avcodec_send_packet(codec_, packet_);  // a damaged packet gives no frame
    av_packet_unref(packet_);
  }
}

bool ClipDecoder::seekFrame(int64_t n) {
  if (!codec_ || n < 0) return false;
  // Asking for the current frame again does no decoding.
  if (n == current_) return true;
  if (!index_.empty() && n >= static_cast<int64_t>(index_.size())) return false;
  // The last key frame at or before n.
  int64_t key = 0;
  if (!index_.empty()) {
    key = n;
    while (key > 0 && !index_[key].key) --key;
  }
  // Decode forward when the frames up to n follow what was read already;
  // go back (or skip ahead) to the key frame otherwise.
  const bool forward = current_ >= 0 && n > current_ && key <= nextPacketOrdinal_;
  if (!forward && !restartAt(key)) return false;
  // For an intra-only stream, decodeNext can set current_ past n when a frame's dts names a later
  // frame; the final check then reports failure.
  while (current_ < n) {
    if (!decodeNext()) return false;
  }
  return current_ == n;
}

const AVPacket* ClipDecoder::packetOfCurrentFrame() const { return currentPacket_; }

// Reads the key flag from the index, not from the decoded frame.
bool ClipDecoder::currentIsKeyFrame() const {
  return current_ >= 0 && current_ < static_cast<int64_t>(index_.size()) && index_[current_].key;
}

// Refuses a frame whose size differs from the one open() recorded, so the output is never
// rescaled. sws_getCachedContext reuses sws_ as long as the formats and sizes stay the same.
bool ClipDecoder::convert(int dstFormat, uint8_t* const dst[4], const int dstStride[4]) {
  if (current_ < 0 || frame_->width != info_.width || frame_->height != info_.height) return false;
  sws_ = sws_getCachedContext(
      sws_, frame_->width, frame_->height, static_cast<AVPixelFormat>(frame_->format), info_.width,
      info_.height, static_cast<AVPixelFormat>(dstFormat), SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws_) return false;
  // sws_scale returns the number of output rows written, so 0 means nothing was produced.
  return sws_scale(sws_, frame_->data, frame_->linesize, 0, frame_->height, dst, dstStride) > 0;
}

// out must hold width * 3 * height bytes.
bool ClipDecoder::copyBgrBottomUp(uint8_t* out) {
  const int rowBytes = info_.width * 3;
  if (current_ < 0 || frame_->width != info_.width || frame_->height != info_.height) return false;
  // The layouts lossless capture codecs decode to are rearranged here
  // directly: the general converter takes several times as long for them.
  const int w = info_.width;
  const int h = info_.height;
  switch (frame_->format) {
    // Source row y goes to output row h - 1 - y, which stores the image bottom-up.
    case AV_PIX_FMT_BGR24:
      for (int y = 0; y < h; ++y)
        std::memcpy(out + static_cast<size_t>(h - 1 - y) * rowBytes,
                    frame_->data[0] + static_cast<ptrdiff_t>(y) * frame_->linesize[0], rowBytes);
      return true;
    // The fourth byte of each source pixel is dropped.
    case AV_PIX_FMT_BGR0:
    case AV_PIX_FMT_BGRA:
      for (int y = 0; y < h; ++y) {
        const uint8_t* in = frame_->data[0] + static_cast<ptrdiff_t>(y) * frame_->linesize[0];
        uint8_t* row = out + static_cast<size_t>(h - 1 - y) * rowBytes;
        for (int x = 0; x < w; ++x) {
          row[3 * x] = in[4 * x];
          row[3 * x + 1] = in[4 * x + 1];
          row[3 * x + 2] = in[4 * x + 2];
        }
      }
      return true;
    // GBRP keeps its green, blue and red planes in data[0], data[1] and data[2]; they are
    // interleaved back into blue, green, red order.
    case AV_PIX_FMT_GBRP:
      for (int y = 0; y < h; ++y) {
        const uint8_t* g = frame_->data[0] + static_cast<ptrdiff_t>(y) * frame_->linesize[0];
        const uint8_t* b = frame_->data[1] + static_cast<ptrdiff_t>(y) * frame_->linesize[1];
        const uint8_t* r = frame_->data[2] + static_cast<ptrdiff_t>(y) * frame_->linesize[2];
        uint8_t* row = out + static_cast<size_t>(h - 1 - y) * rowBytes;
        for (int x = 0; x < w; ++x) {
          row[3 * x] = b[x];
          row[3 * x + 1] = g[x];
          row[3 * x + 2] = r[x];
        }
      }
      return true;
    case AV_PIX_FMT_GRAY8:
      for (int y = 0; y < h; ++y) {
        const uint8_t* in = frame_->data[0] + static_cast<ptrdiff_t>(y) * frame_->linesize[0];
        uint8_t* row = out + static_cast<size_t>(h - 1 - y) * rowBytes;
        for (int x = 0; x < w; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = in[x];
      }
      return true;
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P: {
      // BT.601 in 16-bit fixed point, as the general converter computes it;
      // it has no fast path for unsubsampled chroma.
      const bool full =
          frame_->format == AV_PIX_FMT_YUVJ444P || frame_->color_range == AVCOL_RANGE_JPEG;
      const int yScale = full ? 65536 : 76309;  // 1.0 or 255 / 219
      const int yOffset = full ? 0 : 16;
      const int vr = full ? 91881 : 104597;   // 1.402 or 1.596
      const int ug = full ? 22554 : 25675;    // 0.344 or 0.392
      const int vg = full ? 46802 : 53279;    // 0.714 or 0.813
      const int ub = full ? 116130 : 132201;  // 1.772 or 2.017
      auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      for (int y = 0; y < h; ++y) {
        const uint8_t* py = frame_->data[0] + static_cast<ptrdiff_t>(y) * frame_->linesize[0];
        const uint8_t* pu = frame_->data[1] + static_cast<ptrdiff_t>(y) * frame_->linesize[1];
        const uint8_t* pv = frame_->data[2] + static_cast<ptrdiff_t>(y) * frame_->linesize[2];
        uint8_t* row = out + static_cast<size_t>(h - 1 - y) * rowBytes;
        for (int x = 0; x < w; ++x) {
          // Adding 32768 rounds the final >> 16. Example, limited range with Y = 235 and U = V =
          // 128: (219 * 76309 + 32768) >> 16 = 255, so the pixel is white.
          const int luma = (py[x] - yOffset) * yScale + 32768;
          const int u = pu[x] - 128;
          const int v = pv[x] - 128;
          row[3 * x] = clamp((luma + ub * u) >> 16);
          row[3 * x + 1] = clamp((luma - ug * u - vg * v) >> 16);
          row[3 * x + 2] = clamp((luma + vr * v) >> 16);
        }
      }
      return true;
    }
    default:
      break;
  }
  // Any other layout goes through the general converter. The first row pointer is the last output
  // row and the stride is negative, so the top source row ends up last in memory.
  uint8_t* dst[4] = {out + static_cast<size_t>(info_.height - 1) * rowBytes, nullptr, nullptr,
                     nullptr};
  const int stride[4] = {-rowBytes, 0, 0, 0};
  return convert(AV_PIX_FMT_BGR24, dst, stride);
}

int64_t ClipDecoder::i420Bytes() const {
  // Each chroma plane is half the width and half the height, rounded up. Example: 5x3 gives 15 + 2
  // * (3 * 2) = 27 bytes.
  const int64_t chroma = static_cast<int64_t>((info_.width + 1) / 2) * ((info_.height + 1) / 2);
  return static_cast<int64_t>(info_.width) * info_.height + 2 * chroma;
}

bool ClipDecoder::copyI420(uint8_t* out) {
  const size_t luma = static_cast<size_t>(info_.width) * info_.height;
  const size_t chroma = static_cast<size_t>((info_.width + 1) / 2) * ((info_.height + 1) / 2);
  // The planes are packed back to back, with strides equal to their widths, which matches
  // i420Bytes().
  uint8_t* dst[4] = {out, out + luma, out + luma + chroma, nullptr};
  const int stride[4] = {info_.width, (info_.width + 1) / 2, (info_.width + 1) / 2, 0};
  return convert(AV_PIX_FMT_YUV420P, dst, stride);
}

}  // namespace kv2
