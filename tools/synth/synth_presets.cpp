// The generator's presets and the writing of a whole clip set with its
// capture logs.
#include <cstdio>
#include <filesystem>
#include <map>

#include "core/storage/messages.h"
#include "core/storage/program_dir.h"
#include "tools/synth/synth_capture.h"
#include "tools/synth/synth_clip.h"
#include "tools/synth/synth_files.h"
#include "tools/synth/synth_rng.h"

namespace kv2::synth {

namespace {

// One clip of a preset table, which presetClips turns into a ClipSpec; its hour and minute are the
// nominal start before random jitter, and peakMag is the centre of a ±0.3 random spread.
struct PresetEntry {
  ObjectKind kind;
  const char* stream;
  int dayOffset;  // 0: the evening's date, 1: after midnight
  int hour, minute;
  VideoCodec codec;
  int interlace;  // 0 progressive, 1 bbf 0, 2 bbf 1
  double peakMag;
  double duration;
};

// A night of the Perseids maximum, at the default station and profile, with
// the kappa Cygnids and the southern delta Aquariids also active.
const PresetEntry kDemoNight[] = {
    {ObjectKind::Shower, "PER", 0, 19, 5, VideoCodec::Huffyuv, 0, -1.5, 0.6},
    {ObjectKind::Sporadic, "", 0, 19, 41, VideoCodec::Mjpeg, 0, 0.0, 0.5},
    {ObjectKind::Shower, "KCG", 0, 20, 17, VideoCodec::Mjpeg, 1, -0.5, 0.9},
    {ObjectKind::Shower, "PER", 0, 20, 52, VideoCodec::Mjpeg, 0, 0.5, 0.45},
    {ObjectKind::Plane, "", 0, 21, 26, VideoCodec::Mjpeg, 0, 1.5, 0},
    {ObjectKind::Sporadic, "", 0, 22, 3, VideoCodec::Mjpeg, 2, -1.0, 0.7},
    {ObjectKind::Shower, "SDA", 0, 22, 38, VideoCodec::Mjpeg, 0, -0.5, 0.6},
    {ObjectKind::Shower, "PER", 0, 23, 11, VideoCodec::Huffyuv, 2, -2.5, 0.7},
    {ObjectKind::Flash, "", 0, 23, 47, VideoCodec::Mjpeg, 0, -3.5, 0},
    {ObjectKind::Shower, "KCG", 1, 0, 22, VideoCodec::Mjpeg, 0, 0.0, 0.8},
    {ObjectKind::Sporadic, "", 1, 0, 58, VideoCodec::Mjpeg, 1, 1.0, 0.4},
    {ObjectKind::None, "", 1, 1, 35, VideoCodec::Mjpeg, 0, 0, 0},
};

// A few small clips, one of each kind, fast enough for every test run.
const PresetEntry kTestSet[] = {
    {ObjectKind::Shower, "PER", 0, 19, 5, VideoCodec::Huffyuv, 0, -1.5, 0.5},
    {ObjectKind::Sporadic, "", 0, 19, 41, VideoCodec::Mjpeg, 1, -1.0, 0.5},
    {ObjectKind::Plane, "", 0, 21, 26, VideoCodec::Huffyuv, 2, 1.0, 0},
    {ObjectKind::Flash, "", 0, 23, 47, VideoCodec::Rawvideo, 0, -3.5, 0},
    {ObjectKind::None, "", 1, 1, 35, VideoCodec::Mjpeg, 0, 0, 0},
};

}  // namespace

// Fills clips from the table the preset names, returning false with error set for an unknown
// preset or a shower stream missing from context.streams; on that stream failure, clips keeps the
// entries built before it.
bool presetClips(const SetOptions& options, const SynthContext& context,
                 std::vector<ClipSpec>& clips, std::string& error) {
  clips.clear();
  const PresetEntry* entries;
  size_t n;
  bool test = options.preset == "test";
  if (test) {
    entries = kTestSet;
    n = std::size(kTestSet);
  } else if (options.preset == "demo") {
    entries = kDemoNight;
    n = std::size(kDemoNight);
  } else {
    error = "unknown preset " + options.preset + " (test, demo)";
    return false;
  }
  // Each entry draws from rng in a fixed order (minute, second, then magnitude), so one seed
  // always yields the same set; reordering or adding draws shifts every later clip.
  Pcg32 rng(options.seed, 5);
  // The evening's date, with the time zone of a default CameraProfile; each entry overwrites the
  // hour and minute.
  const ClockTime evening{2026, 8, 12, 0, 0, 0.0, CameraProfile{}.p_tz};
  bool wmvDone = false;
  for (size_t i = 0; i < n; ++i) {
    const PresetEntry& e = entries[i];
    ClipSpec c;
    c.kind = e.kind;
    c.stream = e.stream;
    ClockTime t = evening;
    t.hour = e.hour;
    // The minute is jittered around the table value, e.g. 22:03 can become 22:00 to 22:06; the
    // clamp below keeps it from going negative.
    t.minute = e.minute + rng.range(-3, 3);
    t.second = rng.range(0, 59);
    if (t.minute < 0) t.minute = 0;
    // Entries after midnight are pushed one day later, so they carry the next date.
    t = addSeconds(t, e.dayOffset * 86400.0);
    c.start = t;
    c.codec = e.codec;
    // With options.wmv, just the first Mjpeg entry is switched to Wmv2, giving one WMV clip per
    // set.
    if (options.wmv && !wmvDone && e.codec == VideoCodec::Mjpeg) {
      c.codec = VideoCodec::Wmv2;
      wmvDone = true;
    }
    // interlace 0 gives progressive with bbf 0, 1 gives interlaced with bbf 0, 2 gives interlaced
    // with bbf 1.
    c.interlaced = e.interlace != 0;
    c.bbf = e.interlace == 2 ? 1 : 0;
    c.peakMag = e.peakMag + rng.uniform(-0.3, 0.3);
    c.duration = e.duration;
    // Each clip gets its own seed derived from the set seed and its index.
    c.seed = deriveSeed(options.seed, i);
    // Test clips are made small, with a shorter head and tail, to keep test runs fast.
    if (test) {
      c.width = 320;
      c.height = 240;
      c.head = 12;
      c.tail = 10;
    } else {
      c.head = 25;
      c.tail = 15;
    }
    if (e.kind == ObjectKind::Shower) {
      bool known = false;
      // A shower code must match a stream in the loaded catalogue, or in the built-in one
      // loadContext falls back to.
      for (const Stream& s : context.streams) known = known || s.code == e.stream;
      if (!known) {
        error = std::string("stream ") + e.stream + " is not in the stream catalogue " +
                context.streamSource;
        return false;
      }
    }
    clips.push_back(c);
  }
  return true;
}

// Writes every clip and then one capture log per date, returning the number of clips written, or 0
// on any failure even if some clips are already on disk.
int generateSet(const SetOptions& options, const SynthContext& context, const std::string& dir,
                const std::function<void(int, int, const std::string&)>& progress) {
  std::vector<ClipSpec> clips;
  std::string error;
  if (!presetClips(options, context, clips, error)) {
    ShowMessage("synth: %s", error.c_str());
    return 0;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir)) {
    ShowMessage("synth: cannot create directory %s", dir.c_str());
    return 0;
  }
  // Clips are grouped by their start date; std::map writes the log files in name order, which here
  // is date order.
  std::map<std::string, std::vector<std::string>> logs;  // file name -> lines
  int written = 0;
  for (size_t i = 0; i < clips.size(); ++i) {
    ClipResult r;
    if (!generateClip(clips[i], context, dir, r)) return 0;
    ++written;
    char logName[32];
    // The name is C plus the date, e.g. C20260812.csv; clips after midnight land in the next day's
    // file.
    std::snprintf(logName, sizeof logName, "C%04d%02d%02d.csv", clips[i].start.year,
                  clips[i].start.month, clips[i].start.day);
    logs[logName].push_back(r.csvLine);
    // progress receives the count so far, the total and the clip's base name after each clip.
    if (progress) progress(written, static_cast<int>(clips.size()), r.baseName);
  }
  if (options.captureLog) {
    for (const auto& [name, lines] : logs) {
      std::string text = captureLogHeader();
      // Lines are numbered from 1 within each log file.
      for (size_t i = 0; i < lines.size(); ++i)
        text += std::to_string(i + 1) + "," + lines[i] + "\n";
      if (!writeWholeFile(dir + "/" + name, text)) {
        ShowMessage("synth: cannot write %s/%s", dir.c_str(), name.c_str());
        return 0;
      }
    }
  }
  return written;
}

