// CKDlg: the main window. Two sheets side by side: on the left Main,
// Profile/Analyze, Class, Plot and Uty, on the right View, Mask Editor, Trail
// Map and Ground Map. It restores and stores its rectangle and show state,
// keeps the split of the sheets on every size change and cleans the replay
// cache when it closes.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "platform/ui_hooks.h"
#include "ui/main_window_settings.h"

namespace kv2 {

class CKPage;
class CKSheet;
class EngineLinks;

class CKDlg : public QWidget {
 public:
  static constexpr int kMinWidth = 768;
  static constexpr int kMaxWidth = 3840;
  static constexpr int kMinHeight = 580;
  static constexpr int kMaxHeight = 2400;

  // settings: read on open, written on close; must outlive the window.
  explicit CKDlg(MainWindowSettings& settings, QWidget* parent = nullptr);
  ~CKDlg() override;

  // Moves the window to the stored rectangle, applies the stored show state and shows it.
  void open();

  CKSheet* leftSheet() const { return left_; }
  CKSheet* rightSheet() const { return right_; }
  CKPage* page(PageId id) const;
  // Brings a page to the front of its sheet.
  void showPage(PageId id);
  // The same by name: a caption ("Mask Editor"), its first word or the class
  // name, case and punctuation ignored. False when no page has the name.
  bool showPageByName(const QString& name);
  // Redraws a page (or every page) if it is shown.
  void refreshPage(PageId id);
  // The prev (-1) and next (+1) buttons.
  void navigate(int step);
  // Stores the normal rectangle and show state into the settings.
  void storePlacement();
  // Places the two sheets in the client area.
  void layoutSheets();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  MainWindowSettings& settings_;
  CKSheet* left_;
  CKSheet* right_;
  std::unique_ptr<EngineLinks> engine_;
};

}  // namespace kv2
