// Synthetic clips through detection, trail measurement, classification and
// trajectory: shower meteors take their stream's code, a sporadic meteor
// stays "spo", a plane is slow, flashes are told by their size, a bent path
// is curved; the ground points of a shower meteor lie where the truth's
// geometry puts them at its height.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/classification_ops.h"
#include "analysis/frame_acquisition.h"
#include "analysis/object_rows.h"
#include "analysis/sky_mapping.h"
#include "analysis/sky_vector.h"
#include "analysis/trail_linking.h"
#include "analysis/trail_positions.h"
#include "astro/lens_model.h"
#include "astro/station_geometry.h"
#include "core/app_state.h"
#include "core/startup_catalogue.h"
#include "core/storage/cell_table.h"
#include "core/storage/string_pool.h"
#include "core/storage/table_schemas.h"
#include "tests/support/recording_ui.h"
#include "tests/synth/decoded_clip.h"
#include "tests/synth/truth_json.h"
#include "tools/synth/synth_clip.h"

namespace kv2::test {
namespace {

// The truth's camera and clip time as the analysis sees them.
class TruthMapping : public SkyMapping {
 public:
  // The radial table is built once, from the profile and the width. Both pixel conversions below
  // then use it.
  TruthMapping(const CameraProfile& p, int w, int h, double mjdTt, double lst)
      : profile_(p), w_(w), h_(h), mjdTt_(mjdTt), lst_(lst) {
    buildRadialTable(profile_, w_, &tables_.radial);
  }
  void pixelToHorizontal(double x, double y, double* az, double* ev) const override {
    // The kv2:: qualifier calls the free conversion function instead of this override of the same
    // name.
    kv2::pixelToHorizontal(profile_, w_, h_, &tables_, x, y, az, ev);
  }
  void horizontalToEquatorial(double az, double ev, double* ra, double* dec) const override {
    kv2::horizontalToEquatorial(&cache_, mjdTt_, lst_, profile_.p_lat, az, ev, ra, dec);
  }
  void equatorialToHorizontal(double ra, double dec, double* az, double* ev) const override {
    kv2::equatorialToHorizontal(&cache_, mjdTt_, lst_, profile_.p_lat, ra, dec, az, ev);
  }
  bool projectToPixel(double az, double ev, double* x, double* y) const override {
    // A nonzero result from the free function becomes true.
    return kv2::projectToPixel(profile_, w_, h_, &tables_, az, ev, x, y) != 0;
  }

 private:
  CameraProfile profile_;
  int w_, h_;
  double mjdTt_, lst_;
  // Both tables are mutable so that the const overrides can pass them on as writable pointers.
  mutable LensTables tables_;
  mutable PrecessionMatrix cache_;
};

// Turns the capture mask file into one byte per pixel: 1 where the first colour byte is nonzero or
// the second is zero, else 0. It skips a 54-byte header and reads 3 bytes per pixel with no gap
// between rows. That fits widths whose rows fill whole 4-byte groups, such as 320 × 3 = 960.
std::vector<uint8_t> maskFromCaptureMask(const std::string& bmp, int w, int h) {
  std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
  // A file too short for the frame gives a mask of all zeros.
  if (bmp.size() < 54 + mask.size() * 3) return mask;
  const uint8_t* px = reinterpret_cast<const uint8_t*>(bmp.data()) + 54;
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = (px[3 * i] != 0 || px[3 * i + 1] == 0) ? 1 : 0;
  return mask;
}

// A row or trail of -1 means analyse stopped before that step; log holds what classification
// wrote.
struct Analysed {
  JsonValue truth;
  int row = -1;
  int trail = -1;
  std::string log;
};

class ClassifySynth : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAppState();
    AppState& state = appState();
    synth::loadContext("", "", context);
    buildSolarMonthTable(&state.astro.solarMonths);
    state.clips = CreateTable(clipSchema);
    state.objects = CreateTable(objectSchema);
    state.streams = CreateTable(streamSchema);
    // One line is added to the stream table before the catalogue is loaded into it.
    state.streams->AppendLine();
    ASSERT_GT(state.streams->LoadCsv(context.streamSource, kCsvCatalogue), 0);
    // The catalogue is completed for 2026, the year every clip spec below uses.
    completeStreamCatalogue(*state.streams, state.astro.solarMonths, 2026);
  }
  void TearDown() override { resetAppState(); }

