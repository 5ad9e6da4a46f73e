// Synthetic clips analysed end to end the way kv2cli analyze does it: the
// program starts on a program directory, lists the night's clip directory,
// and "analyze all" selects each clip (capture record, capture log profile,
// mask), replays it through the filter library and writes its analysis
// record. The object rows are then held against each clip's truth file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "analysis/sky_vector.h"
#include "core/analysis_driver.h"
#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/clip_hooks.h"
#include "core/clip_list.h"
#include "core/clip_select.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "tests/support/program_home.h"
#include "tests/support/recording_ui.h"
#include "tests/synth/truth_json.h"
#include "tools/synth/synth_capture.h"
#include "tools/synth/synth_clip.h"
#include "video/replay_thread.h"

namespace kv2 {
namespace {

namespace fs = std::filesystem;
using test::JsonValue;
using test::parseTruth;

constexpr int kWidth = 320, kHeight = 240;

// The object row a clip's analysis left: its largest object, and how many.
struct AnalysedClip {
  int rows = 0;
  bool recordWritten = false;
  int fs = 0, fe = 0, sN = 0, pix = 0;
  int clipPixels = 0;  // lit pixels of the whole run
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, av = 0, raP = 0, dcP = 0;
  std::string cls;
};

struct Case {
  const char* name;
  synth::ObjectKind kind;
  bool interlaced;
  int bbf;
  synth::VideoCodec codec;
  uint64_t seed;
};

// Meteors of usual speed (10 to 25 degrees a second); the top-field-first
// one ends on a bright star the capture mask excludes.
const Case kMeteors[] = {
    {"progressive", synth::ObjectKind::Sporadic, false, 0, synth::VideoCodec::Huffyuv, 40},
    {"top field first", synth::ObjectKind::Sporadic, true, 0, synth::VideoCodec::Rawvideo, 46},
    {"bottom field first", synth::ObjectKind::Sporadic, true, 1, synth::VideoCodec::Huffyuv, 42},
    {"progressive mjpeg", synth::ObjectKind::Shower, false, 0, synth::VideoCodec::Mjpeg, 43},
};

// Writes one clip per case into night (a minute apart) with the night's
// capture log. Returns the base names in case order.
std::vector<std::string> writeNight(const std::string& night, const std::vector<Case>& cases) {
  synth::SynthContext context;
  synth::loadContext("", "", context);
  fs::create_directories(night);
  std::vector<std::string> names;
  std::string log = synth::captureLogHeader();
  int minute = 0;
  for (const Case& c : cases) {
    synth::ClipSpec spec;
    spec.kind = c.kind;
    spec.stream = c.kind == synth::ObjectKind::Shower ? "PER" : "";
    spec.start = synth::ClockTime{2026, 8, 12, 23, minute, 0.0, spec.profile.p_tz};
    spec.width = kWidth;
    spec.height = kHeight;
    spec.head = 12;
    spec.tail = 10;
    spec.interlaced = c.interlaced;
    spec.bbf = c.bbf;
    spec.codec = c.codec;
    spec.peakMag = -1.0;
    spec.duration = 0.5;
    spec.seed = c.seed;
    synth::ClipResult result;
    if (!synth::generateClip(spec, context, night, result)) return {};
    names.push_back(result.baseName);
    log += std::to_string(++minute) + "," + result.csvLine + "\n";
  }
  test::writeFile(night + "/C20260812.csv", log);
  return names;
}

// Starts the program on home, lists night as the one used directory and
// analyses every clip as kv2cli analyze does (automatic retries as autodl
// says). Returns the rows by clip name.
std::map<std::string, AnalysedClip> analyseNight(const std::string& home, const std::string& night,
                                                 int autodl = 1) {
  std::map<std::string, AnalysedClip> out;
  startupHooks().saveAtShutDown = false;
  const int started = startUpWithHome(home, nullptr, [&] {
    AppState& state = appState();
    CKTABLE& dirs = *state.clipDirs;
    for (int line = 0; line < dirs.lineCount(); ++line)
      if (dirs.IsLinePresent(line)) dirs.SetInt(line, DirCol::use, 0);
    const int dirLine = dirs.AppendLine();
    dirs.SetInt(dirLine, DirCol::use, 1);
    dirs.SetText(dirLine, DirCol::dir, night.c_str());
    state.settings.dirrange = 0;
    if (ReadDirectories(state) <= 0) return;
    state.settings.autodl = autodl;

    CReplayThread& replay = *state.replayThread;
    replay.installMessageHandlers();
    clipHooks().setClipVideo = [&replay](AppState&, const ClipVideo& video) {
      replay.useClipVideo(video);
    };
    AnalysisDriver& driver = analysisDriver();
    driver.selectClip = [](AppState& s, int line) { SelectClip(s, line, true); };
    driver.writeRecord = [](AppState& s) { return WriteAnalysisRecord(s); };
    std::map<int, bool> written;
    driver.clipFinished = [&](AppState&, int line) { written[line] = driver.recordWritten != 0; };
    state.currentClip = -1;
    analyzeAll(state);
    replay.removeMessageHandlers();
    driver = AnalysisDriver{};
    resetClipHooks();  // the hook refers to this start's replay thread

    CKTABLE& clips = *state.clips;
    CKTABLE& objects = *state.objects;
    for (int line = 0; line < clips.lineCount(); ++line) {
      if (!clips.IsLinePresent(line)) continue;
      AnalysedClip& a = out[clips.GetTextOrEmpty(line, ClipCol::clip_name)];
      a.recordWritten = written[line];
      a.clipPixels = clips.GetInt(line, ClipCol::pixs);
      int best = -1;
      for (int row = clips.GetInt(line, ClipCol::oline); row >= 0 && a.rows < 100;
           row = objects.GetInt(row, ObjCol::olinenext)) {
        ++a.rows;
        if (best < 0 || objects.GetInt(row, ObjCol::pix) > objects.GetInt(best, ObjCol::pix))
          best = row;
      }
      if (best < 0) continue;
      a.fs = objects.GetInt(best, ObjCol::fs);
      a.fe = objects.GetInt(best, ObjCol::fe);
      a.sN = objects.GetInt(best, ObjCol::sN);
      a.pix = objects.GetInt(best, ObjCol::pix);
      a.x1 = objects.GetFloat(best, ObjCol::x1);
      a.y1 = objects.GetFloat(best, ObjCol::y1);
      a.x2 = objects.GetFloat(best, ObjCol::x2);
      a.y2 = objects.GetFloat(best, ObjCol::y2);
      a.av = objects.GetFloat(best, ObjCol::av);
      a.raP = objects.GetFloat(best, ObjCol::raP);
      a.dcP = objects.GetFloat(best, ObjCol::dcP);
      a.cls = objects.GetTextOrEmpty(best, ObjCol::class_);
    }
  });
  EXPECT_EQ(started, 1);
  return out;
}

// Whether the capture mask (24-bit bottom-up BMP of kWidth x kHeight) sets
// the flag byte of the pixel nearest to (x, y), y counted from the bottom row.
bool masked(const std::string& bmp, double x, double y) {
  const long px = std::lround(x), py = std::lround(y);
  if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) return false;
  const size_t at = 54 + 3 * (static_cast<size_t>(py) * kWidth + px);
  return at < bmp.size() && bmp[at] != 0;
}

// Angle in degrees between two great circles given by their poles.
double poleAngle(const Vec3& a, const Vec3& b) {
  const double c = std::fabs(dot(a, b)) / std::sqrt(dot(a, a) * dot(b, b));
  return std::acos(std::min(1.0, c)) * kRadToDeg;
}

TEST(DriverAccuracy, FindsEachMeteorWhereItsTruthPutsIt) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  const std::string night = dir.file("night");
  const std::vector<Case> cases(std::begin(kMeteors), std::end(kMeteors));
  const std::vector<std::string> names = writeNight(night, cases);
  ASSERT_EQ(names.size(), cases.size()) << (ui.ui.messages.empty() ? "" : ui.ui.messages[0]);
  const auto analysed = analyseNight(home, night);
  ASSERT_EQ(analysed.size(), names.size());

