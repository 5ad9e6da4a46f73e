// Feeds arbitrary bytes as a clip file to the decoder the replay pipeline
// uses: open, index, decode forward, seek back and forth, convert. FFmpeg
// parses the container; what is fuzzed here is the index, the frame
// numbering and the conversion into fixed-size buffers around it.
#include "video/clip_decoder.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv2::fuzz::installFuzzUi();
  const int fd = memfd_create("clip", 0);
  if (fd < 0) return 0;
  if (write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    kv2::ClipDecoder decoder;
    if (decoder.open(path) == kv2::ClipDecoder::OpenResult::Opened) {
      const kv2::ClipInfo& info = decoder.info();
      const int64_t pixels = static_cast<int64_t>(info.width) * info.height;
      if (pixels > 0 && pixels <= 4096 * 4096) {
        std::vector<uint8_t> picture(static_cast<size_t>(pixels) * 3);
        std::vector<uint8_t> yuv(static_cast<size_t>(decoder.i420Bytes()));
        const int64_t frames = info.frameCount < 8 ? info.frameCount : 8;
        for (int64_t n = 0; n < frames; ++n)
          if (decoder.seekFrame(n)) decoder.copyBgrBottomUp(picture.data());
        for (int64_t n : {frames - 1, int64_t{0}, frames / 2, frames + 3})
          if (decoder.seekFrame(n)) decoder.copyI420(yuv.data());
      }
    }
  } catch (const kv2::fuzz::FatalThrown&) {
  }
  close(fd);
  return 0;
}
