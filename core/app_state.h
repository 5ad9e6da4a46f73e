// The one application state of the process: directories, settings, tables,
// catalogues, selection, frame images and the references between threads and
// windows. Everything lives as long as the process; appState() reaches it
// from everywhere and resetAppState() gives the tests a fresh one.
//
// Subsystems add their members here, in the group they belong to.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "astro/astro_state.h"
#include "astro/calibration_state.h"
#include "astro/star_catalogue.h"
#include "core/clip_video.h"
#include "core/frame_paths.h"
#include "core/settings.h"
#include "core/settings_file.h"
#include "reports/click_log.h"

namespace kv2 {

class CKTABLE;
class CReplayThread;

// Bitmap information header of a 24-bit bottom-up image; the 40 bytes of the
// BMP file format, little-endian on the platforms the program runs on.
struct BitmapInfoHeader {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 24;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

// A 24-bit image: 3 bytes per pixel (blue, green, red), rows bottom-up, no
// filler bytes; pixel (x, y) at byte 3 * (y * width + x).
struct FrameImage {
  std::vector<uint8_t> pixels;
  BitmapInfoHeader header;
};
inline constexpr int kFrameImageCount = 4;
// Largest frame the buffers are made for (the still-image limits).
inline constexpr int kMaxFrameWidth = 8192;
inline constexpr int kMaxFrameHeight = 4320;

// The 32-bit pseudo-random generator of the position scrambler (a linear
// congruential generator; the constants are this program's own).
struct Random32 {
  uint32_t state = 1;
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state;
  }
};

// Values for clips whose capture record lacks them.
struct ClipDefaults {
  double fps = 29.97;
  int textTop = 0;    // first row of the capture program's superimposed text
  int textRows = 16;  // its row count
};

struct AppState {
  // Directories. The output, database, delete and cache directories and the
  // catalogue name are settings (outdir, mdbdir, deldir, u_cachedir, catalog).
  std::string programDir;
  std::string documentsDir;

  // Settings: defaults, then the settings file. The file image is kept from
  // start-up and reused for writing at shut-down.
  Settings settings;
  CAppUty settingsFile;

  // Tables (created at start-up, freed at shut-down).
  CKTABLE* leapSeconds = nullptr;
  CKTABLE* clips = nullptr;
  CKTABLE* streams = nullptr;
  CKTABLE* objects = nullptr;
  CKTABLE* clipDirs = nullptr;
  CKTABLE* eClasses = nullptr;

  // Catalogues outside the cell tables: what was loaded at start-up. The
  // loaders keep the data itself.
  int starCount = 0;
  int groundMapWidth = 0;  // 0: no ground map
  int groundMapHeight = 0;
  int addedMarkCount = -1;  // -1: no added map marks

  // Selection.
  int currentClip = -1;
  int currentObject = -1;
  std::string currentProfileName;
  // Analysed frame range overrides; -1: none.
  int analysisStartOverride = -1;
  int analysisEndOverride = -1;

  ClipDefaults clipDefaults;

  // Time, coordinates, lens model tables, ground map and map marks.
  AstroState astro;

  // The selected clip: the per-frame data of its analysis record and its
  // video file.
  FramePaths framePaths;
  ClipVideo clipVideo;

  // Frame images of IF.cx x IF.cy pixels.
  std::array<FrameImage, kFrameImageCount> frames;

  // The star catalogue and the list of stars shown over still images.
  StarCatalogue starCatalogue;
  DisplayList displayList;
  // The current clip's still image and mask layer (IF.cx x IF.cy); the layer
  // is marked changed by edits until it is saved.
  FrameImage stillImage;
  FrameImage maskLayer;
  int maskChanged = 0;
  // Star links, fit points and the photometric line of the current clip.
  CalibrationState calibration;

  Random32 random;

  // The click records of the View page for the current clip (its click log).
  std::vector<ClickRecord> clicks;

  // The analysis run: its work images and object and trail stores.
  AnalysisRun analysis;

  // Run control besides runControl(): the open progress dialog (null while
  // closed) and the main window's resizing-in-progress flag.
  void* progressDialog = nullptr;
  int resizing = 0;

  // Threads: the replay thread (created at start-up, freed at the end of the
  // shut-down) and a quit flag for a replay thread of another kind (tests);
  // the replay thread has ended when either says so.
  CReplayThread* replayThread = nullptr;
  std::atomic<int> replayQuit{0};

  // Windows: the main window and its pages, indexed by PageId (front-end
  // objects, opaque to the engine).
  void* mainWindow = nullptr;
  std::array<void*, 9> pages{};
};

// The process-wide state.
AppState& appState();
// Frees the tables and the string pool and starts a fresh state (tests).
void resetAppState();

// Sizes the four frame images for IF.cx x IF.cy and clears them. A frame
// size outside 1..8192 x 1..4320 (a damaged settings file) becomes 640 x 480.
void sizeFrameImages(AppState& state);

// Seeds the generator from the time (seconds and milliseconds) and advances
// it twelve steps.
void seedRandom(Random32& random, int64_t seconds, int milliseconds);

}  // namespace kv2
