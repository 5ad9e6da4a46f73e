// The start-up and shut-down sequences of the program, engine side.
//
// StartUp loads the leap-second table, the settings, the ground map, the
// star catalogue and the tables, runs the front end's main window and then
// shuts down: the E-class and clip-directory tables and the settings file are
// written, the replay thread is waited for and the state is freed. A ground
// map or star catalogue that cannot be loaded ends the start-up before the
// main window, and then neither the tables nor the settings are written.
//
// Pieces that belong to other subsystems (the leap-second list, the clip
// time, the solar month table, the ground map and map marks readers, the star
// catalogue, the completion of the stream catalogue, the replay thread) are
// called through startupHooks(); each slot starts with the subsystem's own
// routine, and tests or front ends may replace one.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace kv2 {

struct AppState;

// The credit window shown while the program starts: the front end shows it,
// the engine sets its texts by control number.
inline constexpr int kCreditVersionText = 1069;
inline constexpr int kCreditStarMapText = 1070;
inline constexpr int kCreditGroundMapText = 1071;

class StartupObserver {
 public:
  virtual ~StartupObserver() = default;
  virtual void creditOpen() {}
  virtual void creditText(int control, const std::string& text) { (void)control, (void)text; }
  virtual void creditClose() {}
};

struct StartupHooks {
  // Builds the leap-second list from the loaded table (fatal on a bad table).
  std::function<void(AppState&)> loadLeapSeconds;
  // Sets the clip time to 2000-01-01 00:00:00, clock offset 0, and updates it.
  std::function<void(AppState&)> initClipTime;
  std::function<void(AppState&)> buildSolarMonthTable;
  // Loaders return 1 when the file was read, 0 otherwise (with their messages).
  std::function<int(AppState&, const std::string& path)> loadGroundMap;
  std::function<int(AppState&, std::FILE* file)> loadMapMarks;
  std::function<int(AppState&, const std::string& path)> loadStarCatalogue;
  // Fills the derived columns of the loaded stream catalogue (line 0 is the
  // sporadic pseudo-stream).
  std::function<void(AppState&)> completeCatalogue;
  // The replay thread: started after the tables (AppState::replayThread),
  // told to quit first thing at shut-down, and waited for once the tables
  // and settings are written (returns when the thread has ended). Without a
  // start slot there is no replay thread and shut-down does not wait.
  std::function<void(AppState&)> startReplayThread;
  std::function<void(AppState&)> quitReplayThread;
  std::function<void(AppState&)> awaitReplayThread;
  // Whether shut-down writes the settings, clip-directory and E-class files
  // (batch commands leave them as they were).
  bool saveAtShutDown = true;
};

// The engine's own loaders in every slot.
StartupHooks defaultStartupHooks();
// The slots of the engine object.
StartupHooks& startupHooks();
// Puts back the defaults of every slot.
void resetStartupHooks();

// Runs the start-up sequence for the program directory, then runMainWindow,
// then the shut-down sequence. Returns 1 when the main window ran, 0 when the
// start-up failed (the state is cleaned up; nothing was written).
int StartUp(const std::string& programDir, StartupObserver* observer,
            const std::function<void()>& runMainWindow);

// Picks the program directory (homeOption: the --home value, may be empty)
// and runs StartUp with body as the main window. Returns 1 when body ran, 0
// when the start-up failed, -1 when there is no program directory (message
// shown).
int startUpWithHome(const std::string& homeOption, StartupObserver* observer,
                    const std::function<void()>& body);

// The two halves, for front ends that keep the main window's loop themselves.
// startUpState returns 1 when the main window may open; 0 after a failed
// start-up, already cleaned up (shutDownState must not be called then).
int startUpState(const std::string& programDir, StartupObserver* observer);
void shutDownState();

}  // namespace kv2
