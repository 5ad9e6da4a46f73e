// kv2cli synth: writes synthetic clips, exactly as the capture program
// leaves them in a clip directory, with a truth file beside each.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/cli/command.h"
#include "core/storage/messages.h"
#include "tools/synth/synth_clip.h"

namespace kv2::cli {

namespace {

// Reads base-10 digits only. It fails on empty text, on trailing characters (*end is not '\0'),
// and on overflow (errno set by strtoull). It also fails on a leading '-', which strtoull would
// otherwise accept and wrap to a huge value. "42" gives 42, and "42x" fails.
bool parseSeed(const std::string& text, uint64_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno || *end || text[0] == '-') return false;
  out = v;
  return true;
}

// Exactly three conversions must succeed. A fourth, trailing character makes sscanf return 4, so
// "640x480" passes but "640x480p" fails. The separator may be x or X. The sizes themselves are not
// range-checked here.
bool parseSize(const std::string& text, int& w, int& h) {
  char x = 0, extra = 0;
  return std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) == 3 && (x == 'x' || x == 'X');
}

// Exactly seven fields must be read, and a trailing character makes an eighth, which fails. The
// date and time may be separated by 'T' or a space. The seconds are read as a whole number and
// then stored in t.second. The day is checked only against 1 to 31, not against the month. On
// failure the fields of t may already have been overwritten.
bool parseClock(const std::string& text, synth::ClockTime& t) {
  char sep = 0, extra = 0;
  int s = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d%c%d:%d:%d%c", &t.year, &t.month, &t.day, &sep, &t.hour,
                  &t.minute, &s, &extra) != 7 ||
      (sep != 'T' && sep != ' '))
    return false;
  t.second = s;
  return t.year >= 1900 && t.year <= 2099 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= 31 && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && s >= 0 &&
         s < 60;
}

// Prints the message with the synth prefix to stderr and returns 2, the usage-error status.
int fail(const std::string& text) {
  std::fprintf(stderr, "kv2cli synth: %s\n", text.c_str());
  return 2;
}