// Fills context with stars and streams, using the given paths or, when a path is empty, the
// shipped data files.
void loadContext(const std::string& starPath, const std::string& streamPath,
                 SynthContext& context) {
  // The shipped data files: installed first, else those of the source tree.
  std::string dataDir = KV2_SOURCE_DATA_DIR;
  // The first shipped directory that holds the data files wins; otherwise the source tree's data
  // directory stays.
  for (const std::string& dir : programDirSources("").shippedDataDirs) {
    if (holdsDataFiles(dir)) {
      dataDir = dir;
      break;
    }
  }
  std::string stars = starPath.empty() ? dataDir + "/" + kStarCatalogueFile : starPath;
  // A failed star read is not fatal: starSource is cleared and a message is shown.
  if (readStarCatalogue(stars, context.stars)) {
    context.starSource = stars;
  } else {
    context.starSource.clear();
    ShowMessage("synth: cannot read the star catalogue %s; the sky will have no stars",
                stars.c_str());
  }
  std::string streams = streamPath.empty() ? dataDir + "/J14.jx.csv" : streamPath;
  // An empty catalogue counts as a failure, so the built-in streams are used.
  if (readStreamCatalogue(streams, context.streams) && !context.streams.empty()) {
    context.streamSource = streams;
  } else {
    // The warning is shown only for a path given by the caller; a missing default file falls back
    // silently.
    if (!streamPath.empty())
      ShowMessage("synth: cannot read the stream catalogue %s; using the built-in streams",
                  streamPath.c_str());
    context.streams = builtInStreams();
    context.streamSource = "built-in";
  }
}

}  // namespace kv2::synth
