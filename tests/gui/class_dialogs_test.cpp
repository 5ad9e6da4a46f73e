// The classification by hand through the windows: the Change Class dialog,
// the Class page's E-class and stream lists, and the fields of the Edit
// record dialog; every change is in the clip's analysis record on disk.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <string>

#include "core/analysis_driver.h"
#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/engine_slots.h"
#include "core/storage/xml_record.h"
#include "tests/gui/qt_app.h"
#include "tests/reports/report_fixture.h"
#include "ui/change_class_dlg.h"
#include "ui/ck_list.h"
#include "ui/ck_list_rows.h"
#include "ui/control_id.h"
#include "ui/edit_line_dlg.h"
#include "ui/main_grid_defs.h"
#include "ui/page_class.h"
#include "ui/page_main.h"

namespace kv2::test {
namespace {

class ClassByHandTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    buildNight();
    AppState& s = appState();
    s.eClasses = CreateTable(eClassSchema);
    for (const char* name : {"_plane", "_bird"}) {
      const int line = s.eClasses->AppendLine();
      s.eClasses->SetText(line, EClassCol::e_class, name);
    }
    clip = 1;  // a sporadic meteor and a plane
    sporadic = clips().GetInt(clip, ClipCol::oline);
    s.currentClip = clip;
    s.currentObject = sporadic;
    analysisDriver().selectClip = [](AppState& state, int line) { state.currentClip = line; };
    installEngineSlots(analysisDriver());  // what the main window installs: records are written
    // The object lists show the objects marked as the current clip's.
    for (int line = sporadic; line >= 0; line = objects().GetInt(line, ObjCol::olinenext))
      objects().SetUnsigned(line, ObjCol::disp, 1);
  }
  void TearDown() override {
    analysisDriver().selectClip = nullptr;
    ReportTest::TearDown();
  }
  // The record of the clip as on disk.
  std::string record() { return readFile(analysisRecordPath(clips(), clip)); }

  int clip = -1;
  int sporadic = -1;
};

TEST_F(ClassByHandTest, ChangeClassDialogGivesTheChosenEClassAndWritesTheRecord) {
  CChangeClassDlg dialog(appState());
  QListWidget* list = findControl<QListWidget>(&dialog, CChangeClassDlg::kListId);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(1)->text(), "_bird");
  dialog.choose(1);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_STREQ(objects().GetTextOrEmpty(sporadic, ObjCol::class_), "_bird");
  EXPECT_NE(record().find("class=\"_bird\""), std::string::npos);
}

TEST_F(ClassByHandTest, CancelLeavesTheObjectAndWritesNothing) {
  CChangeClassDlg dialog(appState());
  findControl<QPushButton>(&dialog, CChangeClassDlg::kCancelId)->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_STREQ(objects().GetTextOrEmpty(sporadic, ObjCol::class_), "spo");
  EXPECT_TRUE(record().empty());
}

TEST_F(ClassByHandTest, ClassPageEClassListClassesTheCurrentObject) {
  CPageClass page;
  page.resize(700, 600);
  page.refresh();
  CKList* eClasses = page.eClassList();
  ASSERT_EQ(eClasses->rowCount(), 2);
  page.chooseEClassRow(0);
  EXPECT_STREQ(objects().GetTextOrEmpty(sporadic, ObjCol::class_), "_plane");
  EXPECT_EQ(objects().GetUnsigned(sporadic, ObjCol::m), 1u);
  EXPECT_NE(record().find("class=\"_plane\""), std::string::npos);
  // The choice is a click: nothing stays selected for the next object.
  EXPECT_EQ(eClasses->selectedRow(), -1);
}

TEST_F(ClassByHandTest, EditRecordFieldsOfAnObjectReachTheRecord) {
  CPageMain page;
  page.resize(700, 500);
  page.refresh();
  CKList* list = page.objectList();
  int row = -1;
  for (int r = 0; r < list->rowCount(); ++r)
    if (list->LineOfRow(r) == sporadic) row = r;
  ASSERT_GE(row, 0);
  int memoEntry = -1;
  const CKListDef& def = *list->rows().definition();
  for (int e = 0; e < def.columnCount; ++e)
    if (def.columns[e].column == ObjCol::memo) memoEntry = e;
  ASSERT_GE(memoEntry, 0);
  CEditLineDlg dialog(list->rows(), row);
  dialog.field(memoEntry)->setText("seen from two stations");
  dialog.store();
  page.onMessage(Message{WM_OBJECT_EDITED, static_cast<uintptr_t>(-1), row});
  EXPECT_NE(record().find("memo=\"seen from two stations\""), std::string::npos);
}

TEST_F(ClassByHandTest, TheClipMemoOfAnotherClipReachesItsOwnRecord) {
  CPageMain page;
  page.resize(700, 500);
  page.refresh();
  CKList* list = page.clipList();
  const int other = 2;
  int row = -1;
  for (int r = 0; r < list->rowCount(); ++r)
    if (list->LineOfRow(r) == other) row = r;
  ASSERT_GE(row, 0);
  clips().SetText(other, ClipCol::memo, "cloudy");
  page.onMessage(Message{WM_CLIP_EDITED, 0, row});
  EXPECT_NE(readFile(analysisRecordPath(clips(), other)).find("memo=\"cloudy\""),
            std::string::npos);
  EXPECT_EQ(appState().currentClip, clip);  // the current clip stays
}

}  // namespace
}  // namespace kv2::test
