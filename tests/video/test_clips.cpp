/*
 * Builds synthetic test clips and checks decoded frames against the pattern they were made from.
 * patternFrame paints one top-down blue-green-red frame whose middle band encodes the frame number
 * in eight bars. makeClip writes a clip's frames to a raw file and has the ffmpeg command encode
 * them with a ClipSpec's output options. frameNumberOf and coloursRight read a decoded bottom-up
 * frame back. captureCodecs is the fixed table that findCodec searches by name.
 */
#include "tests/video/test_clips.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace kv2::test {

namespace {
constexpr uint8_t kBright = 220;
constexpr uint8_t kDark = 30;
// Byte order matches the bgr24 layout that ffmpeg is told to read, so each value lands in the
// channel named by the constant.
const uint8_t kRed[3] = {40, 40, 200};  // blue, green, red
const uint8_t kGreen[3] = {40, 200, 40};
const uint8_t kBlue[3] = {200, 40, 40};

// Wraps a path in single quotes so that a path with spaces reaches ffmpeg as one argument through
// the shell that std::system runs.
std::string quoted(const std::string& text) { return "'" + text + "'"; }
}  // namespace

const std::vector<ClipSpec>& captureCodecs() {
  // A function-local static is built once on first call, so the references findCodec hands out
  // stay valid for the rest of the program.
  static const std::vector<ClipSpec> codecs = {
      {"raw_bgr24", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, "avi", true, true},
      {"raw_uyvy", {"-c:v", "rawvideo", "-pix_fmt", "uyvy422"}, "avi", true, false},
      {"raw_grey", {"-c:v", "rawvideo", "-pix_fmt", "gray"}, "avi", false, false},
      {"huffyuv", {"-c:v", "huffyuv", "-pix_fmt", "yuv422p"}, "avi", true, false},
      {"ffvhuff", {"-c:v", "ffvhuff"}, "avi", true, true},
      {"mjpeg", {"-c:v", "mjpeg", "-q:v", "2"}, "avi", true, false},
      {"ffv1", {"-c:v", "ffv1"}, "avi", true, true},
      {"utvideo", {"-c:v", "utvideo"}, "avi", true, true},
      {"mpeg4_xvid",
       {"-c:v", "mpeg4", "-vtag", "XVID", "-q:v", "2", "-g", "5"},
       "avi",
       true,
       false},
      {"msmpeg4v3", {"-c:v", "msmpeg4", "-q:v", "2", "-g", "5"}, "avi", true, false},
      {"h264",
       {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "16", "-g", "5"},
       "avi",
       true,
       false},
      {"wmv1", {"-c:v", "wmv1", "-q:v", "2", "-g", "5"}, "wmv", true, false},
      {"wmv2", {"-c:v", "wmv2", "-q:v", "2", "-g", "5"}, "wmv", true, false},
  };
  return codecs;
}

const ClipSpec& findCodec(const std::string& name) {
  for (const auto& spec : captureCodecs())
    if (spec.name == name) return spec;
  // An unknown name records a non-fatal test failure but still returns the first entry, so the
  // caller gets a usable reference and the test goes on.
  ADD_FAILURE() << "no codec " << name;
  return captureCodecs().front();
}

std::vector<uint8_t> patternFrame(const ClipFrames& frames, int number) {
  const int w = frames.width;
  const int h = frames.height;
  std::vector<uint8_t> picture(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &picture[(static_cast<size_t>(y) * w + x) * 3];
      const uint8_t* colour = nullptr;
      uint8_t grey = 0;
      // Rows are top-down here: with h = 480, rows 0 to 119 are the red or comb band, rows 360 to
      // 479 are blue, and the 240 rows between hold the bars.
      if (y < h / 4) {
        // With comb set, odd rows are green, so the two fields of an interlaced picture differ in
        // colour.
        colour = frames.comb && (y % 2) ? kGreen : kRed;
      } else if (y >= h - h / 4) {
        colour = kBlue;
      } else {
        // Maps the column to bars 0 to 7; with w = 640 each bar is 80 columns wide.
        const int bar = x * 8 / w;
        // Bar 0 takes bit 7, so frame 5 (binary 00000101) lights bars 5 and 7. Only the low eight
        // bits show, so frame numbers repeat after 255.
        grey = ((number >> (7 - bar)) & 1) ? kBright : kDark;
      }
      for (int c = 0; c < 3; ++c) p[c] = colour ? colour[c] : grey;
    }
  }
  return picture;
}

std::string makeClip(const std::string& dir, const ClipSpec& spec, const ClipFrames& frames) {
  const std::string raw = dir + "/" + spec.name + ".raw";
  {
    std::ofstream out(raw, std::ios::binary);
    for (int n = 0; n < frames.count; ++n) {
      auto frame = patternFrame(frames, n);
      out.write(reinterpret_cast<const char*>(frame.data()), frame.size());
    }
  }
  const std::string path = dir + "/" + spec.name + "_" + std::to_string(frames.width) + "x" +
                           std::to_string(frames.height) + "." + spec.extension;
  // ffmpeg reads the raw file as bgr24 at the clip's size and rate. -y overwrites an earlier
  // output, and -nostdin keeps it from waiting on standard input.
  std::string command = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgr24 -s " +
                        std::to_string(frames.width) + "x" + std::to_string(frames.height) +
                        " -r " + frames.rate + " -i " + quoted(raw);
  for (const auto& arg : spec.codecArgs) command += " " + arg;
  command += " " + quoted(path);
  const int status = std::system(command.c_str());
  // The raw frames are removed whether or not encoding succeeded.
  std::remove(raw.c_str());
  if (status != 0) {
    ADD_FAILURE() << "ffmpeg failed: " << command;
    return {};
  }
  return path;
}

namespace {
const uint8_t* pixelAt(const uint8_t* bottomUp, int width, int height, int x, int y) {
  // Buffer row 0 is the bottom of the picture, so picture row y is buffer row height - 1 - y.
  return bottomUp + (static_cast<size_t>(height - 1 - y) * width + x) * 3;
}
bool near(const uint8_t* pixel, const uint8_t* colour) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(pixel[c] - colour[c]) > 40) return false;
  return true;
}
}  // namespace

int frameNumberOf(const uint8_t* bottomUp, int width, int height) {
  int number = 0;
  for (int bar = 0; bar < 8; ++bar) {
    // Samples each bar at its centre on the middle row: with width 160, bar 2 is read at x = 40 +
    // 10 = 50.
    const int x = bar * width / 8 + width / 16;
    const uint8_t* p = pixelAt(bottomUp, width, height, x, height / 2);
    const int g = p[1];
    // Green above 170 reads as a 1 and up to 80 as a 0. A value in between is neither, so the
    // frame is reported unreadable instead of guessed.
    if (g > 170) {
      number |= 1 << (7 - bar);
    } else if (g > 80) {
      return -1;
    }
  }
  return number;
}

bool coloursRight(const uint8_t* bottomUp, int width, int height) {
  // The red sample is taken at row h/8 rounded down to an even row, so with a comb it falls on a
  // red row: h = 120 gives 15 - 1 = 14. The blue sample is h/8 rows above the bottom edge.
  return near(pixelAt(bottomUp, width, height, width / 2, height / 8 - (height / 8) % 2), kRed) &&
         near(pixelAt(bottomUp, width, height, width / 2, height - height / 8), kBlue);
}

}  // namespace kv2::test
