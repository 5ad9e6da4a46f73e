// The start-up and shut-down sequences over a small program directory made
// in the test: what is loaded, what is reported, and what is written.
#include "core/startup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/settings.h"
#include "core/storage/settings_file.h"
#include "core/storage/table_schemas.h"
#include "tests/core/program_dir_fixture.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::FatalRaised;
using test::groundMap;
using test::leapSeconds;
using test::ScopedRecordingUi;
using test::TempDir;

// Records each credit-window call as a string, so a test can compare the order of open, texts and
// close.
class Credits : public StartupObserver {
 public:
  void creditOpen() override { events.push_back("open"); }
  void creditText(int control, const std::string& text) override {
    events.push_back(std::to_string(control) + " " + text);
  }
  void creditClose() override { events.push_back("close"); }
  std::vector<std::string> events;
};

class Startup : public ::testing::Test {
 protected:
  // App state and start-up hooks are process-wide, so both are reset before and after each test. A
  // fresh program directory is made each time.
  void SetUp() override {
    resetAppState();
    resetStartupHooks();
    home.emplace();
    test::makeProgramDir(home->path());
  }
  void TearDown() override {
    resetAppState();
    resetStartupHooks();
  }
  void file(const std::string& name, const std::string& content) {
    test::writeFile(home->file(name), content);
  }
  bool exists(const std::string& name) { return std::filesystem::exists(home->file(name)); }
  std::string read(const std::string& name) { return test::readFile(home->file(name)); }

  // Writes a settings file with the given keys over the defaults.
  void settingsWith(void (*change)(Settings&)) {
    // Starts from the defaults, with home as both directories, applies change, and writes
    // KV2_PARAM.KVS into home for StartUp to read. A failed ASSERT leaves only this helper, not
    // the test.
    auto settings = std::make_unique<Settings>();
    setSettingsDefaults(*settings, home->path(), home->path());
    change(*settings);
    auto image = std::make_unique<CAppUty>();
    ASSERT_EQ(writeSettings(*settings, *image, home->path()), 1);
  }

  ScopedRecordingUi ui;
  std::optional<TempDir> home;
  Credits credits;
};

