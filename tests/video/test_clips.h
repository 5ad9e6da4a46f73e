// Test clips made with the ffmpeg command from frames whose content names
// their number: eight vertical bars in the middle half carry the frame number
// in binary (bright = 1, most significant bit on the left), the top quarter
// of the picture is red and the bottom quarter blue. Optionally the top
// quarter is a comb: picture rows alternate between red and green, so that a
// rebuilt field shows.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kv2::test {

struct ClipSpec {
  std::string name;                    // test name
  std::vector<std::string> codecArgs;  // ffmpeg output options
  std::string extension;               // "avi", "wmv"
  bool colour = true;                  // false: the codec keeps grey only
  bool lossless = false;               // pixel values come back exactly
};

inline void PrintTo(const ClipSpec& spec, std::ostream* out) { *out << spec.name; }

// The table of codecs a capture program writes.
const std::vector<ClipSpec>& captureCodecs();
const ClipSpec& findCodec(const std::string& name);

struct ClipFrames {
  int width = 640;
  int height = 480;
  int count = 12;
  std::string rate = "25";  // ffmpeg frame rate, e.g. "30000/1001"
  bool comb = false;
};

// Writes the clip into dir and returns its path; an empty path (with a test
// failure) when ffmpeg fails.
std::string makeClip(const std::string& dir, const ClipSpec& spec, const ClipFrames& frames);

// One frame of the pattern, top-down blue-green-red rows.
std::vector<uint8_t> patternFrame(const ClipFrames& frames, int number);

// Reads the frame number from a bottom-up blue-green-red frame; -1 when the
// bars are unreadable.
int frameNumberOf(const uint8_t* bottomUp, int width, int height);
// The top quarter is red and the bottom quarter blue (within a tolerance),
// which proves the byte order and that rows run bottom-up.
bool coloursRight(const uint8_t* bottomUp, int width, int height);

}  // namespace kv2::test