// Needs exactly one positional word, the output directory. Without --kind a whole preset set is
// written; with --kind one clip is described by the options that follow.
int runSynth(const Args& args) {
  if (args.positional().size() != 1) return fail("give one output directory (see --help)");
  const std::string out = args.positional()[0];
  synth::SetOptions options;
  options.preset = args.value("preset", "demo");
  if (args.has("seed") && !parseSeed(args.value("seed"), options.seed))
    return fail("--seed needs a non-negative integer");
  options.captureLog = !args.has("no-log");
  options.wmv = args.has("wmv");

  synth::SynthContext context;
  // With --home the program directory's catalogues are the defaults.
  std::string stars = args.value("stars"), streams = args.value("streams");
  // With --home, the star catalogue always defaults to the program directory's file, whether or
  // not it exists. The stream catalogue path is filled in only when that file exists, and
  // otherwise stays empty. Paths given explicitly are never replaced.
  if (args.has("home")) {
    const std::string home = args.value("home");
    if (stars.empty()) stars = home + "/Smap2000S.csv";
    if (streams.empty() && std::filesystem::exists(home + "/J14.jx.csv"))
      streams = home + "/J14.jx.csv";
  }
  synth::loadContext(stars, streams, context);
  const bool quiet = args.has("quiet");

  // Set mode reports progress per clip on stderr unless --quiet is given. Zero clips written gives
  // exit status 1.
  if (!args.has("kind")) {
    int n =
        synth::generateSet(options, context, out, [&](int i, int total, const std::string& name) {
          if (!quiet) std::fprintf(stderr, "synth: %d/%d %s\n", i, total, name.c_str());
        });
    if (n == 0) return 1;
    if (!quiet) std::fprintf(stderr, "synth: %d clips in %s\n", n, out.c_str());
    return 0;
  }

  // One clip described on the command line.
  synth::ClipSpec spec;
  std::string error;
  if (!synth::parseObjectKind(args.value("kind"), spec.kind))
    return fail("--kind is one of shower, sporadic, plane, flash, noise");
  spec.stream = args.value("stream");
  // A shower clip cannot be built without a stream code, so this is checked before any other clip
  // option.
  if (spec.kind == synth::ObjectKind::Shower && spec.stream.empty())
    return fail("a shower clip needs --stream CODE");
  // The default first-frame time. parseClock does not touch tzSeconds, and the next assignment
  // sets it from the profile's p_tz in both cases.
  spec.start = {2026, 8, 12, 21, 0, 0.0, spec.profile.p_tz};
  if (args.has("time") && !parseClock(args.value("time"), spec.start))
    return fail("--time is YYYY-MM-DDTHH:MM:SS");
  spec.start.tzSeconds = spec.profile.p_tz;
  // Only the WIDTHxHEIGHT form is checked here; the numbers go into the spec as given.
  if (args.has("size") && !parseSize(args.value("size"), spec.width, spec.height))
    return fail("--size is WIDTHxHEIGHT");
  if (!synth::parseVideoCodec(args.value("codec", "huffyuv"), spec.codec))
    return fail("--codec is one of huffyuv, mjpeg, rawvideo, xvid, wmv2");
  // "bbf1" sets bbf to 1 and "bbf0" sets it to 0; both mark the clip interlaced.
  std::string interlace = args.value("interlace", "none");
  if (interlace == "none") {
    spec.interlaced = false;
  } else if (interlace == "bbf0" || interlace == "bbf1") {
    spec.interlaced = true;
    spec.bbf = interlace == "bbf1" ? 1 : 0;
  } else {
    return fail("--interlace is none, bbf0 or bbf1");
  }
  // Each option uses the spec's current value as its default, so only options that are given
  // change anything. The first one that cannot be read stops the command with its error text.
  if (!args.doubleValue("fps", spec.fps, spec.fps, error) ||
      !args.intValue("head", spec.head, spec.head, error) ||
      !args.intValue("tail", spec.tail, spec.tail, error) ||
      !args.intValue("head-flash", spec.headFlash, spec.headFlash, error) ||
      !args.doubleValue("mag", spec.peakMag, spec.peakMag, error) ||
      !args.doubleValue("duration", spec.duration, spec.duration, error) ||
      !args.doubleValue("velocity", spec.velocity, spec.velocity, error))
    return fail(error);
  // Values above 0.05 and up to 10 are accepted; 0.05 itself is rejected.
  if (spec.duration <= 0.05 || spec.duration > 10) return fail("--duration is 0.05 to 10 s");
  // The true camera: pointing, field of view, lens terms and axis offset.
  CameraProfile& p = spec.profile;
  // Each row names an option, the float field of the true profile it sets, and inclusive limits.
  // The profile's current value is the default when the option is absent. The negated test also
  // rejects NaN. For example, --ev 90 fails because the limit is 89.9, and the message prints the
  // limits through std::to_string as "5.000000 to 89.900000".
  const struct {
    const char* name;
    float* field;
    double low, high;
  } camera[] = {{"az", &p.p_az, 0, 360},  {"ev", &p.p_ev, 5, 89.9},   {"rot", &p.p_rot, -180, 180},
                {"fov", &p.p_vx, 5, 180}, {"k2", &p.p_k2, -1, 1},     {"k3", &p.p_k3, -1, 1},
                {"k4", &p.p_k4, -1, 1},   {"dx", &p.p_dx, -100, 100}, {"dy", &p.p_dy, -100, 100}};
  for (const auto& c : camera) {
    double v = *c.field;
    if (!args.doubleValue(c.name, v, v, error)) return fail(error);
    if (!(v >= c.low && v <= c.high))
      return fail(std::string("--") + c.name + " is " + std::to_string(c.low) + " to " +
                  std::to_string(c.high));
    *c.field = static_cast<float>(v);
  }
  // The single clip uses the same seed as set mode, which is 1 unless --seed is given, as the help
  // states.
  spec.writeMask = !args.has("no-mask");
  spec.seed = options.seed;
  // The error_code form keeps create_directories from throwing, and ec is not looked at. If
  // generateClip returns false, the exit status is 1.
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  synth::ClipResult result;
  if (!synth::generateClip(spec, context, out, result)) return 1;
  if (!quiet)
    std::fprintf(stderr, "synth: %s (%d frames)\n", result.baseName.c_str(), result.frames);
  return 0;
}