TEST_F(Startup, LoadsEverythingRunsTheWindowAndWritesTablesAndSettings) {
  file("KV2_EClass.csv", "_Version,_e-class,_target\n101,_bolide,1\n");
  // Solstices and equinox of 2007 (AP.Y): June 21 18h, Dec 22 6h, Sept 23 10h.
  file("J14.jx.csv", "mk,code,index,solp,sol1,sol2\nx,PER,007,180.0,90.0,270.0\ny,GEM,004\n");
  bool ran = false;
  // The callback stands in for the program's window. It runs after loading and before shut-down,
  // so it sees the full state.
  int result = StartUp(home->path(), &credits, [&] {
    ran = true;
    AppState& state = appState();
    EXPECT_EQ(state.programDir, home->path());
    EXPECT_EQ(state.leapSeconds->lineCount(), 3);
    EXPECT_EQ(state.starCount, 3);
    EXPECT_EQ(state.astro.groundMap.cx, 300);
    EXPECT_EQ(state.astro.groundMap.cy, 2);
    EXPECT_GT(state.astro.groundMap.s, 0.0);
    // The leap-second list has the table's rows and its sentinel; the clip
    // time starts at 2000-01-01 0h and the solar month table is built.
    EXPECT_EQ(state.astro.leapSeconds.entries.size(), 4u);
    EXPECT_DOUBLE_EQ(state.astro.clipTime.jdUt, 2451544.5);
    EXPECT_TRUE(state.astro.solarMonths.built);
    EXPECT_NE(state.replayThread, nullptr);
    EXPECT_EQ(state.addedMarkCount, -1);
    EXPECT_EQ(state.currentClip, -1);
    EXPECT_EQ(state.currentObject, -1);
    // Frame buffers hold 3 bytes per pixel at the default 640 × 480 size.
    ASSERT_EQ(state.frames[3].pixels.size(), 640u * 480u * 3u);
    EXPECT_EQ(state.frames[3].header.biWidth, 640);
    EXPECT_EQ(state.eClasses->lineCount(), 1);
    EXPECT_STREQ(state.eClasses->GetTextOrEmpty(0, EClassCol::e_class), "bolide");
    EXPECT_EQ(state.clipDirs->lineCount(), 0);
    EXPECT_EQ(state.clips->lineCount(), 0);
    EXPECT_EQ(state.objects->lineCount(), 0);
    // Line 0 is the sporadic pseudo-stream; the file's lines follow it.
    ASSERT_EQ(state.streams->lineCount(), 3);
    EXPECT_STREQ(state.streams->GetTextOrEmpty(0, StreamCol::code), "spo");
    EXPECT_STREQ(state.streams->GetTextOrEmpty(0, StreamCol::name), "spo");
    EXPECT_STREQ(state.streams->GetTextOrEmpty(2, StreamCol::code), "GEM");
    for (int line = 0; line < 3; ++line)
      EXPECT_EQ(state.streams->GetUnsigned(line, StreamCol::in_use), 1u) << line;
    // md1, md2 and mdp are taken from the catalogue's sol1, sol2 and solp columns of 90, 270 and
    // 180.
    EXPECT_STREQ(state.streams->GetTextOrEmpty(1, StreamCol::md1), "06/21");
    EXPECT_STREQ(state.streams->GetTextOrEmpty(1, StreamCol::md2), "12/22");
    EXPECT_STREQ(state.streams->GetTextOrEmpty(1, StreamCol::mdp), "09/23");
    // These changes are made inside the window, so the shut-down writes below must show AP.Y 2031
    // and the added "plane" class.
    state.settings.Y = 2031;
    state.eClasses->SetText(state.eClasses->AppendLine(), EClassCol::e_class, "plane");
  });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages[0];
  EXPECT_EQ(credits.events,
            (std::vector<std::string>{"open", "1069 KorvaneV2 V3.03",
                                      "1071 Ground Map : GMe136n34_16.DAT  --->  loading",
                                      "1070 Star Map   : Smap200S.csv  --->",
                                      "1071 Ground Map : GMe136n34_16.DAT  --->  LOADED",
                                      "1070 Star Map : Smap200S.csv  --->  loading",
                                      "1070 Star Map : Smap200S.csv  --->  LOADED", "close"}));

  // With no clip directories, KV2_DIR.csv is written with its header alone.
  EXPECT_EQ(read("KV2_DIR.csv"), "_Version,_use,_dir,_profile\n");
  EXPECT_EQ(read("KV2_EClass.csv"), "_Version,_e-class,_target\n101,_bolide,1\n101,_plane,0\n");
  auto back = std::make_unique<CAppUty>();
  ASSERT_GT(back->Load(home->path()), 0);
  int32_t value = 0;
  back->Get("VERSION", &value, 4);
  EXPECT_EQ(value, 303);
  back->Get("AP.Y", &value, 4);
  EXPECT_EQ(value, 2031);
  // Everything is freed at the end.
  EXPECT_EQ(appState().leapSeconds, nullptr);
  EXPECT_EQ(appState().eClasses, nullptr);
}

