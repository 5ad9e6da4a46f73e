// The peak-hold image of a clip: a frame consumer of the replay thread that
// keeps, for every pixel and colour byte, the brightest value of the frames
// it steps through, and writes the result as a 24-bit BMP file (normally
// the clip's own "P.BMP" beside the clip).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv2 {

struct VideoLayerState;
class CReplayThread;

// The button texts of the Uty page's "MakeP.bmp" button.
inline constexpr const char* kMakePeakText = "Make P.BMP";
inline constexpr const char* kFinishPeakText = "Finish P.BMP";

struct PeakHold {
  // Bottom-up rows of blue, green, red bytes, width x height x 3.
  std::vector<uint8_t> peak;
  int width = 0;
  int height = 0;
  int frameCount = 0;  // frames seen since the start
  std::string target;
  bool ownPImage = false;  // the target is the clip's own P image
  std::atomic<bool> running{false};
  std::atomic<bool> dialogOpen{false};
  std::atomic<bool> endPosted{false};  // the end of the frames closed the dialog
  // The button's text as it should read now (kMakePeakText when idle).
  std::string buttonText = kMakePeakText;
  // Called whenever buttonText changes (may be empty).
  std::function<void(const char* text)> setButtonText;
  // Loads clip line again after its own P image was written (the
  // application's clip selection).
  std::function<void(VideoLayerState&, int clipLine)> reloadClip;
};

// The name proposed for the clip's own P image: "<directory>/<clip name>P.BMP".
std::string proposedPeakHoldPath(const VideoLayerState& state);

// Asks for the target through the save chooser ("New peak hold still
// image", "*.bmp") and, when the file exists, whether to overwrite it.
// Returns 1 with the chosen path, 0 when the user cancelled.
int choosePeakHoldTarget(const VideoLayerState& state, std::string* target);

// Merges a frame into the peak buffer: every byte becomes the larger of the
// two. A frame of another size than the buffer restarts the buffer at the
// frame's size.
void mergePeakFrame(PeakHold& hold, const uint8_t* frame, int width, int height);

// Installs the consumer and asks for the first frame (no dialog). Returns 1
// when started; 0 without a selected clip with a video or while running.
int beginPeakHold(VideoLayerState& state, CReplayThread& replay, PeakHold& hold,
                  const std::string& target);

// The consumer's onFrame (main thread): merges every AP.peakf-th frame and
// asks for the next one.
void peakHoldFrame(VideoLayerState& state, CReplayThread& replay, PeakHold& hold);

// Stops the replay, removes the consumer and writes the image; with the
// clip's own P image as the target, marks the clip as having one and reloads
// it. Returns 1 when the file was written.
int finishPeakHold(VideoLayerState& state, CReplayThread& replay, PeakHold& hold);

// Makes the peak-hold image of the current clip into target: begins,
// shows the processing dialog until the frames end or the user stops, and
// finishes. Returns 1 when the file was written.
int runPeakHold(VideoLayerState& state, CReplayThread& replay, PeakHold& hold,
                const std::string& target);

// The button: while running, ends the run (which then finishes); otherwise
// stops the replay, asks for the target and runs. Returns 1 when a file was
// written.
int peakHoldButton(VideoLayerState& state, CReplayThread& replay, PeakHold& hold);

}  // namespace kv2