// In the option table, options marked Number or WholeNumber are declared with that kind. --head,
// --tail and the rest are read in runSynth with the spec's values as defaults.
const CommandRegistration kRegistration({
    "synth",
    "write synthetic clips with known truth (test and demo sets)",
    "usage: kv2cli synth OUT [--preset test|demo] [--seed N]\n"
    "       kv2cli synth OUT --kind KIND [clip options]\n\n"
    "Writes clips into the directory OUT exactly as the capture program leaves them:\n"
    "the video (AVI, or WMV), the capture record <base>.xml, the peak-hold still\n"
    "<base>P.BMP, the capture mask <base>M.BMP and the capture log C<date>.csv, with\n"
    "<base>.truth.json beside each clip: the object's position, direction and\n"
    "magnitude in every frame or field, its angular velocity, the stars drawn and the\n"
    "class the system should give it (expected_class).\n\n"
    "Presets: 'test' is five small clips (320x240, about 40 frames), one of each kind;\n"
    "'demo' is a night of twelve clips at the default station and profile (Perseids,\n"
    "kappa Cygnids, southern delta Aquariids, sporadics, a plane, a flash, noise).\n"
    "The same --seed gives the same files byte for byte.\n\n"
    "examples:\n"
    "  kv2cli synth /tmp/night --preset demo\n"
    "  kv2cli synth /tmp/one --kind shower --stream PER --size 640x480 --interlace bbf1",
    {
        {"preset", true, "test or demo (default demo)", "NAME"},
        {"seed", true, "random seed (default 1)", "N"},
        {"stars", true, "star catalogue (default: the shipped Smap2000S.csv)", "FILE"},
        {"streams", true, "stream catalogue (default: the shipped J14.jx.csv, else built-in)",
         "FILE"},
        {"no-log", false, "do not write the capture log C<date>.csv", ""},
        {"wmv", false, "demo/test: write one clip as WMV", ""},
        {"kind", true, "one clip: shower, sporadic, plane, flash or noise", "KIND"},
        {"stream", true, "one clip: the stream code of a shower meteor", "CODE"},
        {"time", true, "one clip: clock time of the first frame (2026-08-12T21:00:00)", "TIME"},
        {"size", true, "one clip: frame size (default 640x480, up to 1920x1080)", "WxH"},
        {"fps", true, "one clip: frame rate (default 29.97)", "F", ValueKind::Number},
        {"interlace", true, "one clip: none, bbf0 or bbf1 (default none)", "MODE"},
        {"codec", true, "one clip: huffyuv, mjpeg, rawvideo, xvid or wmv2 (default huffyuv)",
         "NAME"},
        {"head", true, "one clip: frames before the event (default 30)", "N",
         ValueKind::WholeNumber},
        {"tail", true, "one clip: frames after it (default 30)", "N", ValueKind::WholeNumber},
        {"head-flash", true, "one clip: a head frame lit by a one-frame flash at one place", "K",
         ValueKind::WholeNumber},
        {"mag", true, "one clip: peak magnitude (default -1)", "M", ValueKind::Number},
        {"duration", true, "one clip: seconds the meteor shows (default 0.6)", "S",
         ValueKind::Number},
        {"velocity", true, "one clip: sporadic entry speed, km/s (default random)", "V",
         ValueKind::Number},
        {"no-mask", false, "one clip: no capture mask", ""},
        {"az", true, "one clip: true azimuth of the camera's axis (default 180)", "DEG",
         ValueKind::Number},
        {"ev", true, "one clip: true elevation of the axis (default 45)", "DEG", ValueKind::Number},
        {"rot", true, "one clip: true rotation about the axis (default 0)", "DEG",
         ValueKind::Number},
        {"fov", true, "one clip: true horizontal field of view (default 56)", "DEG",
         ValueKind::Number},
        {"k2", true, "one clip: true lens term k2 (default -0.03)", "K", ValueKind::Number},
        {"k3", true, "one clip: true lens term k3 (default 0.06)", "K", ValueKind::Number},
        {"k4", true, "one clip: true lens term k4 (default 0)", "K", ValueKind::Number},
        {"dx", true, "one clip: true axis offset from the image centre, x (default 0)", "PX",
         ValueKind::Number},
        {"dy", true, "one clip: true axis offset, y (default 0)", "PX", ValueKind::Number},
    },
    runSynth,
});

}  // namespace

}  // namespace kv2::cli