TEST_F(Startup, SettingsAreReadBeforeTheFilesTheyName) {
  // The settings name another map, a catalogue and a frame size. Those files being used proves the
  // settings were read before the loads.
  settingsWith([](Settings& s) {
    std::snprintf(s.g_map, sizeof s.g_map, "Other.DAT");
    std::snprintf(s.catalog, sizeof s.catalog, "mine.jx.csv");
    s.cx = 320;
    s.cy = 240;
  });
  file("Other.DAT", groundMap(20, 10));
  file("mine.jx.csv", "mk,code\nx,LYR\n");
  int result = StartUp(home->path(), &credits, [&] {
    AppState& state = appState();
    EXPECT_EQ(state.astro.groundMap.cx, 20);
    EXPECT_STREQ(state.streams->GetTextOrEmpty(1, StreamCol::code), "LYR");
    EXPECT_EQ(state.frames[0].pixels.size(), 320u * 240u * 3u);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(credits.events[2], "1071 Ground Map : Other.DAT  --->  loading");
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(Startup, ImpossibleFrameSizeFallsBackToTheDefault) {
  settingsWith([](Settings& s) {
    // Out-of-range sizes are replaced by 640 × 480. A null observer is accepted.
    s.cx = 100000;
    s.cy = -3;
  });
  StartUp(home->path(), nullptr, [&] {
    EXPECT_EQ(appState().settings.cx, 640);
    EXPECT_EQ(appState().settings.cy, 480);
    EXPECT_EQ(appState().frames[1].pixels.size(), 640u * 480u * 3u);
  });
}

struct AbortCase {
  const char* name;
  const char* missing;
  const char* message;
};

class StartupAbort : public Startup, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(StartupAbort, EndsBeforeTheWindowAndWritesNothing) {
  // One required file is removed. The settings file is written with Y 1999 so the test can check
  // that shut-down does not rewrite it.
  std::filesystem::remove(home->file(GetParam().missing));
  settingsWith([](Settings& s) { s.Y = 1999; });
  const std::string settingsBefore = read("KV2_PARAM.KVS");
  bool ran = false;
  // StartUp returns 0 without running the window. It still closes the credits and releases the
  // state, and writes no table files.
  EXPECT_EQ(StartUp(home->path(), &credits, [&] { ran = true; }), 0);
  EXPECT_FALSE(ran);
  ASSERT_FALSE(ui.ui.messages.empty());
  EXPECT_EQ(ui.ui.messages.back(), GetParam().message);
  EXPECT_EQ(credits.events.back(), "close");
  EXPECT_EQ(read("KV2_PARAM.KVS"), settingsBefore);
  EXPECT_FALSE(exists("KV2_DIR.csv"));
  EXPECT_FALSE(exists("KV2_EClass.csv"));
  EXPECT_EQ(appState().leapSeconds, nullptr);
  EXPECT_EQ(appState().clips, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupAbort,
                         ::testing::Values(AbortCase{"ground_map", "GMe136n34_16.DAT",
                                                     "Cannot load Ground Map .... abort"},
                                           AbortCase{"star_catalogue", "Smap2000S.csv",
                                                     "Cannnot load Star Map .... abort"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Startup, BrokenGroundMapHeaderAborts) {
  // Dropping the first byte breaks the header, which gives the map's own message before the abort
  // message.
  file("GMe136n34_16.DAT", groundMap(300, 2).substr(1));
  EXPECT_EQ(StartUp(home->path(), nullptr, [] {}), 0);
  ASSERT_EQ(ui.ui.messages.size(), 2u);
  EXPECT_EQ(ui.ui.messages[0], "GroundMap Broken header " + home->file("GMe136n34_16.DAT"));
  EXPECT_EQ(ui.ui.messages[1], "Cannot load Ground Map .... abort");
}

TEST_F(Startup, MissingAddedMarksGiveBothMessagesAndTheProgramStarts) {
  settingsWith([](Settings& s) { std::snprintf(s.g_addmfile, sizeof s.g_addmfile, "marks.txt"); });
  bool ran = false;
  // A named marks file that is missing produces both messages, but start-up goes on, with a mark
  // count of -1.
  EXPECT_EQ(StartUp(home->path(), nullptr, [&] { ran = appState().addedMarkCount == -1; }), 1);
  EXPECT_TRUE(ran);
  EXPECT_EQ(ui.ui.messages,
            (std::vector<std::string>{"Cannot Open Add Map " + home->file("marks.txt"),
                                      "Cannot load marks.txt "}));
}

TEST_F(Startup, AddedMarksThatDoNotLoadAreAbsent) {
  settingsWith([](Settings& s) { std::snprintf(s.g_addmfile, sizeof s.g_addmfile, "marks.txt"); });
  // Of the three lines, the "note" line is not counted, which leaves 2 marks.
  file("marks.txt", "MA01,1,136.5,35.1\nnote\nMA01,2,137.0,35.0\n");
  int marks = 0;
  StartUp(home->path(), nullptr, [&] { marks = appState().addedMarkCount; });
  EXPECT_EQ(marks, 2);
  EXPECT_TRUE(ui.ui.messages.empty());

  // The state is cleared before the second run; the replaced loadMapMarks hook returns 0, giving
  // -1 and only the "Cannot load" message.
  resetAppState();
  startupHooks().loadMapMarks = [](AppState&, std::FILE*) { return 0; };
  StartUp(home->path(), nullptr, [&] { marks = appState().addedMarkCount; });
  EXPECT_EQ(marks, -1);
  EXPECT_EQ(ui.ui.messages, (std::vector<std::string>{"Cannot load marks.txt "}));
}

class LeapSecondTable : public Startup, public ::testing::WithParamInterface<int> {};

TEST_P(LeapSecondTable, WithNoOrTooManyLinesIsFatal) {
  // -1 removes the table; 0 and 100 write that many lines. Each of these is fatal, while 99 lines
  // are accepted below.
  if (GetParam() < 0)
    std::filesystem::remove(home->file("ZUZa_LSec.csv"));
  else
    file("ZUZa_LSec.csv", leapSeconds(GetParam()));
  try {
    StartUp(home->path(), nullptr, [] {});
    FAIL() << "start-up went on";
  } catch (const FatalRaised& e) {
    EXPECT_STREQ(e.what(), "ZUZa_LeapSec.csv invalid");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LeapSecondTable, ::testing::Values(-1, 0, 100));

TEST_F(Startup, NinetyNineLeapSecondLinesAreAccepted) {
  file("ZUZa_LSec.csv", leapSeconds(99));
  EXPECT_EQ(StartUp(home->path(), nullptr, [] {}), 1);
}

TEST_F(Startup, SubsystemLoadersArePluggedIn) {
  std::vector<std::string> calls;
  StartupHooks& hooks = startupHooks();
  hooks.loadLeapSeconds = [&](AppState& s) {
    calls.push_back("leap " + std::to_string(s.leapSeconds->lineCount()));
  };
  hooks.initClipTime = [&](AppState&) { calls.push_back("clip time"); };
  hooks.buildSolarMonthTable = [&](AppState& s) {
    calls.push_back("solar " + std::to_string(s.settings.Y));
  };
  hooks.loadGroundMap = [&](AppState&, const std::string& path) {
    calls.push_back("map " + std::filesystem::path(path).filename().string());
    return 1;
  };
  hooks.loadStarCatalogue = [&](AppState&, const std::string& path) {
    calls.push_back("stars " + std::filesystem::path(path).filename().string());
    return 1;
  };
  hooks.completeCatalogue = [&](AppState& s) {
    calls.push_back("catalogue " + std::to_string(s.streams->lineCount()));
  };
  settingsWith([](Settings& s) { s.Y = 2024; });
  StartUp(home->path(), nullptr, [&] { calls.push_back("window"); });
  EXPECT_EQ(calls,
            (std::vector<std::string>{"leap 3", "clip time", "solar 2024", "map GMe136n34_16.DAT",
                                      "stars Smap2000S.csv", "catalogue 1", "window"}));
}

TEST_F(Startup, ResetAfterAnInterruptedRunFreesEverything) {
  // startUpState runs only the loading part, with no window and no shut-down.
  ASSERT_EQ(startUpState(home->path(), nullptr), 1);
  EXPECT_NE(appState().replayThread, nullptr);
  resetAppState();  // no shut-down: the sanitizer build checks nothing is left behind
  EXPECT_EQ(appState().clips, nullptr);
  EXPECT_EQ(appState().replayThread, nullptr);
  // After the reset, a full start-up works again in the same process.
  EXPECT_EQ(StartUp(home->path(), nullptr, [] {}), 1);
}

TEST_F(Startup, ShutDownTellsTheReplayThreadToQuitAndWaitsForIt) {
  // Quit goes out first; the wait for the thread's end comes after the
  // settings are written, so that the two overlap.
  std::vector<std::string> calls;
  auto note = [&](const char* what) {
    // Each hook notes whether the settings file exists yet. This shows quit goes out before the
    // settings are written and the wait comes after.
    calls.push_back(std::string(what) + (exists("KV2_PARAM.KVS") ? " after settings" : ""));
  };
  startupHooks().startReplayThread = [&](AppState&) { note("start"); };
  startupHooks().quitReplayThread = [&](AppState&) { note("quit"); };
  startupHooks().awaitReplayThread = [&](AppState&) { note("await"); };
  EXPECT_EQ(StartUp(home->path(), nullptr, [] {}), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "quit", "await after settings"}));
}

TEST_F(Startup, ShutDownEndsTheProgramsReplayThread) {
  CReplayThread* started = nullptr;
  // The real thread is captured while the window runs. Afterwards the pointer is null, because
  // shut-down has ended it and freed it.
  EXPECT_EQ(StartUp(home->path(), nullptr, [&] { started = appState().replayThread; }), 1);
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(appState().replayThread, nullptr);  // joined and freed
}

}  // namespace
}  // namespace kv2
