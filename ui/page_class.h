// CPageClass: the "Class" page. The type and stream parameters of the
// classification, re-class of the current object or of every clip, the
// deletion of an object or a clip, and four grids: the clips ("KC3"), the
// current clip's objects ("KO3"), the stream catalogue ("KS") and the
// E-classes ("KE"). Choosing a stream or an E-class classes the current
// object by hand, writes its record and moves on to the next object.
#pragma once

#include <array>

#include "ui/clip_grids_page.h"
#include "ui/kd_edit_def.h"

namespace kv2 {

class CKList;
class CKDEditGroup;

// Selection messages of the stream and E-class grids.
constexpr uint32_t WM_STREAM_ROW_SELECTED = 1330;
constexpr uint32_t WM_ECLASS_ROW_SELECTED = 1334;

class CPageClass : public CClipGridsPage {
 public:
  static constexpr int kDialogId = 149;
  static constexpr int kDeleteClipId = 1123;
  static constexpr int kReclassId = 1124;
  static constexpr int kDeleteObjectId = 1125;
  static constexpr int kReclassAllId = 1126;
  static constexpr int kFieldsId = 2201;
  enum Field { kTmin, kSmax, kVmax, kVmin, kCmax, kDdays, kNr, kNv, kFieldCount };

  explicit CPageClass(QWidget* parent = nullptr);

  CKList* streamList() const { return streamList_; }
  CKList* eClassList() const { return eClassList_; }
  CKDEditGroup* fields() const { return fields_; }
  // "re-class" of the current object / "re-class all".
  void reclassCurrent();
  void reclassEvery();
  // The user chose a stream row / an E-class row for the current object.
  void chooseStreamRow(int row);
  void chooseEClassRow(int row);
  // "delete a obj" on the selected row.
  void deleteSelectedObject();

  void refresh() override;
  bool onMessage(const Message& message) override;

 protected:
  void onSetActive() override;
  void objectChosen() override;

 private:
  void buildFields();
  void buildButtons();
  void buildLists();
  void selectCurrentRows();
  // After a class was chosen: the next object, or the first of the next clip.
  void moveToNext();

  CKList* streamList_ = nullptr;
  CKList* eClassList_ = nullptr;
  CKDEditGroup* fields_ = nullptr;
  std::array<CKDEditDef, kFieldCount> defs_{};
};

}  // namespace kv2
