// The test preset written to disk: every file of every clip, the truth
// agreeing with the decoded video, the peak-hold still, reproducibility.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "tests/support/recording_ui.h"
#include "tests/synth/decoded_clip.h"
#include "tests/synth/truth_json.h"
#include "tools/synth/synth_clip.h"

namespace kv2::test {
namespace {

namespace fs = std::filesystem;

// TestSet bundles a temporary directory, the parsed truth files found in it, and the clip count
// that generateSet reported. The tests read the truths in the order writeTestSet leaves them.
struct TestSet {
  TempDir dir;
  std::vector<JsonValue> truths;
  int written = 0;
};

// Writes the "test" preset with the given seed into set.dir, then parses every file ending in
// ".truth.json". ASSERT_TRUE in a void helper only returns from this function, so a parse failure
// leaves fewer truths and the caller's size assertions fail.
void writeTestSet(TestSet& set, uint64_t seed = 1) {
  synth::SynthContext context;
  synth::loadContext("", "", context);
  synth::SetOptions options;
  options.preset = "test";
  options.seed = seed;
  set.written = synth::generateSet(options, context, set.dir.path());
  // directory_iterator gives no defined order, which is why the truths are sorted afterwards.
  for (const auto& entry : fs::directory_iterator(set.dir.path())) {
    std::string name = entry.path().filename().string();
    // 11 is the length of ".truth.json". The size > 11 check keeps substr in range and requires at
    // least one character before the suffix.
    if (name.size() > 11 && name.substr(name.size() - 11) == ".truth.json") {
      JsonValue v;
      ASSERT_TRUE(parseTruth(readFile(entry.path().string()), v)) << name;
      set.truths.push_back(std::move(v));
    }
  }
  // Sorting by "clip" gives every run the same truth order, whatever order the directory listing
  // returned.
  std::sort(set.truths.begin(), set.truths.end(), [](const JsonValue& a, const JsonValue& b) {
    return a.at("clip").get<std::string>() < b.at("clip").get<std::string>();
  });
}

TEST(SynthClipSet, TestPresetWritesEveryFileOfEachClip) {
  ScopedRecordingUi ui;
  TestSet set;
  writeTestSet(set);
  ASSERT_EQ(set.written, 5);
  ASSERT_EQ(set.truths.size(), 5u);
  std::set<std::string> classes;
  for (const JsonValue& t : set.truths) {
    const std::string base = t.at("clip").get<std::string>();
    // Each clip's base name must be exactly 16 characters, and its video, XML, "P.BMP" and "M.BMP"
    // files must all exist.
    EXPECT_EQ(base.size(), 16u);
    for (const std::string& name :
         {t.at("video").get<std::string>(), base + ".xml", base + "P.BMP", base + "M.BMP"})
      EXPECT_TRUE(fs::exists(set.dir.file(name))) << name;
    // Numbers in the truth JSON come back as double and are truncated to int here.
    const int w = static_cast<int>(t.at("width").get<double>()),
              h = static_cast<int>(t.at("height").get<double>());
    // The expected still size is a 54-byte header plus 3 bytes per pixel, with no room for row
    // padding. For example, a 320×240 clip gives 54 + 230400 = 230454 bytes.
    EXPECT_EQ(fs::file_size(set.dir.file(base + "P.BMP")), 54u + 3u * w * h);
    const int frames = static_cast<int>(t.at("frames").get<double>());
    // An interlaced clip carries one sample per field, so a 50-frame clip has 100 samples, while a
    // progressive one has 50.
    const size_t perFrame = t.at("interlaced").get<bool>() ? 2 : 1;
    EXPECT_EQ(t.at("samples").size(), perFrame * frames) << base;
    // frames must exceed head + tail, so at least one frame lies between them.
    EXPECT_GT(frames, t.at("head").get<double>() + t.at("tail").get<double>());
    classes.insert(t.at("expected_class").get<std::string>());
  }
  // The five clips must cover exactly these five expected classes, one each.
  EXPECT_EQ(classes, (std::set<std::string>{"PER", "spo", "__slow", "__flash", "__none"}));
  // One capture log per capture date, one line per clip after the header.
  std::string evening = readFile(set.dir.file("C20260812.csv"));
  std::string morning = readFile(set.dir.file("C20260813.csv"));
  // Each log holds one header line plus its clips' lines, so the two logs together count 5 clip
  // newlines and 2 header newlines. This assumes every line ends in '\n'.
  EXPECT_EQ(std::count(evening.begin(), evening.end(), '\n') +
                std::count(morning.begin(), morning.end(), '\n'),
            5 + 2);
  // No temporary file is left behind.
  for (const auto& entry : fs::directory_iterator(set.dir.path()))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

// Centroid of the bright pixels around a position, on the rows of one field.
bool brightSpotNear(const DecodedClip& clip, int frame, double x, double y, int parity, double& cx,
                    double& cy, int& peak) {
  // The window spans r = 7 pixels each side of the truncated position, 15×15 at most. Parity -1
  // keeps all rows, while 0 or 1 keeps only rows whose low bit matches, that is, one field.
  const int r = 7;
  // lo starts at 255 and peak at 0, so the first pixel sets both. If no pixel of the window lies
  // in the image, peak - lo is -255 and the function returns false with cx and cy untouched.
  int lo = 255;
  peak = 0;
  for (int yy = static_cast<int>(y) - r; yy <= static_cast<int>(y) + r; ++yy) {
    if (yy < 0 || yy >= clip.height || (parity >= 0 && (yy & 1) != parity)) continue;
    for (int xx = static_cast<int>(x) - r; xx <= static_cast<int>(x) + r; ++xx) {
      if (xx < 0 || xx >= clip.width) continue;
      int v = clip.at(frame, xx, yy);
      peak = std::max(peak, v);
      lo = std::min(lo, v);
    }
  }
  // A contrast under 20 grey levels counts as no spot.
  if (peak - lo < 20) return false;
  // level sits 30% of the contrast below the peak. With peak 200 and lo 50, level is 155, so only
  // pixels above 155 count, each weighted by its excess. The peak pixel alone adds at least 0.3 ×
  // 20 = 6, so sw is positive when the divisions run.
  double level = peak - 0.3 * (peak - lo), sw = 0, sx = 0, sy = 0;
  // The second pass repeats the first pass's window and row filter, so the weights come from the
  // same pixels that set peak and lo.
  for (int yy = static_cast<int>(y) - r; yy <= static_cast<int>(y) + r; ++yy) {
    if (yy < 0 || yy >= clip.height || (parity >= 0 && (yy & 1) != parity)) continue;
    for (int xx = static_cast<int>(x) - r; xx <= static_cast<int>(x) + r; ++xx) {
      if (xx < 0 || xx >= clip.width) continue;
      double v = clip.at(frame, xx, yy) - level;
      if (v < 0) continue;
      sw += v;
      sx += v * xx;
      sy += v * yy;
    }
  }
  cx = sx / sw;
  cy = sy / sw;
  return true;
}

TEST(SynthClipSet, ObjectInTheVideoSitsAtTheTruthPosition) {
  ScopedRecordingUi ui;
  TestSet set;
  writeTestSet(set);
  ASSERT_EQ(set.truths.size(), 5u);
  for (const JsonValue& t : set.truths) {
    // Noise clips carry no object to locate, so they are skipped.
    if (t.at("kind").get<std::string>() == "noise") continue;
    DecodedClip clip;
    ASSERT_TRUE(decodeClip(set.dir.file(t.at("video").get<std::string>()), clip))
        << t.at("video").get<std::string>();
    ASSERT_EQ(clip.frames.size(), static_cast<size_t>(t.at("frames").get<double>()));
    const bool interlaced = t.at("interlaced").get<bool>();
    const int bbf = static_cast<int>(t.at("bbf").get<double>());
    int checked = 0;
    for (const JsonValue& s : t.at("samples")) {
      // Only visible samples with mag at most 3 are checked; higher magnitudes are fainter.
      if (!s.at("visible").get<bool>() || s.at("mag").get<double>() > 3.0) continue;
      // For "plane" clips, only samples whose index is a multiple of 5 are checked.
      if (t.at("kind").get<std::string>() == "plane" &&
          static_cast<int>(s.at("index").get<double>()) % 5)
        continue;
      int parity = -1;
      // This maps the sample's field to a row parity. With bbf 0, field 0 gives (true == true),
      // that is, parity 1 (odd rows); with bbf 1, field 0 gives parity 0. Field 1 always takes the
      // other parity.
      if (interlaced) parity = (s.at("field").get<double>() == 0) == (bbf == 0) ? 1 : 0;
      double cx, cy;
      int peak;
      const int frame = static_cast<int>(s.at("frame").get<double>());
      ASSERT_TRUE(brightSpotNear(clip, frame, s.at("x").get<double>(), s.at("y").get<double>(),
                                 parity, cx, cy, peak))
          << t.at("clip").get<std::string>() << " sample " << s.at("index").get<double>();
      double tolerance = interlaced ? 3.0 : 2.5;  // one field holds every other row
      EXPECT_NEAR(cx, s.at("x").get<double>(), tolerance)
          << t.at("clip").get<std::string>() << " sample " << s.at("index").get<double>();
      EXPECT_NEAR(cy, s.at("y").get<double>(), tolerance)
          << t.at("clip").get<std::string>() << " sample " << s.at("index").get<double>();
      ++checked;
    }
    // Each located clip must have had at least one sample pass the filters, so a clip whose
    // samples are all skipped still fails.
    EXPECT_GT(checked, 0) << t.at("clip").get<std::string>();
  }
}

// This builds one interlaced sporadic clip per bbf value with generateClip, rather than through a
// preset. It then checks that each field's rows show the object at that field's own sample
// position.
TEST(SynthClipSet, EachFieldShowsTheObjectAtItsOwnInstant) {
  ScopedRecordingUi ui;
  synth::SynthContext context;
  context.streams = synth::builtInStreams();
  for (int bbf : {0, 1}) {
    TempDir dir;
    synth::ClipSpec spec;
    spec.kind = synth::ObjectKind::Sporadic;
    spec.start = {2026, 8, 12, 22, 0, 0.0, spec.profile.p_tz};
    spec.interlaced = true;
    spec.bbf = bbf;
    spec.velocity = 68;
    // A bright peak magnitude keeps many samples under the mag ≤ 2 filter below.
    spec.peakMag = -1.5;
    spec.head = 10;
    spec.tail = 5;
    spec.writeMask = false;
    spec.seed = 3 + bbf;
    synth::ClipResult result;
    // generateClip returns 1 when the clip is written; the refusal test below expects 0.
    ASSERT_EQ(synth::generateClip(spec, context, dir.path(), result), 1);
    JsonValue t;
    ASSERT_TRUE(parseTruth(readFile(dir.file(result.baseName + ".truth.json")), t));
    DecodedClip clip;
    ASSERT_TRUE(decodeClip(dir.file(result.videoFile), clip));
    int checked = 0;
    const auto& samples = t.at("samples");
    // Samples are read in pairs (i, i+1) as the two fields of one frame. The i + 1 < size bound
    // drops an unpaired last sample.
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
      const JsonValue& first = samples[i];
      const JsonValue& second = samples[i + 1];
      if (!first.at("visible").get<bool>() || !second.at("visible").get<bool>()) continue;
      // Both instants must be bright enough to stand out of the noise of one field.
      if (std::max(first.at("mag").get<double>(), second.at("mag").get<double>()) > 2) continue;
      // Pairs whose two positions are under 2 pixels apart are skipped, since the two centroids
      // could not tell them apart.
      if (std::hypot(second.at("x").get<double>() - first.at("x").get<double>(),
                     second.at("y").get<double>() - first.at("y").get<double>()) < 2)
        continue;
      // The rows of the field that comes first show the object at the first instant,
      // the other rows at the second.
      int firstParity = bbf == 0 ? 1 : 0;
      const int frame = static_cast<int>(first.at("frame").get<double>());
      double cx, cy;
      int peak;
      // Each field's centroid must lie nearer to its own instant's position than to the other
      // instant's.
      ASSERT_TRUE(brightSpotNear(clip, frame, first.at("x").get<double>(),
                                 first.at("y").get<double>(), firstParity, cx, cy, peak));
      EXPECT_LT(std::hypot(cx - first.at("x").get<double>(), cy - first.at("y").get<double>()),
                std::hypot(cx - second.at("x").get<double>(), cy - second.at("y").get<double>()))
          << "bbf " << bbf << " frame " << frame;
      ASSERT_TRUE(brightSpotNear(clip, frame, second.at("x").get<double>(),
                                 second.at("y").get<double>(), 1 - firstParity, cx, cy, peak));
      EXPECT_LT(std::hypot(cx - second.at("x").get<double>(), cy - second.at("y").get<double>()),
                std::hypot(cx - first.at("x").get<double>(), cy - first.at("y").get<double>()))
          << "bbf " << bbf << " frame " << frame;
      ++checked;
    }
    // More than 3 pairs must have been checked for each bbf value.
    EXPECT_GT(checked, 3) << "bbf " << bbf;
    // The clip's XML record must carry the bbf attribute with the value used.
    EXPECT_NE(readFile(dir.file(result.baseName + ".xml")).find("bbf=\"" + std::to_string(bbf)),
              std::string::npos);
  }
}

TEST(SynthClipSet, PeakStillHoldsTheBrightestValueOfEveryPixel) {
  ScopedRecordingUi ui;
  TestSet set;
  writeTestSet(set);
  int checked = 0;
  for (const JsonValue& t : set.truths) {
    // Lossless codecs only: the still is made from the frames before coding.
    if (t.at("codec").get<std::string>() != "huffyuv" &&
        t.at("codec").get<std::string>() != "rawvideo")
      continue;
    int w, h;
    std::vector<std::vector<uint8_t>> frames;
    ASSERT_TRUE(decodeClipBgr(set.dir.file(t.at("video").get<std::string>()), w, h, frames));
    // The expected still is the per-byte maximum over all decoded frames. It is compared byte for
    // byte with the BMP data after its 54-byte header, so the still's rows must be in
    // decodeClipBgr's order and unpadded.
    std::vector<uint8_t> peak(static_cast<size_t>(w) * h * 3, 0);
    for (const auto& f : frames)
      for (size_t i = 0; i < peak.size(); ++i) peak[i] = std::max(peak[i], f[i]);
    std::string bmp = readFile(set.dir.file(t.at("clip").get<std::string>() + "P.BMP"));
    ASSERT_EQ(bmp.size(), 54 + peak.size());
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_TRUE(
        std::equal(peak.begin(), peak.end(), reinterpret_cast<const uint8_t*>(bmp.data()) + 54))
        << t.at("clip").get<std::string>();
    ++checked;
  }
  // At least two of the preset's clips must use a lossless codec for this check to mean anything.
  EXPECT_GE(checked, 2);
}

// Two sets made from seed 7 must match file by file, and the seed-8 set must differ in at least
// one file.
TEST(SynthClipSet, SameSeedGivesTheSameBytes) {
  ScopedRecordingUi ui;
  TestSet a, b, c;
  writeTestSet(a, 7);
  writeTestSet(b, 7);
  writeTestSet(c, 8);
  ASSERT_EQ(a.written, 5);
  int files = 0;
  bool anyDiffers = false;
  for (const auto& entry : fs::directory_iterator(a.dir.path())) {
    std::string name = entry.path().filename().string();
    EXPECT_EQ(readFile(entry.path().string()), readFile(b.dir.file(name))) << name;
    if (fs::exists(c.dir.file(name)) &&
        readFile(entry.path().string()) != readFile(c.dir.file(name)))
      anyDiffers = true;
    // A file name that is absent from the seed-8 set also counts as a difference.
    if (!fs::exists(c.dir.file(name))) anyDiffers = true;
    ++files;
  }
  // At least five files per clip for the five clips, that is, 25 or more.
  EXPECT_GE(files, 5 * 5);
  EXPECT_TRUE(anyDiffers);
}

TEST(SynthClipSet, ShowerMeteorMovesAwayFromItsRadiantOnItsGreatCircle) {
  ScopedRecordingUi ui;
  TestSet set;
  writeTestSet(set);
  int checked = 0;
  for (const JsonValue& t : set.truths) {
    if (t.at("kind").get<std::string>() != "shower" &&
        t.at("kind").get<std::string>() != "sporadic")
      continue;
    const JsonValue& o = t.at("object");
    synth::Vec3 pole =
        synth::unitFromLonLat(o.at("pole_az").get<double>(), o.at("pole_el").get<double>());
    synth::Vec3 radiant =
        synth::unitFromLonLat(o.at("radiant_az").get<double>(), o.at("radiant_el").get<double>());
    // The pole must be perpendicular to the radiant within 1e-4, so the radiant lies on the great
    // circle around that pole.
    EXPECT_NEAR(synth::dot(pole, radiant), 0.0, 1e-4) << t.at("clip").get<std::string>();
    // Starting at -1 lets the first visible sample pass, since angular distance is never negative.
    // Each later sample must then be strictly farther from the radiant.
    double previous = -1;
    for (const JsonValue& s : t.at("samples")) {
      if (!s.at("visible").get<bool>()) continue;
      double d = synth::angularDistanceDeg(s.at("az").get<double>(), s.at("el").get<double>(),
                                           o.at("radiant_az").get<double>(),
                                           o.at("radiant_el").get<double>());
      EXPECT_GT(d, previous) << t.at("clip").get<std::string>();
      previous = d;
      // Equatorial and horizontal positions of a sample agree.
      double az, el;
      // This converts the sample's ra/dec to horizontal coordinates using the clip's mjd_tt,
      // lst_deg and p_lat. The result must land within 1e-3 degrees of the stored az/el.
      synth::equatorialToHorizontal(t.at("mjd_tt").get<double>(), t.at("lst_deg").get<double>(),
                                    t.at("profile").at("p_lat").get<double>(),
                                    s.at("ra").get<double>(), s.at("dec").get<double>(), az, el);
      EXPECT_NEAR(
          synth::angularDistanceDeg(az, el, s.at("az").get<double>(), s.at("el").get<double>()),
          0.0, 1e-3);
    }
    ++checked;
  }
  // Exactly two of the five preset clips are shower or sporadic.
  EXPECT_EQ(checked, 2);
}

TEST(SynthClipSet, UnknownPresetAndUnwritableDirectoryAreReported) {
  ScopedRecordingUi ui;
  synth::SynthContext context;
  context.streams = synth::builtInStreams();
  synth::SetOptions options;
  options.preset = "nightly";
  TempDir dir;
  // An unknown preset writes nothing and reports exactly one message containing "unknown preset".
  EXPECT_EQ(synth::generateSet(options, context, dir.path()), 0);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_NE(ui.ui.messages[0].find("unknown preset"), std::string::npos);
  options.preset = "test";
  // A plain file named "plain" makes "plain/sub" impossible to create as a directory. The second
  // call must therefore return 0 and add exactly one more message.
  writeFile(dir.file("plain"), "x");
  EXPECT_EQ(synth::generateSet(options, context, dir.file("plain") + "/sub"), 0);
  EXPECT_EQ(ui.ui.messages.size(), 2u);
}

}  // namespace
}  // namespace kv2::test

