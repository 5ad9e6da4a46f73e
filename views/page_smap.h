// CPageSmap: the "View" page. Shows the current clip's still image, or its
// video while it is replayed, with the overlays of the check boxes; carries
// the replay controls and the slider, reads out the pointed pixel (position,
// brightness, magnitude, horizontal and equatorial coordinates, distance at
// the set height), records clicked positions into the clip's click log and
// takes the point requests of the Profile/Analyze page.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "core/storage/frame_image.h"
#include "ui/k_page.h"
#include "ui/kd_edit_def.h"
#include "views/view_readout.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace kv2 {

class CKDEditGroup;
class CReplayThread;
class ViewPicture;

class CPageSmap : public CKPage {
 public:
  static constexpr int kDialogId = 142;
  // Controls.
  static constexpr int kHitMarkId = 1000;
  static constexpr int kAreaMaskId = 1001;
  static constexpr int kScintillationMaskId = 1002;
  static constexpr int kAzElId = 1003;
  static constexpr int kRaDecId = 1004;
  static constexpr int kStarsId = 1068;
  static constexpr int kOneToOneId = 1005;
  static constexpr int kSaveId = 1006;
  static constexpr int kStepBackId = 1007;
  static constexpr int kPlayFromStartId = 1008;
  static constexpr int kStepForwardId = 1009;
  static constexpr int kPlayId = 1010;
  static constexpr int kStillId = 1011;
  static constexpr int kHeadId = 1012;
  static constexpr int kFieldSteppingId = 1013;
  static constexpr int kSliderId = 1015;
  static constexpr int kFrameTextId = 1016;
  static constexpr int kPictureId = 1050;
  static constexpr int kPixelTextId = 1082;
  static constexpr int kDistanceTextId = 1114;
  static constexpr int kSaveClickId = 1144;
  static constexpr int kDispmagId = 2491;

  explicit CPageSmap(QWidget* parent = nullptr);
  ~CPageSmap() override;

  // Redraws the picture: the frame or the still image with its overlays.
  void refresh() override;
  void redrawView();

  // The replay buttons: ">" (play / pause), "|>" (from the start), ">||"
  // (one step on), "||<" (one step back), "|| H" (the trigger frame) and
  // "Still" (closes the replay and shows the still image).
  void playPause();
  void playFromStart();
  void stepForward();
  void stepBack();
  void seekHead();
  void showStill();
  // The slider's seek (milliseconds from the start).
  void seekTo(int64_t milliseconds);
  // Shows frame n of the clip (0-based, counted as the decoder counts them).
  void showFrame(int64_t frame);
  // Closes an open replay, shows ">" and moves the slider to the start.
  void stopReplay();
  // The frame the replay stands at while it is open, else -1.
  int64_t shownFrame() const;
  // Frames painted from the snapshot so far, and the frame painted last
  // (-1: the still image).
  int snapshotRedraws() const { return snapshotRedraws_; }
  int64_t drawnFrame() const { return drawnFrame_; }

  // The mouse over the picture, in picture pixels from its top left.
  void pointAt(int x, int y);
  void leftClickAt(int x, int y);
  void rightClickAt(int x, int y);

  // "click1" / "click2" of the Profile/Analyze page: the next left click
  // sets that point of the current object (0 cancels).
  void requestPoint(int which);
  int pointRequest() const { return pointRequest_; }

  // "x1": resizes the main window so that the picture shows the image 1:1.
  void showOneToOne();
  // "save": the shown picture as BMP or JPEG (by the chosen extension).
  void savePicture();
  // Writes the shown picture: 1 when written, 0 for an extension that is
  // neither BMP nor JPEG or a failed write (reported).
  int writePicture(const std::string& path);

  const FrameImage& displayImage() const { return display_; }
  ViewPicture* picture() const { return picture_; }
  const PictureFit& pictureFit() const { return fit_; }
  bool clickRecording() const { return clickRecording_; }

 protected:
  void onSetActive() override;
  void onKillActive() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildControls();
  void installReplayHooks();
  void removeReplayHooks();
  // Runs f on the page's thread: at once there, queued from another thread.
  void onGuiThread(std::function<void()> f);
  // The replay thread's "redraw from the snapshot": the bare frame while the
  // clip plays, the full picture with overlays otherwise.
  void redrawFromSnapshot();
  // What every replay control does before it posts: clip and video check,
  // the replay path and the replay settings. Null when nothing is to replay.
  CReplayThread* prepareReplay(bool needVideo);
  void setPlayText(const char* text);
  void setSliderRange(int64_t maxMilliseconds);
  void setSliderPosition(int64_t milliseconds);
  void showFrameText();
  void toggleSetting(int32_t* setting, bool on);
  void placePicture();
  bool imagePosition(int x, int y, ImagePosition* at) const;

  FrameImage display_;
  PictureFit fit_;
  ViewPicture* picture_ = nullptr;
  QPushButton* playButton_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* frameText_ = nullptr;
  QLabel* pixelText_ = nullptr;
  QLabel* distanceText_ = nullptr;
  QCheckBox* saveClick_ = nullptr;
  CKDEditGroup* dispmagField_ = nullptr;
  CKDEditDef dispmagDef_{};
  std::atomic<bool> shown_{false};  // read by the replay thread
  bool busy_ = false;
  bool clickRecording_ = false;
  int pointRequest_ = 0;
  int snapshotRedraws_ = 0;
  int64_t drawnFrame_ = -1;
  CReplayThread* hooked_ = nullptr;
};

}  // namespace kv2
