// A small night of clips with known objects, built in code: three clips of
// one station over two dates and their objects, for the export tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/string_pool.h"
#include "core/storage/table_schemas.h"
#include "tests/support/recording_ui.h"

namespace kv2::test {

// Per-object values the tests vary, in brace order: class, magnitude, sec, av, the two az/ev
// endpoints, the two ra/dc endpoints and delay. addObject fills every other object column with
// fixed numbers.
struct ObjectSpec {
  const char* cls;
  float mag, sec, av;
  float az1, ev1, az2, ev2;
  float ra1, dc1, ra2, dc2;
  float delay;
};

class ReportTest : public ::testing::Test {
 protected:
  // Each test gets fresh clip and object tables. The profile names Tokyo and TK1, which the
  // expected file names carry. outdir points at the temporary directory so exports land there and
  // are removed with it. The fixed random state makes anything drawn from it repeat from run to
  // run.
  void SetUp() override {
    resetAppState();
    AppState& s = appState();
    s.clips = CreateTable(clipSchema);
    s.objects = CreateTable(objectSchema);
    std::snprintf(s.settings.profile.p_lid, sizeof s.settings.profile.p_lid, "Tokyo");
    std::snprintf(s.settings.profile.p_sid, sizeof s.settings.profile.p_sid, "TK1");
    std::snprintf(s.settings.outdir, sizeof s.settings.outdir, "%s", dir.path().c_str());
    s.programDir = KV2_SOURCE_DIR "/data";
    s.random.state = 12345;
  }
  // Resetting again keeps these tables from leaking into tests that do not use this fixture.
  void TearDown() override { resetAppState(); }

  // Valid only between SetUp and TearDown, while the tables exist.
  CKTABLE& clips() { return *appState().clips; }
  CKTABLE& objects() { return *appState().objects; }

  int addClip(const char* name, int y, int mo, int d, int h, int m, float s,
              const char* sid = "TK1") {
    CKTABLE& c = clips();
    const int line = c.AppendLine();
    c.SetText(line, ClipCol::directory, dir.path().c_str());
    c.SetText(line, ClipCol::clip_name, name);
    c.SetInt(line, ClipCol::y, y);
    c.SetInt(line, ClipCol::mo, mo);
    c.SetInt(line, ClipCol::d, d);
    c.SetInt(line, ClipCol::h, h);
    c.SetInt(line, ClipCol::m, m);
    c.SetFloat(line, ClipCol::s, s);
    // 32400 s is nine hours. The export test shows a clip at 23:15:04 local named 14_15_04 in its
    // ECSV file.
    c.SetInt(line, ClipCol::tz, 32400);
    c.SetFloat(line, ClipCol::tme, 1.0f);
    c.SetText(line, ClipCol::lid, "Tokyo");
    c.SetText(line, ClipCol::sid, sid);
    c.SetFloat(line, ClipCol::lng, 139.7f);
    c.SetFloat(line, ClipCol::lat, 35.5f);
    c.SetFloat(line, ClipCol::alt, 40.0f);
    c.SetInt(line, ClipCol::cx, 640);
    c.SetInt(line, ClipCol::cy, 480);
    c.SetFloat(line, ClipCol::fps, 29.97f);
    c.SetInt(line, ClipCol::interlaced, 1);
    c.SetText(line, ClipCol::kv, "0.3.0");
    c.SetText(line, ClipCol::cam, "WAT-902H2");
    c.SetText(line, ClipCol::lens, "f3.8mm");
    c.SetFloat(line, ClipCol::az, 180.0f);
    c.SetFloat(line, ClipCol::ev, 45.0f);
    c.SetFloat(line, ClipCol::rot, 1.5f);
    c.SetFloat(line, ClipCol::vx, 56.0f);
    c.SetFloat(line, ClipCol::yx, 1.0f);
    c.SetInt(line, ClipCol::rstar, 25);
    c.SetFloat(line, ClipCol::ddega, 0.0321f);
    c.SetFloat(line, ClipCol::errm, 0.12f);
    // -1 marks an empty object chain; addObject checks for it before linking.
    c.SetInt(line, ClipCol::oline, -1);
    return line;
  }

