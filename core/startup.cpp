/*
 * Runs the engine's start-up and shut-down around a front end's main window. startUpState clears
 * what an earlier run left, loads and checks the leap-second table, seeds the random source, sets
 * the default settings and then reads the settings file, and loads the ground map and star
 * catalogue through the hook slots. Only when both maps load does it create and fill the tables
 * and start the replay thread. shutDownState then tells the thread to quit, writes files when
 * saveAtShutDown is set, frees the tables, writes the settings, waits for the thread and frees the
 * leap-second table and string pool, while Credit reports progress to an optional observer.
 */
#include "core/startup.h"

#include <chrono>
#include <cstdio>

#include "astro/astro_state.h"
#include "astro/calibration/photometric_fit.h"
#include "astro/calibration/star_catalogue_startup.h"
#include "core/app_state.h"
#include "core/startup_astro.h"
#include "core/startup_catalogue.h"
#include "core/storage/cell_table.h"
#include "core/storage/messages.h"
#include "core/storage/program_dir.h"
#include "core/storage/settings.h"
#include "core/storage/string_pool.h"
#include "core/storage/table_schemas.h"
#include "video/replay_thread.h"
#include "video/replay_types.h"

namespace kv2 {

namespace {

constexpr double kProgramVersion = 3.03;
constexpr int kMaxLeapSecondLines = 99;

// Each slot gets the engine's own routine; the quit and await lambdas do nothing while
// state.replayThread is null.
StartupHooks defaultHooks() {
  StartupHooks hooks;
  // Leap-second list, clip time, solar month table, ground map, map marks.
  installAstroStartupHooks(hooks);
  hooks.loadStarCatalogue = loadStarCatalogueIntoState;
  hooks.completeCatalogue = [](AppState& state) {
    completeStreamCatalogue(*state.streams, state.astro.solarMonths, state.settings.Y);
  };
  hooks.startReplayThread = [](AppState& state) {
    // The state owns this object, and freeLeapSecondsAndPool joins and deletes it.
    state.replayThread = new CReplayThread();
    state.replayThread->start();
  };
  hooks.quitReplayThread = [](AppState& state) {
    if (state.replayThread) state.replayThread->post(ReplayCommand::Quit);
  };
  hooks.awaitReplayThread = [](AppState& state) {
    if (state.replayThread) state.replayThread->join();
  };
  return hooks;
}

// Joins with exactly one slash, e.g. "/opt/kv" or "/opt/kv/" with "a.csv" both give
// "/opt/kv/a.csv"; an empty directory leaves the bare name.
std::string inDir(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// fmt must take exactly one %s; snprintf cuts the result at 1023 characters.
std::string format(const char* fmt, const char* text) {
  char out[1024];
  std::snprintf(out, sizeof out, fmt, text);
  return out;
}

// Every call is a no-op with a null observer, so start-up runs the same without a front end.
class Credit {
 public:
  explicit Credit(StartupObserver* observer) : observer_(observer) {}
  void open() {
    if (observer_) observer_->creditOpen();
  }
  void text(int control, const std::string& text) {
    if (observer_) observer_->creditText(control, text);
  }
  void close() {
    if (observer_) observer_->creditClose();
  }

 private:
  StartupObserver* observer_;
};

// Milliseconds since the system clock's epoch, used only to seed the random source.
int64_t nowMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The ground map, then the added map marks. 0 when the map did not load.
int loadGroundMapStep(AppState& state, Credit& credit) {
  const char* map = state.settings.g_map;
  credit.text(kCreditGroundMapText, format("Ground Map : %s  --->  loading", map));
  // The star map text is shown here with no status yet, before the ground map loads.
  credit.text(kCreditStarMapText, "Star Map   : Smap200S.csv  --->");
  if (!startupHooks().loadGroundMap(state, inDir(state.programDir, map))) {
    ShowMessage("Cannot load Ground Map .... abort");
    return 0;
  }
  credit.text(kCreditGroundMapText, format("Ground Map : %s  --->  LOADED", map));
  const char* marks = state.settings.g_addmfile;
  // An empty marks name skips the marks; a marks file that cannot be opened or read only sets
  // addedMarkCount to -1, and the step still succeeds.
  if (marks[0]) {
    const std::string path = inDir(state.programDir, marks);
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) {
      ShowMessage("Cannot Open Add Map %s", path.c_str());
      ShowMessage("Cannot load %s ", marks);
      state.addedMarkCount = -1;
    } else {
      if (!startupHooks().loadMapMarks(state, file)) {
        ShowMessage("Cannot load %s ", marks);
        state.addedMarkCount = -1;
      }
      // The file is closed here and not in the hook, so a hook must not close it.
      std::fclose(file);
    }
  }
  return 1;
}

int loadStarCatalogueStep(AppState& state, Credit& credit) {
  credit.text(kCreditStarMapText, "Star Map : Smap200S.csv  --->  loading");
  // The && in startUpState means this step never runs after a failed ground map.
  if (!startupHooks().loadStarCatalogue(state, inDir(state.programDir, kStarCatalogueFile))) {
    ShowMessage("Cannnot load Star Map .... abort");
    return 0;
  }
  credit.text(kCreditStarMapText, "Star Map : Smap200S.csv  --->  LOADED");
  return 1;
}

// All five tables exist before any loads; the stream catalogue's file name comes from
// settings.catalog, so this must run after readSettings.
void loadTables(AppState& state) {
  state.clips = CreateTable(clipSchema);
  state.streams = CreateTable(streamSchema);
  state.objects = CreateTable(objectSchema);
  state.clipDirs = CreateTable(clipDirectorySchema);
  state.eClasses = CreateTable(eClassSchema);

  state.eClasses->LoadCsv(inDir(state.programDir, state.eClasses->fileName()), kCsvStrict);
  state.clipDirs->LoadCsv(inDir(state.programDir, state.clipDirs->fileName()), kCsvStrict);

  state.streams->setFileName(state.settings.catalog);
  state.streams->Clear();
  state.streams->AppendLine();  // line 0: the sporadic pseudo-stream
  state.streams->LoadCsv(inDir(state.programDir, state.streams->fileName()), kCsvCatalogue);
  startupHooks().completeCatalogue(state);
}

// The last clean-up: the replay thread object, the leap-second table and the
// string pool.
void freeLeapSecondsAndPool(AppState& state) {
  if (state.replayThread) {
    // Joining before delete means the object is never destroyed under a running thread.
    state.replayThread->join();
    delete state.replayThread;
    state.replayThread = nullptr;
  }
  if (state.leapSeconds) FreeTable(state.leapSeconds);
  // The pointer is nulled so a later call frees nothing twice.
  state.leapSeconds = nullptr;
  resetStringPool();
}

}  // namespace

StartupHooks defaultStartupHooks() { return defaultHooks(); }

StartupHooks& startupHooks() { return appState().startupHooks; }

// Rebuilding from a fresh StartupHooks also sets saveAtShutDown back to true.
void resetStartupHooks() { startupHooks() = defaultHooks(); }

int startUpState(const std::string& programDir, StartupObserver* observer) {
  AppState& state = appState();
  Credit credit(observer);
  credit.open();
  char version[64];
  // "%4.2f" prints kProgramVersion with two decimals, e.g. 3.03 gives "V3.03".
  std::snprintf(version, sizeof version, "KorvaneV2 V%4.2f", kProgramVersion);
  credit.text(kCreditVersionText, version);

  state.programDir = programDir;
  // What an earlier run in this process left (tests, batch front ends).
  state.starCount = 0;
  state.groundMapWidth = 0;
  state.groundMapHeight = 0;
  state.addedMarkCount = -1;
  PoolStore("initial str");

  state.leapSeconds = CreateTable(leapSecondSchema);
  state.leapSeconds->LoadCsv(inDir(programDir, state.leapSeconds->fileName()), kCsvStrict);
  const int leapLines = state.leapSeconds->lineCount();
  // An empty table or one over 99 lines stops the program here, before any settings are read.
  if (leapLines == 0 || leapLines > kMaxLeapSecondLines) FatalError("ZUZa_LeapSec.csv invalid");
  startupHooks().loadLeapSeconds(state);

  const int64_t now = nowMilliseconds();
  // Seconds and the millisecond remainder go separately, e.g. 12345678 ms gives 12345 and 678.
  seedRandom(state.random, now / 1000, static_cast<int>(now % 1000));
  state.documentsDir = documentsDirectory();
  setSettingsDefaults(state.settings, programDir, state.documentsDir);
  state.currentClip = -1;
  state.currentObject = -1;
  state.analysisStartOverride = -1;
  state.analysisEndOverride = -1;
  state.currentProfileName.clear();
  state.clipDefaults = ClipDefaults{};
  // initClipTime reads settings.profile.p_lng, which is still the default here because
  // readSettings runs after it.
  startupHooks().initClipTime(state);

  readSettings(state.settings, state.settingsFile, programDir, state.documentsDir);
  sizeFrameImages(state);
  deriveLine(state);
  startupHooks().buildSolarMonthTable(state);

  // On either path the credit window is closed before anything is freed.
  const bool loaded = loadGroundMapStep(state, credit) && loadStarCatalogueStep(state, credit);
  credit.close();
  if (!loaded) {
    // Only the thread, leap-second table and pool are freed: the tables were never created and no
    // file is written.
    freeLeapSecondsAndPool(state);
    return 0;
  }

  loadTables(state);
  // Without a start slot no thread is started, and shutDownState checks the same slot to decide
  // whether to quit and await.
  if (startupHooks().startReplayThread) startupHooks().startReplayThread(state);
  return 1;
}

void shutDownState() {
  AppState& state = appState();
  // The start slot is read again here, not state.replayThread, so hooks replaced after start-up
  // change whether the thread is told to quit.
  const bool replayThread = static_cast<bool>(startupHooks().startReplayThread);
  if (replayThread && startupHooks().quitReplayThread) startupHooks().quitReplayThread(state);

  const bool save = startupHooks().saveAtShutDown;
  if (save) {
    // eClasses and clipDirs are dereferenced, so this needs a successful startUpState before it.
    state.eClasses->SaveCsv(inDir(state.programDir, state.eClasses->fileName()));
    state.clipDirs->SaveCsv(inDir(state.programDir, state.clipDirs->fileName()));
  }

  for (CKTABLE** table :
       {&state.eClasses, &state.clipDirs, &state.objects, &state.streams, &state.clips}) {
    FreeTable(*table);
    *table = nullptr;
  }

  // The settings are written after the tables are freed, and before the thread is awaited.
  if (save) writeSettings(state.settings, state.settingsFile, state.programDir);

  if (replayThread && startupHooks().awaitReplayThread) startupHooks().awaitReplayThread(state);
  freeLeapSecondsAndPool(state);
}

int startUpWithHome(const std::string& homeOption, StartupObserver* observer,
                    const std::function<void()>& body) {
  std::string dir;
  // -1 only when no directory resolves; otherwise StartUp's 1 or 0 is passed through.
  if (!resolveProgramDir(programDirSources(homeOption), dir)) return -1;
  return StartUp(dir, observer, body);
}

int StartUp(const std::string& programDir, StartupObserver* observer,
            const std::function<void()>& runMainWindow) {
  // A failed start-up has already cleaned up and must not reach shutDownState; a null
  // runMainWindow still gets a full shut-down.
  if (!startUpState(programDir, observer)) return 0;
  if (runMainWindow) runMainWindow();
  shutDownState();
  return 1;
}

}  // namespace kv2