  synth::ClipSpec spec(synth::ObjectKind kind, const char* stream, int month, int day, int hour,
                       double peakMag, uint64_t seed) {
    synth::ClipSpec c;
    c.kind = kind;
    c.stream = stream;
    // Every clip starts at minute 10, in the time zone of the default profile.
    c.start = synth::ClockTime{2026, month, day, hour, 10, 0.0, c.profile.p_tz};
    c.width = 320;
    c.height = 240;
    c.head = 12;
    c.tail = 10;
    c.codec = synth::VideoCodec::Rawvideo;
    c.peakMag = peakMag;
    c.duration = 0.5;
    c.seed = seed;
    return c;
  }

  // Generates the clip, detects and measures its largest trail, and classes
  // and places its object row.
  Analysed analyse(const synth::ClipSpec& c, double bend = 0) {
    Analysed out;
    synth::ClipResult result;
    // A zero result means the clip was not made; the last message to the recording UI tells why.
    if (!synth::generateClip(c, context, dir.path(), result)) {
      ADD_FAILURE() << "clip not generated: "
                    << (ui.ui.messages.empty() ? "" : ui.ui.messages.back());
      return out;
    }
    parseTruth(readFile(dir.file(result.baseName + ".truth.json")), out.truth);
    const JsonValue& t = out.truth;
    AppState& state = appState();
    const JsonValue& p = t.at("profile");
    CameraProfile& profile = state.settings.profile;
    // The profile is reset before being filled from the truth, so no value from an earlier call
    // carries over. Each comma-joined line sets several fields in one statement.
    profile = CameraProfile{};
    profile.p_lng = p.at("p_lng").get<double>(), profile.p_lat = p.at("p_lat").get<double>(),
    profile.p_alt = p.at("p_alt").get<double>();
    profile.p_az = p.at("p_az").get<double>(), profile.p_ev = p.at("p_ev").get<double>(),
    profile.p_rot = p.at("p_rot").get<double>();
    profile.p_vx = p.at("p_vx").get<double>(), profile.p_yx = p.at("p_yx").get<double>();
    profile.p_dx = p.at("p_dx").get<double>(), profile.p_dy = p.at("p_dy").get<double>();
    profile.p_k4 = p.at("p_k4").get<double>(), profile.p_k3 = p.at("p_k3").get<double>(),
    profile.p_k2 = p.at("p_k2").get<double>();
    profile.p_atc = p.at("p_atc").get<double>();
    state.astro.clipTime.mjdTt = t.at("mjd_tt").get<double>();
    // A Julian date is the modified Julian date plus 2400000.5.
    state.astro.clipTime.jdTt = t.at("mjd_tt").get<double>() + 2400000.5;
    state.astro.clipTime.lstDeg = t.at("lst_deg").get<double>();

    int w, h;
    std::vector<std::vector<uint8_t>> frames;
    if (!decodeClipBgr(dir.file(t.at("video").get<std::string>()), w, h, frames)) {
      ADD_FAILURE() << "cannot decode " << t.at("video").get<std::string>();
      return out;
    }
    AnalysisRun& run = state.analysis;
    EXPECT_EQ(prepareRun(run, w, h), 1);
    AnalysisParams params;
    params.inter = t.at("interlaced").get<bool>() ? 1 : 0;
    params.bbf = static_cast<int>(t.at("bbf").get<double>());
    params.vx = profile.p_vx;
    std::vector<uint8_t> mask =
        maskFromCaptureMask(readFile(dir.file(t.at("clip").get<std::string>() + "M.BMP")), w, h);
    resetRun(run, params, mask.data());
    ClipTiming timing{t.at("fps").get<double>(), static_cast<int>(t.at("frames").get<double>()),
                      static_cast<int>(t.at("head").get<double>()),
                      static_cast<int>(t.at("tail").get<double>())};
    setBounds(run, timing, -1, -1);
    for (const auto& frame : frames) acquireFrame(run, frame.data());
    linkTrails(run);
    // Picks the non-empty trail with the largest count. On a tie the earlier trail is kept.
    for (int i = 0; i < run.trailCount; ++i)
      if (run.trails[i].len > 0 &&
          (out.trail < 0 || run.trails[i].count > run.trails[out.trail].count))
        out.trail = i;
    if (out.trail < 0) {
      ADD_FAILURE() << "no trail";
      return out;
    }
    // The bend moves the detected centres before measurement, so classification sees the curved
    // path.
    if (bend != 0) bendTrail(run, run.trails[out.trail], bend);
    const TruthMapping mapping(profile, w, h, t.at("mjd_tt").get<double>(),
                               t.at("lst_deg").get<double>());
    // A fresh clip line with oline -1 is made current, then the object row measured from the trail
    // is appended to it.
    const int clip = state.clips->AppendLine();
    state.clips->SetInt(clip, ClipCol::oline, -1);
    state.currentClip = clip;
    const TrailRow r = measureTrail(run, out.trail, mapping, timing.head, nullptr);
    out.row = appendObjectRow(*state.objects, *state.clips, clip, r);
    // Classification writes its reasoning to this file, which is read back to show with a failed
    // check.
    FILE* log = std::fopen(dir.file("log.txt").c_str(), "w");
    classifyAndPlaceObject(state, out.row, log);
    std::fclose(log);
    out.log = readFile(dir.file("log.txt"));
    return out;
  }

