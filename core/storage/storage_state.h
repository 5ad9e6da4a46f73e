// The part of the engine's state that the storage layer and every layer above
// it may read: directories, settings, the cell tables, the selection, the
// frame images and the selected clip's per-frame data and video. Each layer
// above extends it with its own members (CalibrationLayerState, ...,
// AppState), so a function of a layer takes the state of its own layer and
// cannot reach the members of a higher one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/storage/clip_video.h"
#include "core/storage/frame_image.h"
#include "core/storage/frame_paths.h"
#include "core/storage/settings.h"
#include "core/storage/settings_file.h"

namespace kv2 {

class CKTABLE;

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

struct StorageState {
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

  // The selected clip: the per-frame data of its analysis record and its
  // video file.
  FramePaths framePaths;
  ClipVideo clipVideo;

  // Frame images of IF.cx x IF.cy pixels.
  std::array<FrameImage, kFrameImageCount> frames;

  Random32 random;
};

// Sizes the four frame images for IF.cx x IF.cy and clears them. A frame
// size outside 1..8192 x 1..4320 (a damaged settings file) becomes 640 x 480.
void sizeFrameImages(StorageState& state);

// Seeds the generator from the time (seconds and milliseconds) and advances
// it twelve steps.
void seedRandom(Random32& random, int64_t seconds, int milliseconds);

}  // namespace kv2