  // Appends an object to the end of the clip's chain.
  int addObject(int clip, const ObjectSpec& o) {
    CKTABLE& t = objects();
    // The chain is walked from the clip's oline through olinenext, so each call costs the chain's
    // length. The thousand-object report test adds objects one by one this way.
    const int line = t.AppendLine();
    t.SetText(line, ObjCol::class_, o.cls);
    t.SetFloat(line, ObjCol::mag, o.mag);
    t.SetFloat(line, ObjCol::sec, o.sec);
    t.SetFloat(line, ObjCol::av, o.av);
    t.SetFloat(line, ObjCol::az1, o.az1);
    t.SetFloat(line, ObjCol::ev1, o.ev1);
    t.SetFloat(line, ObjCol::az2, o.az2);
    t.SetFloat(line, ObjCol::ev2, o.ev2);
    t.SetFloat(line, ObjCol::ra1, o.ra1);
    t.SetFloat(line, ObjCol::dc1, o.dc1);
    t.SetFloat(line, ObjCol::ra2, o.ra2);
    t.SetFloat(line, ObjCol::dc2, o.dc2);
    t.SetFloat(line, ObjCol::raP, 120.25f);
    t.SetFloat(line, ObjCol::dcP, -10.5f);
    // The mean position is the midpoint of the two endpoints, e.g. ra 10.5 and 25.75 give 18.125.
    t.SetFloat(line, ObjCol::ram, (o.ra1 + o.ra2) / 2);
    t.SetFloat(line, ObjCol::dcm, (o.dc1 + o.dc2) / 2);
    t.SetFloat(line, ObjCol::cdeg, 0.0125f);
    t.SetFloat(line, ObjCol::dr, 1.5f);
    t.SetFloat(line, ObjCol::dv, -3.25f);
    t.SetFloat(line, ObjCol::Vo, 59.1f);
    t.SetFloat(line, ObjCol::Voo, 58.75f);
    t.SetFloat(line, ObjCol::rat, 46.5f);
    t.SetFloat(line, ObjCol::dct, 57.75f);
    t.SetFloat(line, ObjCol::evm, 40.0f);
    t.SetInt(line, ObjCol::io, 3);
    t.SetInt(line, ObjCol::sN, 12);
    t.SetFloat(line, ObjCol::delay, o.delay);
    // cline links the object back to its clip, and -1 in olinenext makes it the new tail.
    t.SetInt(line, ObjCol::cline, clip);
    t.SetInt(line, ObjCol::olinenext, -1);
    CKTABLE& c = clips();
    int last = c.GetInt(clip, ClipCol::oline);
    if (last < 0) {
      c.SetInt(clip, ClipCol::oline, line);
    } else {
      while (t.GetInt(last, ObjCol::olinenext) >= 0) last = t.GetInt(last, ObjCol::olinenext);
      t.SetInt(last, ObjCol::olinenext, line);
    }
    // o counts the objects in the chain; the CSV test shows 2 for each fixture clip.
    c.SetInt(clip, ClipCol::o, c.GetInt(clip, ClipCol::o) + 1);
    return line;
  }

  // The fixture night: Perseids, a sporadic, noise, a plane and a flash.
  void buildNight() {
    const int a = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.12f);
    addObject(a, {"PER", -1.2f, 0.634f, 18.25f, 45.5f, 52.25f, 60.75f, 38.5f, 10.5f, 55.25f, 25.75f,
                  48.5f, 0.4f});
    addObject(a, {"__noise", 4.5f, 0.05f, 1.0f, 10, 10, 11, 11, 1, 2, 3, 4, 0.1f});
    const int b = addClip("M20100813_021012", 2010, 8, 13, 2, 10, 12.5f);
    addObject(b, {"spo", 2.4f, 0.4f, 9.5f, 300.25f, 30.5f, 310.5f, 25.25f, 330.5f, 12.75f, 340.25f,
                  8.5f, 1.25f});
    addObject(b, {"_plane", 0.5f, 3.2f, 0.8f, 200.5f, 20.25f, 210.5f, 21.5f, 280.5f, -5.25f, 290.5f,
                  -4.5f, 0.0f});
    const int c = addClip("M20100813_114500", 2010, 8, 13, 11, 45, 0.0f);
    // Only the 11:45 clip carries selerr set.
    clips().SetInt(c, ClipCol::selerr, 1);
    addObject(c, {"PER", -0.5f, 1.1f, 30.5f, 90.5f, 60.25f, 95.5f, 50.5f, 40.25f, 58.5f, 35.5f,
                  50.25f, 0.75f});
    addObject(c, {"__flash", 1.0f, 0.02f, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f});
  }

  // Members are built before SetUp runs, so dir's path is ready when SetUp copies it into outdir.
  ScopedRecordingUi ui;
  TempDir dir;
};

inline std::string goldenPath(const std::string& name) {
  // KV2_TEST_FIXTURE_DIR must be defined by the build; the update switch in the tests writes to
  // the same path.
  return std::string(KV2_TEST_FIXTURE_DIR) + "/reports/" + name;
}

}  // namespace kv2::test