  // Moves the trail's centres sideways along a parabola, `bend` pixels at the middle.
  static void bendTrail(AnalysisRun& run, const Trail& t, double bend) {
    // Shifts each centre at right angles to the line from the first to the last centre, by bend ×
    // 4u(1 − u). For a trail of 5, u runs 0, 0.25, 0.5, 0.75, 1, so the shifts are 0, 0.75, 1,
    // 0.75 and 0 times the bend. This needs at least two objects and distinct end points, since it
    // divides by len − 1 and by the length n.
    FieldObject& a = run.objects[t.objects[0]];
    FieldObject& b = run.objects[t.objects[t.len - 1]];
    const double dx = b.xc - a.xc, dy = b.yc - a.yc, n = std::hypot(dx, dy);
    for (int i = 0; i < t.len; ++i) {
      const double u = static_cast<double>(i) / (t.len - 1);
      FieldObject& o = run.objects[t.objects[i]];
      o.xc += -dy / n * bend * 4 * u * (1 - u);
      o.yc += dx / n * bend * 4 * u * (1 - u);
    }
  }

  // Returns an empty class when no row was made.
  std::string cls(const Analysed& a) {
    return a.row < 0 ? "" : appState().objects->GetTextOrEmpty(a.row, ObjCol::class_);
  }
  // There is no check that a row exists, so callers assert that it does first.
  float col(const Analysed& a, int c) { return appState().objects->GetFloat(a.row, c); }

  ScopedRecordingUi ui;
  TempDir dir;
  synth::SynthContext context;
};

// The ground point, at height H, under the point of the truth's path (its
// great circle) nearest to the direction (az, ev).
void truthGroundPoint(const JsonValue& truth, double az, double ev, double H, double* lng,
                      double* lat) {
  // The unit vector for azimuth a and elevation e is (cos e cos a, cos e sin a, sin e).
  auto unit = [](double a, double e) {
    return Vec3{std::cos(e * kDegToRad) * std::cos(a * kDegToRad),
                std::cos(e * kDegToRad) * std::sin(a * kDegToRad), std::sin(e * kDegToRad)};
  };
  const Vec3 pole = unit(truth.at("object").at("pole_az").get<double>(),
                         truth.at("object").at("pole_el").get<double>());
  const Vec3 d = unit(az, ev);
  // Removing the part of d that lies along the path's pole leaves its projection onto the plane of
  // the great circle, which is the nearest point of the path.
  const double k = dot(d, pole);
  const Vec3 onPath{d.x - k * pole.x, d.y - k * pole.y, d.z - k * pole.z};
  double pathAz, pathEv;
  toRaDec(onPath, &pathAz, &pathEv);
  const JsonValue& p = truth.at("profile");
  // The distance along the ground from the station to where the sight line at pathEv reaches
  // height H. destinationPointSigned then walks that central angle from the station along pathAz.
  const RangeToHeight r =
      rangeToHeight(p.at("p_lat").get<double>(), p.at("p_alt").get<double>(), pathEv, H);
  destinationPointSigned(p.at("p_lng").get<double>(), p.at("p_lat").get<double>(), pathAz,
                         r.centralAngleDeg, lng, lat);
}

