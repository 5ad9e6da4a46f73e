// What one synthetic clip is made of, and the generator's entry points.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/storage/camera_profile.h"
#include "tools/synth/synth_sky.h"
#include "tools/synth/synth_streams.h"
#include "tools/synth/synth_video.h"

namespace kv2::synth {

enum class ObjectKind { Shower, Sporadic, Plane, Flash, None };

// "shower", "sporadic", "plane", "flash", "noise".
const char* objectKindName(ObjectKind kind);
bool parseObjectKind(const std::string& name, ObjectKind& out);

struct ClipSpec {
  ObjectKind kind = ObjectKind::Sporadic;
  std::string stream;  // stream code, for shower meteors
  ClockTime start;     // clock time of the first frame
  int width = 640;
  int height = 480;
  double fps = 29.97;
  bool interlaced = false;
  int bbf = 0;    // field order flag: 0 = the field on buffer rows 1, 3, 5 ... comes first
  int head = 30;  // frames before the event
  int tail = 30;  // frames after it
  VideoCodec codec = VideoCodec::Huffyuv;
  CameraProfile profile;
  double peakMag = -1.0;   // brightest magnitude of the object
  double duration = 0.6;   // seconds the meteor shows
  double velocity = 0;     // sporadic: entry speed km/s (0: drawn at random)
  double skyLevel = 22.0;  // sky background, grey levels
  double readNoise = 1.6;  // grey levels (standard deviation)
  bool writeMask = true;   // the capture mask <base>M.BMP
  // A head frame lit by a flash at one place for that frame alone (a cloud
  // lit by lightning), counted from the first frame; -1: none.
  int headFlash = -1;
  int sipos = 0, sisize = 16;
  int dlev = 20, dsize = 4;
  uint64_t seed = 1;
};

struct CatalogueStar {
  float ra, dec, mag, bv;
};

// Reads the star catalogue (header line, then "%f,%f,%f,%f" lines: right
// ascension, declination, V magnitude, B-V). False when the file cannot be read.
bool readStarCatalogue(const std::string& path, std::vector<CatalogueStar>& out);

struct SynthContext {
  std::vector<CatalogueStar> stars;
  std::vector<Stream> streams;
  std::string starSource;    // file read, or empty
  std::string streamSource;  // file read, or "built-in"
  double starLimit = 7.0;    // faintest catalogue star drawn
};

// What a written clip leaves for the capture log.
struct ClipResult {
  std::string baseName;
  std::string videoFile;
  std::string expectedClass;
  int frames = 0;
  std::string csvLine;  // the capture log line (without the running number)
};

// Base name "M%04d%02d%02d_%02d%02d%02d" of a clock time.
std::string clipBaseName(const ClockTime& t);

// Writes one clip into dir: video, capture record, P.BMP, optional M.BMP and
// the truth file. Returns 1, or 0 with a message shown.
int generateClip(const ClipSpec& spec, const SynthContext& context, const std::string& dir,
                 ClipResult& result);

struct SetOptions {
  std::string preset = "demo";  // "test" or "demo"
  uint64_t seed = 1;
  bool captureLog = true;  // C<date>.csv
  bool wmv = false;        // demo: make one clip a WMV
};

// The clips of a preset (no files written).
bool presetClips(const SetOptions& options, const SynthContext& context,
                 std::vector<ClipSpec>& clips, std::string& error);

// Writes a whole preset into dir (created when missing). Returns the number
// of clips written, or 0 with a message shown. progress(i, n, name) is
// called after each clip.
int generateSet(const SetOptions& options, const SynthContext& context, const std::string& dir,
                const std::function<void(int, int, const std::string&)>& progress = {});

// Loads the star and stream catalogues: the given paths, else the shipped
// data files, else (streams only) the built-in table. Stars that cannot be
// read leave an empty sky with a message.
void loadContext(const std::string& starPath, const std::string& streamPath, SynthContext& context);

}  // namespace kv2::synth
