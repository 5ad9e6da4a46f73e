// An AVI whose capture was interrupted has no index at its end. Every frame
// FFmpeg can decode from it is a frame of the clip, not only those the
// demuxer met while probing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/recording_ui.h"
#include "tests/video/test_clips.h"
#include "video/clip_decoder.h"

namespace kv2::test {
namespace {

// The frames ffmpeg's own reader decodes from the file.
int framesFfmpegDecodes(const std::string& path) {
  const std::string command =
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
      "-of csv=p=0 '" +
      path + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  int count = -1;
  if (std::fscanf(pipe, "%d", &count) != 1) count = -1;
  pclose(pipe);
  return count;
}

TEST(UnindexedAvi, EveryDecodableFrameOfACutCaptureIsRead) {
  for (const char* codec : {"mjpeg", "huffyuv", "mpeg4_xvid"}) {
    SCOPED_TRACE(codec);
    ScopedRecordingUi ui;
    TempDir dir;
    ClipFrames frames;
    frames.width = 160;
    frames.height = 120;
    frames.count = 96;
    const std::string clip = makeClip(dir.path(), findCodec(codec), frames);
    ASSERT_FALSE(clip.empty());
    // Cut at 60 %: the index at the end is gone, about 57 frames are left.
    std::filesystem::resize_file(clip, std::filesystem::file_size(clip) * 6 / 10);
    const int expected = framesFfmpegDecodes(clip);
    ASSERT_GT(expected, 40);
    ASSERT_LT(expected, 96);

    ClipDecoder decoder;
    ASSERT_EQ(decoder.open(clip), ClipDecoder::OpenResult::Opened);
    EXPECT_GE(decoder.info().frameCount, expected);
    EXPECT_TRUE(decoder.seekFrame(expected - 1));
    EXPECT_TRUE(decoder.seekFrame(0));
  }
}

}  // namespace
}  // namespace kv2::test