  for (size_t i = 0; i < names.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const AnalysedClip& a = analysed.at(names[i]);
    EXPECT_TRUE(a.recordWritten);
    EXPECT_TRUE(fs::exists(night + "/" + names[i] + "A.XML"));
    JsonValue truth;
    ASSERT_TRUE(parseTruth(test::readFile(night + "/" + names[i] + ".truth.json"), truth));
    const auto& samples = truth.at("samples");
    // The first and last position the analysis can see: drawn, and not on
    // a pixel the capture mask excludes (a bright star).
    const std::string mask = test::readFile(night + "/" + names[i] + "M.BMP");
    int first = -1, last = -1;
    for (size_t k = 0; k < samples.size(); ++k)
      if (samples[k].at("visible").get<bool>() &&
          !masked(mask, samples[k].at("x").get<double>(), samples[k].at("y").get<double>())) {
        if (first < 0) first = static_cast<int>(k);
        last = static_cast<int>(k);
      }
    ASSERT_GE(first, 0);
    ASSERT_EQ(a.rows, 1);
    EXPECT_EQ(a.cls, c.kind == synth::ObjectKind::Shower ? "PER" : "spo");
    // fno counts fields in an interlaced clip and frames in a progressive one.
    const int twoFields = c.interlaced ? 2 : 1;
    EXPECT_NEAR(a.fs, first, twoFields);
    EXPECT_NEAR(a.fe, last, twoFields);
    ASSERT_LT(a.fe, static_cast<int>(samples.size()));
    const JsonValue& s1 = samples[a.fs];
    const JsonValue& s2 = samples[a.fe];
    ASSERT_TRUE(s1.at("visible").get<bool>() && s2.at("visible").get<bool>());
    EXPECT_LE(std::hypot(a.x1 - s1.at("x").get<double>(), a.y1 - s1.at("y").get<double>()), 1.5)
        << a.x1 << "," << a.y1 << " truth " << s1.at("x").get<double>() << ","
        << s1.at("y").get<double>();
    EXPECT_LE(std::hypot(a.x2 - s2.at("x").get<double>(), a.y2 - s2.at("y").get<double>()), 1.5)
        << a.x2 << "," << a.y2 << " truth " << s2.at("x").get<double>() << ","
        << s2.at("y").get<double>();
    const double av = truth.at("object").at("angular_velocity").get<double>();
    EXPECT_NEAR(a.av, av, 0.1 * av);
    // The true great circle through the first and last positions (J2000).
    const Vec3 truePole = cross(
        unitVector(samples[first].at("ra").get<double>(), samples[first].at("dec").get<double>()),
        unitVector(samples[last].at("ra").get<double>(), samples[last].at("dec").get<double>()));
    EXPECT_LT(poleAngle(unitVector(a.raP, a.dcP), truePole), 1.0)
        << "pole " << a.raP << " " << a.dcP;
  }
}