namespace kv2::test {
namespace {

// Each case changes one field of a default spec. generateClip must then return 0, report exactly
// one message, and leave the directory empty. The UI and directory are made anew per case, so
// counts do not accumulate.
TEST(SynthClip, BadClipDescriptionsAreRefusedWithoutLeavingFiles) {
  struct Case {
    const char* what;
    void (*change)(synth::ClipSpec&);
  };
  // Each value sits just past an accepted one: 1922 and 1082 exceed the 1920×1080 frame that the
  // next test writes, and 641 is odd.
  const Case cases[] = {
      {"odd width", [](synth::ClipSpec& s) { s.width = 641; }},
      {"too wide", [](synth::ClipSpec& s) { s.width = 1922; }},
      {"too high", [](synth::ClipSpec& s) { s.height = 1082; }},
      {"frame rate", [](synth::ClipSpec& s) { s.fps = 0.5; }},
      {"head", [](synth::ClipSpec& s) { s.head = -1; }},
      {"unknown stream",
       [](synth::ClipSpec& s) {
         s.kind = synth::ObjectKind::Shower;
         s.stream = "XYZ";
       }},
  };
  synth::SynthContext context;
  context.streams = synth::builtInStreams();
  for (const Case& c : cases) {
    ScopedRecordingUi ui;
    TempDir dir;
    synth::ClipSpec spec;
    spec.start = {2026, 8, 12, 21, 0, 0.0, 21600};
    c.change(spec);
    synth::ClipResult result;
    EXPECT_EQ(synth::generateClip(spec, context, dir.path(), result), 0) << c.what;
    EXPECT_EQ(ui.ui.messages.size(), 1u) << c.what;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.what;
  }
}

// This writes the largest accepted frame, 1920×1080, with the Wmv2 codec and no mask.
TEST(SynthClip, LargestFrameAndWmvAreWritten) {
  ScopedRecordingUi ui;
  synth::SynthContext context;
  context.streams = synth::builtInStreams();
  TempDir dir;
  synth::ClipSpec spec;
  spec.start = {2026, 8, 12, 21, 0, 0.0, 21600};
  spec.kind = synth::ObjectKind::Flash;
  spec.width = 1920;
  spec.height = 1080;
  spec.head = 3;
  spec.tail = 2;
  spec.codec = synth::VideoCodec::Wmv2;
  spec.writeMask = false;
  synth::ClipResult result;
  ASSERT_EQ(synth::generateClip(spec, context, dir.path(), result), 1);
  // The file name follows the start time and ends in .wmv.
  EXPECT_EQ(result.videoFile, "M20260812_210000.wmv");
  DecodedClip clip;
  ASSERT_TRUE(decodeClip(dir.file(result.videoFile), clip));
  EXPECT_EQ(clip.width, 1920);
  EXPECT_EQ(clip.height, 1080);
  // Six frames decode, one more than head 3 plus tail 2.
  EXPECT_EQ(clip.frames.size(), 6u);
  // With writeMask false, no "M.BMP" file is written.
  EXPECT_FALSE(std::filesystem::exists(dir.file("M20260812_210000M.BMP")));
  // A successful clip reports no messages.
  EXPECT_TRUE(ui.ui.messages.empty());
}

}  // namespace
}  // namespace kv2::test
