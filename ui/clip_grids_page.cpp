/*
 * Wires a page's clip and object grids to the app state. Selecting a clip row loads that clip and
 * refreshes the page. Selecting an object row makes that object current, then calls the subclass's
 * objectChosen. Deleting the selected clip rebuilds the clip grid and loads the line that
 * lineNearRow gives for the old row.
 */
#include "ui/clip_grids_page.h"

#include "analysis/classification_ops.h"
#include "core/app_state.h"
#include "core/clip_file_ops.h"
#include "core/clip_select.h"
#include "platform/ui_hooks.h"
#include "ui/ck_list.h"
#include "ui/main_grid_defs.h"
#include "ui/navigation.h"

namespace kv2 {

NavigableGrid* CClipGridsPage::clipGrid() { return clipList_; }
NavigableGrid* CClipGridsPage::objectGrid() { return objectList_; }

void CClipGridsPage::loadClip(int line) {
  LoadClip(appState(), line);
  refresh();
}

void CClipGridsPage::deleteSelectedClip() {
  AppState& state = appState();
  const int row = clipList_->selectedRow();
  // Nothing happens without a clip table or a selected row, or when DeleteClip reports failure.
  if (!state.clips || row < 0) return;
  if (!DeleteClip(state, clipList_->LineOfRow(row))) return;
  // The grid is rebuilt before lineNearRow runs, so the old row index is read against the list
  // without the deleted clip.
  clipList_->Rebuild();
  loadClip(clipList_->lineNearRow(row));
  uiHooks().refreshPage(PageId::All);
}

bool CClipGridsPage::onMessage(const Message& message) {
  // The base handler sees every message first; the return value only tells whether it was one of
  // the two row messages.
  CKPage::onMessage(message);
  switch (message.number) {
    case WM_CLIP_ROW_SELECTED: {
      const int line = clipList_->selectedLine();
      // A negative line means no row is selected, so nothing is loaded.
      if (line >= 0) loadClip(line);
      return true;
    }
    case WM_OBJECT_ROW_SELECTED: {
      const int line = objectList_->selectedLine();
      if (line >= 0) {
        selectObject(appState(), line);
        objectChosen();
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace kv2
