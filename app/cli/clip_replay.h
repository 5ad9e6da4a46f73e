// The program's replay thread made the player of the clips a command
// selects, for the command's life: a selected clip's video becomes the
// replay path, and the replay thread's messages are handled. A command that
// replays a clip (peak hold, a still made for calibration) holds one.
#pragma once

namespace kv2 {
struct AppState;
}

namespace kv2::cli {

class ClipReplay {
 public:
  explicit ClipReplay(AppState& state);
  ~ClipReplay();
  ClipReplay(const ClipReplay&) = delete;
  ClipReplay& operator=(const ClipReplay&) = delete;

 private:
  AppState& state_;
};

}  // namespace kv2::cli