TEST_F(ClassifySynth, ShowerMeteorsTakeTheirStreamsCode) {
  struct Case {
    const char* stream;
    int month, day, hour;
  } cases[] = {{"PER", 8, 12, 23}, {"GEM", 12, 14, 1}, {"ORI", 10, 22, 3}};
  uint64_t seed = 11;
  for (const Case& c : cases) {
    // Seeds 11, 12 and 13, one clip per stream, each at peak magnitude -1.5.
    const Analysed a =
        analyse(spec(synth::ObjectKind::Shower, c.stream, c.month, c.day, c.hour, -1.5, seed++));
    ASSERT_GE(a.row, 0) << c.stream;
    EXPECT_EQ(cls(a), c.stream) << a.log;
    // The start point: placed at the stream's height, under the truth's path.
    const double h1 = col(a, ObjCol::h1);
    double lng, lat;
    truthGroundPoint(a.truth, col(a, ObjCol::az1), col(a, ObjCol::ev1), h1, &lng, &lat);
    // The angle in degrees times π/180 times 6371 km of Earth radius. For example, 0.009° gives
    // 0.009 × 0.01745 × 6371 ≈ 1.0 km.
    const double km =
        angleBetween(lng, lat, col(a, ObjCol::lng1), col(a, ObjCol::lat1)) * kDegToRad * 6371.0;
    EXPECT_LT(km, 1.0) << c.stream << " start point " << km << " km from the truth's";
    // The end point on the radiant line, seen where the truth puts the last field.
    if (col(a, ObjCol::h2) > 0) {
      truthGroundPoint(a.truth, col(a, ObjCol::az2), col(a, ObjCol::ev2), col(a, ObjCol::h2), &lng,
                       &lat);
      const double km2 =
          angleBetween(lng, lat, col(a, ObjCol::lng2), col(a, ObjCol::lat2)) * kDegToRad * 6371.0;
      EXPECT_LT(km2, 1.0) << c.stream << " end point " << km2 << " km from the truth's";
    }
    // Diagnostics only; no value printed here is checked.
    std::printf(
        "%s: dr %.2f deg, Vo %.1f km/s (truth %.1f), h1 %.1f km, h2 %.1f km, "
        "Vo matching %s: Voo %.1f rao %.1f dco %.1f (truth radiant %.1f %.1f)\n",
        c.stream, col(a, ObjCol::dr), col(a, ObjCol::Vo),
        a.truth.at("object").at("v_infinity").get<double>(), h1, col(a, ObjCol::h2),
        col(a, ObjCol::Voo) > 0 ? "estimated" : "no estimate", col(a, ObjCol::Voo),
        col(a, ObjCol::rao), col(a, ObjCol::dco),
        a.truth.at("object").at("radiant_ra").get<double>(),
        a.truth.at("object").at("radiant_dec").get<double>());
  }
}

TEST_F(ClassifySynth, NonShowerObjects) {
  struct Case {
    synth::ObjectKind kind;
    double peakMag;
    int hour;
    const char* expected;
  } cases[] = {
      {synth::ObjectKind::Sporadic, -1.0, 21, "spo"},
      {synth::ObjectKind::Plane, 1.0, 22, "__slow"},
      {synth::ObjectKind::Flash, -3.5, 23, "__flash"},
      {synth::ObjectKind::Flash, 2.5, 23, "__noise"},
  };
  // Seeds 31 to 34 go to the four cases in order.
  uint64_t seed = 31;
  for (const Case& c : cases) {
    const Analysed a = analyse(spec(c.kind, "", 8, 12, c.hour, c.peakMag, seed++));
    ASSERT_GE(a.row, 0) << c.expected;
    EXPECT_EQ(cls(a), c.expected) << "pix " << appState().objects->GetInt(a.row, ObjCol::pix)
                                  << " sec " << col(a, ObjCol::sec) << " av " << col(a, ObjCol::av)
                                  << " cdeg " << col(a, ObjCol::cdeg) << "\n"
                                  << a.log;
    // Without a stream only the start point is placed, at the assumed height.
    EXPECT_EQ(col(a, ObjCol::h1), 100);
    // -999 in lng2 marks the end point as not placed.
    EXPECT_EQ(col(a, ObjCol::lng2), -999);
  }
  // The same sporadic meteor bent by 6 pixels in the middle is curved.
  const Analysed bent = analyse(spec(synth::ObjectKind::Sporadic, "", 8, 12, 21, -1.0, 31), 6.0);
  ASSERT_GE(bent.row, 0);
  EXPECT_EQ(cls(bent), "__curve") << "cdeg " << col(bent, ObjCol::cdeg);
}

}  // namespace
}  // namespace kv2::test
