// The one application state of the process: directories, settings, tables,
// catalogues, selection, frame images and the references between threads and
// windows. Everything lives as long as the process; appState() reaches it
// from everywhere and resetAppState() gives the tests a fresh one.
//
// Subsystems add their members here, in the group they belong to.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/analysis_driver.h"
#include "core/clip_file_ops.h"
#include "core/clip_hooks.h"
#include "core/clip_scan.h"
#include "core/startup.h"
#include "core/storage/capture_log.h"
#include "reports/reports_layer_state.h"

namespace kv2 {

class CKTABLE;
class CReplayThread;

// The engine object: the state of every layer, the application's slot tables
// and run flags. A fresh object comes with the engine's default slots, so
// resetting it resets every slot as well.
struct AppState : ReportsLayerState {
  AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // The videos the last "read dir" left out for their names, per directory.
  std::vector<SkippedVideos> skippedVideos;

  // What selecting a clip, starting up and analysing ask of other parts.
  ClipHooks clipHooks = defaultClipHooks();
  StartupHooks startupHooks = defaultStartupHooks();
  AnalysisDriver driver;
  // What moving and copying clips ask of the file system (tests fill a disk).
  ClipTransferHooks transferHooks;

  // Run control besides runControl(): the open progress dialog (null while
  // closed) and the main window's resizing-in-progress flag.
  void* progressDialog = nullptr;
  int resizing = 0;

  // "+/- sec" of the Uty page: the shift TimeAdjust gives the listed clips;
  // 0 at start-up, never saved.
  float timeShiftSeconds = 0;

  // The capture program's log read last ("Ccsv->A.XML", "Ccsv->Prof").
  CaptureLog captureLog;

  // The replay thread (created at start-up, freed at the end of the
  // shut-down).
  CReplayThread* replayThread = nullptr;

  // Windows: the main window and its pages, indexed by PageId (front-end
  // objects, opaque to the engine).
  void* mainWindow = nullptr;
  std::array<void*, 9> pages{};
};

// The process-wide state.
AppState& appState();
// Frees the tables and the string pool and starts a fresh state (tests).
void resetAppState();

}  // namespace kv2
