// kv2cli probe CLIP: what the replay pipeline sees in a clip file.
#include <cstdio>

#include "app/cli/command.h"
#include "core/storage/frame_image.h"
#include "core/storage/messages.h"
#include "video/clip_decoder.h"

namespace kv2::cli {

namespace {

// Opens the file directly with a ClipDecoder, without program start-up or settings, so it needs no
// program directory.
int runProbe(const Args& args) {
  if (args.positional().size() != 1) {
    std::fprintf(stderr, "kv2cli probe: give one clip file (see kv2cli probe --help)\n");
    return 2;
  }
  const std::string& path = args.positional()[0];
  ClipDecoder decoder;
  // Every open result other than Opened prints a message and returns 1; only Opened reaches the
  // report below.
  switch (decoder.open(path)) {
    case ClipDecoder::OpenResult::Opened:
      break;
    case ClipDecoder::OpenResult::CannotOpen:
      ShowMessage("Cannot open %s", path.c_str());
      return 1;
    case ClipDecoder::OpenResult::NoVideoStream:
      ShowMessage("No video stream in %s", path.c_str());
      return 1;
    case ClipDecoder::OpenResult::NoDecoder:
      ShowMessage("No decoder for the video stream of %s", path.c_str());
      return 1;
    case ClipDecoder::OpenResult::FrameTooLarge:
      // Even on this failure, info() carries the width and height that were found, so the message
      // can name them.
      ShowMessage("Frame size %dx%d of %s is larger than the largest supported, %dx%d",
                  decoder.info().width, decoder.info().height, path.c_str(), kMaxFrameWidth,
                  kMaxFrameHeight);
      return 1;
  }
  const ClipInfo& info = decoder.info();
  // avgTimePerFrame is in units of 100 ns, since the rate below is 1e7 divided by it. A missing or
  // zero value falls back to 333667, which prints as 29.970 fps.
  const int64_t timePerFrame = info.avgTimePerFrame > 0 ? info.avgTimePerFrame : 333667;
  std::printf("file: %s\n", path.c_str());
  std::printf("container: %s (%s)\n", info.container.c_str(), info.containerLongName.c_str());
  // The codec tag is shown in parentheses only when the stream provides one.
  if (info.codecTag.empty()) {
    std::printf("codec: %s\n", info.codec.c_str());
  } else {
    std::printf("codec: %s (%s)\n", info.codec.c_str(), info.codecTag.c_str());
  }
  std::printf("pixel format: %s\n", info.pixelFormat.c_str());
  std::printf("size: %d x %d\n", info.width, info.height);
  // Only the two declared field orders count as interlaced; any other value prints "progressive".
  std::printf("scan: %s\n", info.fieldOrder == FieldOrder::TopFirst ? "interlaced, top field first"
                            : info.fieldOrder == FieldOrder::BottomFirst
                                ? "interlaced, bottom field first"
                                : "progressive");
  // For example, a timePerFrame of 400000 gives 1e7 / 400000 = 25.000 fps; the note is added when
  // the fallback was used.
  std::printf("frame rate: %.3f fps%s\n", 1e7 / static_cast<double>(timePerFrame),
              info.avgTimePerFrame > 0 ? "" : " (not recorded, assumed)");
  // The count is cast to long long to match %lld whatever the width of the frameCount type.
  std::printf("frames: %lld\n", static_cast<long long>(info.frameCount));
  // The product is formed in int64 before the conversion, so 250 frames at 400000 gives 1e8 / 1e7
  // = 10.000 s.
  std::printf("duration: %.3f s\n", static_cast<double>(info.frameCount * timePerFrame) / 1e7);
  return 0;
}

const CommandRegistration kRegistration{
    Command{"probe",
            "show container, codec, size, scan, frame rate, frame count and duration of a clip",
            "usage: kv2cli probe CLIP\n\n"
            "Opens CLIP as the replay pipeline does and prints its container, codec,\n"
            "size, scan (interlaced with the field shown first, or progressive, as the\n"
            "stream declares it; a stream that declares nothing is progressive), frame\n"
            "rate, frame count (every frame, counted from the file's index or by reading\n"
            "it through) and duration (frames / frame rate). A clip without a capture\n"
            "record is analysed with this size, scan, rate and frame count.\n\n"
            "example: kv2cli probe M20240812_013015_CAM1.avi",
            {},
            runProbe}};

}  // namespace

}  // namespace kv2::cli