// At the clip's own detection level sensor noise leaves no trail, and the
// clip gets the one fallback row: a trail of one step (the largest noise
// speck, if any) holding every lit pixel of the run. (The automatic retries
// go down to 7 levels lower, where specks of noise can link into a trail.)
TEST(DriverAccuracy, NoiseOnlyClipGetsTheOneFallbackRow) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  const std::string night = dir.file("night");
  const std::vector<Case> cases = {
      {"noise only", synth::ObjectKind::None, false, 0, synth::VideoCodec::Huffyuv, 44},
      {"noise only, interlaced", synth::ObjectKind::None, true, 1, synth::VideoCodec::Mjpeg, 45}};
  const std::vector<std::string> names = writeNight(night, cases);
  ASSERT_EQ(names.size(), cases.size()) << (ui.ui.messages.empty() ? "" : ui.ui.messages[0]);
  const auto analysed = analyseNight(home, night, 0);
  ASSERT_EQ(analysed.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const AnalysedClip& a = analysed.at(names[i]);
    EXPECT_TRUE(a.recordWritten);
    EXPECT_EQ(a.rows, 1);
    EXPECT_EQ(a.sN, 1);
    EXPECT_EQ(a.fs, a.fe);
    EXPECT_EQ(a.pix, a.clipPixels);
    EXPECT_EQ(a.cls, a.pix > 0 ? "__noise" : "__none");
  }
}

}  // namespace
}  // namespace kv2
