// The grid list: rows and their bookkeeping in the table, display texts by
// cell type, sorting, toggling and in-place edits, and the widget's messages.
#include "ui/ck_list.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/settings.h"
#include "tests/gui/qt_app.h"
#include "tests/support/recording_ui.h"
#include "ui/ck_list_rows.h"
#include "ui/control_id.h"
#include "ui/edit_line_dlg.h"

namespace kv2 {
namespace {

namespace Col {
// Table column indexes; kCount (12) is the column count given to testSchema, so the order here
// must match kColumns.
constexpr int exist = 0, name = 1, code = 2, n = 3, mag = 4, use = 5, mark = 6, dline = 7,
              itemdata = 8, dline2 = 9, itemdata2 = 10, disp = 11, kCount = 12;
}

// One definition per table column, in Col order. The four int columns dline, itemdata, dline2 and
// itemdata2 are the bookkeeping pairs that kGrid1 and kGrid2 name, so two grids can list the same
// table at once.
const ColumnDef kColumns[] = {
    {kCellUnsigned, 1, "exist"}, {kCellText, 1, "name"},     {kCellShortText, 1, "code"},
    {kCellInt, 1, "n"},          {kCellFloat, 1, "mag"},     {kCellFlag, 1, "use"},
    {kCellMark, 1, "mark"},      {kCellInt, 0, "dline"},     {kCellInt, 0, "itemdata"},
    {kCellInt, 0, "dline2"},     {kCellInt, 0, "itemdata2"}, {kCellUnsigned, 0, "disp"},
};
TableSchema testSchema = {"TEST", 0, 4, Col::kCount, kColumns};

// Seven grid entries, indexed by Entry, each naming the table column it shows. The format string
// sets the display text: "%3d" pads n to three characters and "%.2f" gives mag two decimals. The
// disp entry is the one the tests find neither toggleable nor editable.
const CKListColumn kGridColumns[] = {
    {Col::name, 1, 0, 80, nullptr, 0, nullptr}, {Col::code, 1, 0, 40, nullptr, 0, nullptr},
    {Col::n, 1, 0, 40, "%3d", 0, nullptr},      {Col::mag, 1, 0, 50, "%.2f", 0, nullptr},
    {Col::use, 1, 0, 30, nullptr, 0, nullptr},  {Col::mark, 1, 0, 30, nullptr, 0, nullptr},
    {Col::disp, 0, 1, 30, "%s", 0, nullptr},  // a format that does not fit its cell
};
// Entries index kGridColumns, not the table: eN is 2 but shows Col::n, which is 3.
enum Entry { eName, eCode, eN, eMag, eUse, eMark, eDisp };
// Message numbers the grid posts to its page; the header's all-off command posts kMenuMessage + 1
// (see HiddenColumnsAreStoredInTheLayout).
constexpr uint32_t kEditMessage = 9201, kSelectMessage = 9202, kDeleteMessage = 9203,
                   kMenuMessage = 9204;
// The first grid posts all four messages, keeps its rows in dline and itemdata, and stores its
// layout under "KD", the key listLayout reads back. The 7 matches the seven kGridColumns entries.
const CKListDef kGrid1 = {2,
                          -1,
                          2,
                          -1,
                          7,
                          kEditMessage,
                          0,
                          kSelectMessage,
                          kDeleteMessage,
                          kMenuMessage,
                          1,
                          Col::dline,
                          Col::itemdata,
                          0,
                          kGridColumns,
                          "KD"};
// The second grid posts only selections and uses the second bookkeeping pair, so its order never
// disturbs kGrid1's. Its delete message of 0 leaves the edit dialog's Delete button disabled, and
// it has no layout key.
const CKListDef kGrid2 = {
    2, -1,           2,      -1, 7, 0, 0, kSelectMessage, 0, 0, 1, Col::dline2, Col::itemdata2,
    1, kGridColumns, nullptr};

// Builds a fresh five-line table before each test, so changes never leak between tests.
class CKListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = CreateTable(testSchema);
    // One table line's values. The marks 0, 1, 4, 3 and 5 cover every mark display and toggle
    // rule.
    struct Line {
      const char* name;
      const char* code;
      int n;
      float mag;
      uint32_t use, mark, disp;
    } lines[] = {
        {"delta", "D", 4, 1.5f, 0, 0, 0},  {"", "E", 2, -0.5f, 1, 1, 0},
        {"alpha", "A", 9, 3.25f, 0, 4, 1}, {"charlie", "C", -3, 0.0f, 1, 3, 0},
        {"bravo", "B", 7, 2.0f, 0, 5, 0},
    };
    for (const Line& l : lines) {
      const int line = table->AppendLine();
      table->SetText(line, Col::name, l.name);
      table->SetText(line, Col::code, l.code);
      table->SetInt(line, Col::n, l.n);
      table->SetFloat(line, Col::mag, l.mag);
      table->SetUnsigned(line, Col::use, l.use);
      table->SetUnsigned(line, Col::mark, l.mark);
      table->SetUnsigned(line, Col::disp, l.disp);
    }
  }
  void TearDown() override { FreeTable(table); }

  // Reads one entry's display text for every row in the current row order, so the expected vectors
  // show display order, not table order.
  std::vector<std::string> column(const CKListRows& rows, int entry) {
    std::vector<std::string> out;
    for (int row = 0; row < rows.rowCount(); ++row) out.push_back(rows.CellText(row, entry));
    return out;
  }

  CKTABLE* table = nullptr;
};

// Two grids on one table must each keep their own row order and their own bookkeeping.
TEST_F(CKListTest, TwoGridsKeepIndependentOrders) {
  CKListRows first, second;
  first.Attach(kGrid1, table);
  second.Attach(kGrid2, table);
  table->DeleteLine(3);
  EXPECT_EQ(first.Rebuild(), 4);
  EXPECT_EQ(second.Rebuild(), 4);
  // Descending by n gives A (9), B (7), D (4), E (2), while the first grid keeps table order D, E,
  // A, B.
  second.Sort(eN, -1);
  EXPECT_EQ(column(first, eCode), (std::vector<std::string>{"D", "E", "A", "B"}));
  EXPECT_EQ(column(second, eCode), (std::vector<std::string>{"A", "B", "D", "E"}));
  // Each grid's bookkeeping lives in its own pair of columns.
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(table->CellAtGrow(row, Col::itemdata).i, first.LineOfRow(row));
    EXPECT_EQ(table->CellAtGrow(first.LineOfRow(row), Col::dline).i, row);
    EXPECT_EQ(table->CellAtGrow(row, Col::itemdata2).i, second.LineOfRow(row));
    EXPECT_EQ(table->CellAtGrow(second.LineOfRow(row), Col::dline2).i, row);
  }
  // A rebuild keeps the active sort.
  table->SetInt(0, Col::n, 100);
  second.Rebuild();
  EXPECT_EQ(column(second, eCode).front(), "D");
}

TEST_F(CKListTest, FilterLeavesOutMatchingLines) {
  CKListRows rows;
  rows.Attach(kGrid1, table);
  EXPECT_EQ(rows.Rebuild(Col::disp, 1), 4);
  EXPECT_EQ(rows.RowOfLine(2), -1);
  EXPECT_EQ(column(rows, eCode), (std::vector<std::string>{"D", "E", "C", "B"}));
}

TEST_F(CKListTest, CellTextsByType) {
  CKListRows rows;
  rows.Attach(kGrid1, table);
  rows.Rebuild();
  EXPECT_EQ(column(rows, eName),
            (std::vector<std::string>{"delta", "", "alpha", "charlie", "bravo"}));
  // "%3d" pads to width three: 4 becomes "  4" and -3 becomes " -3".
  EXPECT_EQ(column(rows, eN), (std::vector<std::string>{"  4", "  2", "  9", " -3", "  7"}));
  EXPECT_EQ(column(rows, eMag),
            (std::vector<std::string>{"1.50", "-0.50", "3.25", "0.00", "2.00"}));
  // A flag shows "*" when set and nothing when 0.
  EXPECT_EQ(column(rows, eUse), (std::vector<std::string>{"", "*", "", "*", ""}));
  // Mark 0 shows nothing, 1 shows "*", 3 shows "-", and both 4 and 5 show "+".
  EXPECT_EQ(column(rows, eMark), (std::vector<std::string>{"", "*", "+", "-", "+"}));
  // "%s" on a number would read a pointer; the plain format stands in.
  EXPECT_EQ(column(rows, eDisp), (std::vector<std::string>{"0", "0", "1", "0", "0"}));
  // A row past the last (there are five) gives an empty string rather than failing.
  EXPECT_EQ(rows.CellText(5, eName), "");  // beyond the rows
  // The edit text uses full precision, 1.5 giving "1.500000", not the two-decimal display.
  EXPECT_EQ(rows.EditText(0, eMag), "1.500000");
}

TEST_F(CKListTest, TextSortPutsEmptyFirstAscendingAndLastDescending) {
  CKListRows rows;
  rows.Attach(kGrid1, table);
  rows.Rebuild();
  // An empty name sorts before every text when ascending and after every text when descending.
  rows.Sort(eName, 1);
  EXPECT_EQ(column(rows, eName),
            (std::vector<std::string>{"", "alpha", "bravo", "charlie", "delta"}));
  rows.Sort(eName, -1);
  EXPECT_EQ(column(rows, eName),
            (std::vector<std::string>{"delta", "charlie", "bravo", "alpha", ""}));
  // Ascending by mag: E (-0.5), C (0.0), D (1.5), B (2.0), A (3.25).
  rows.Sort(eMag, 1);
  EXPECT_EQ(column(rows, eCode), (std::vector<std::string>{"E", "C", "D", "B", "A"}));
}

TEST_F(CKListTest, HidingEveryColumnStillShowsTheFirst) {
  CKListRows rows;
  rows.Attach(kGrid1, table);
  // With every entry's shown set to 0, Rebuild still keeps entry 0 so the grid is never empty.
  for (int entry = 0; entry < kGrid1.columnCount; ++entry) rows.columnState(entry).shown = 0;
  rows.Rebuild();
  EXPECT_EQ(rows.shownEntries(), std::vector<int>{0});
}

TEST_F(CKListTest, ToggleRules) {
  CKListRows rows;
  rows.Attach(kGrid1, table);
  rows.Rebuild();
  struct Case {
    int entry;
    uint32_t from, to;
  } cases[] = {{eUse, 0, 1},  {eUse, 1, 0},  {eMark, 0, 4}, {eMark, 4, 0},
               {eMark, 1, 2}, {eMark, 2, 1}, {eMark, 3, 1}, {eMark, 5, 1}};
  for (const Case& c : cases) {
    const int column = kGridColumns[c.entry].column;
    table->SetUnsigned(0, column, c.from);
    // Toggle returns 1 when it changed the cell and 0 when it left it alone.
    EXPECT_EQ(rows.Toggle(0, c.entry), 1);
    EXPECT_EQ(table->GetUnsigned(0, column), c.to) << c.entry << " from " << c.from;
  }
  EXPECT_EQ(rows.Toggle(0, eDisp), 0);  // read-only
  EXPECT_EQ(rows.Toggle(0, eN), 0);     // not a flag
}

TEST_F(CKListTest, EditsStoreByType) {
  CKListRows rows;
  rows.Attach(kGrid1, table);
  rows.Rebuild();
  // code is a short text cell, so "LONGCODE1" keeps only its first seven characters.
  EXPECT_EQ(rows.StoreText(0, eCode, "LONGCODE1"), 1);
  EXPECT_EQ(rows.CellText(0, eCode), "LONGCOD");
  EXPECT_EQ(rows.StoreText(0, eN, "42"), 1);
  EXPECT_EQ(table->GetInt(0, Col::n), 42);
  // Text that does not read as a number returns 0 and leaves the stored 42.
  EXPECT_EQ(rows.StoreText(0, eN, "abc"), 0);  // does not read: the cell stays
  EXPECT_EQ(table->GetInt(0, Col::n), 42);
  // "nan" is refused for a float cell; a readable float is stored as parsed.
  EXPECT_EQ(rows.StoreText(0, eMag, "nan"), 0);
  EXPECT_EQ(rows.StoreText(0, eMag, "-1.25"), 1);
  EXPECT_FLOAT_EQ(table->GetFloat(0, Col::mag), -1.25f);
  EXPECT_EQ(rows.StoreText(1, eMark, ""), 1);  // empty mark stores 0
  EXPECT_EQ(table->GetUnsigned(1, Col::mark), 0u);
  // A text beyond what a text cell takes is cut instead of ending the program.
  EXPECT_EQ(rows.StoreText(0, eName, std::string(2000, 'x')), 1);
  EXPECT_EQ(rows.CellText(0, eName).size(), size_t{kMaxTextLength});
  // Storing empty text clears the cell, so GetText gives nullptr, not "".
  EXPECT_EQ(rows.StoreText(0, eName, ""), 1);
  EXPECT_EQ(table->GetText(0, Col::name), nullptr);
}

TEST_F(CKListTest, MarksResetToTheirLowestBit) {
  CKListRows rows;
  rows.Attach(kGrid1, table);
  rows.Rebuild();
  // Each mark keeps only its lowest bit: 0 to 0, 1 to 1, 4 to 0, 3 to 1, 5 to 1, then displayed as
  // "" or "*".
  rows.ResetMarks(eMark);
  EXPECT_EQ(column(rows, eMark), (std::vector<std::string>{"", "*", "", "*", "*"}));
}

TEST_F(CKListTest, RowOutsideTheListIsFatal) {
  test::ScopedRecordingUi recording;
  CKListRows rows;
  rows.Attach(kGrid1, table);
  rows.Rebuild();
  // The recording UI turns the fatal report into test::FatalRaised. The inner catch checks its
  // text and rethrows so EXPECT_THROW still sees the exception.
  EXPECT_THROW(
      {
        try {
          rows.LineOfRow(5);
        } catch (const test::FatalRaised& raised) {
          EXPECT_STREQ(raised.what(), "CLK: row 5 not exist");
          throw;
        }
      },
      test::FatalRaised);
}

// A page that keeps every message it receives.
class RecordingPage : public CKPage {
 public:
  RecordingPage() : CKPage(PageId::Main, 0, "test", "CTestPage") {}
  // Records every message, including the marker that received() posts, and reports each as
  // handled.
  bool onMessage(const Message& message) override {
    received.push_back(message);
    return true;
  }
  std::vector<Message> received;
};

class CKListWidgetTest : public CKListTest {
 protected:
  void SetUp() override {
    CKListTest::SetUp();
    // The size gives the cells visible rectangles, which cellCentre needs for mouse events.
    page.resize(600, 400);
    list = new CKList(&page);
    // The page is passed so the grid's messages reach RecordingPage.
    list->Attach(&page, kGrid1, table);
    page.show();
  }
  void TearDown() override {
    delete list;  // the grid goes before its table
    CKListTest::TearDown();
  }
  // The messages the page has received since the last call (posted messages
  // arrive through the event loop; a marker posted last shows all have).
  std::vector<uint32_t> received() {
    page.postMessage(kMarker);
    test::processEventsUntil(
        [&] { return !page.received.empty() && page.received.back().number == kMarker; });
    std::vector<uint32_t> numbers;
    for (const Message& m : page.received)
      if (m.number != kMarker) numbers.push_back(m.number);
    // last is the newest message before the marker, or an empty Message when only the marker
    // arrived.
    last = page.received.size() > 1 ? page.received[page.received.size() - 2] : Message{};
    page.received.clear();
    return numbers;
  }

  static constexpr uint32_t kMarker = 9299;
  Message last;
  // Centre of a cell's rectangle in viewport coordinates, where QTest sends the mouse events.
  QPoint cellCentre(int row, int column) {
    return list->visualRect(list->model()->index(row, column)).center();
  }

  RecordingPage page;
  CKList* list = nullptr;
};

TEST_F(CKListWidgetTest, DoubleClickTogglesAndReportsTheEdit) {
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cellCentre(0, eUse));
  EXPECT_EQ(table->GetUnsigned(0, Col::use), 1u);
  // Clears the selection message from the first double click, so the next check sees only what the
  // second one posts.
  received();  // the first click of the double click selects the row
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cellCentre(0, eUse));
  EXPECT_EQ(table->GetUnsigned(0, Col::use), 0u);
  EXPECT_EQ(received(), std::vector<uint32_t>{kEditMessage});
  // wParam carries the table column (Col::use), not the entry, and lParam carries the row.
  EXPECT_EQ(last.wParam, uintptr_t{Col::use});
  EXPECT_EQ(last.lParam, 0);
  // Read-only columns do nothing.
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cellCentre(0, eDisp));
  EXPECT_TRUE(received().empty());
  EXPECT_EQ(table->GetUnsigned(0, Col::disp), 0u);
  EXPECT_EQ(list->model()->data(list->model()->index(0, eUse)).toString(), "");
}

TEST_F(CKListWidgetTest, SelectionAndArrowsPostTheSelectionMessage) {
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellCentre(2, eName));
  EXPECT_EQ(received(), std::vector<uint32_t>{kSelectMessage});
  // The selection message's wParam carries the selected row.
  EXPECT_EQ(last.wParam, 2u);
  EXPECT_EQ(list->selectedRow(), 2);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(received(), std::vector<uint32_t>{kSelectMessage});
  EXPECT_EQ(list->selectedRow(), 3);
  // A selection made by the program posts nothing.
  list->selectRow(4);
  EXPECT_TRUE(received().empty());
  // At the last row Down is swallowed.
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_TRUE(received().empty());
  EXPECT_EQ(list->selectedRow(), 4);
}

TEST_F(CKListWidgetTest, HiddenColumnsAreStoredInTheLayout) {
  // Six entries are shown before this (disp is not), so hiding code leaves five model columns,
  // with n moving to position 1.
  list->runHeaderCommand(CKList::kMenuHide, eCode);
  EXPECT_EQ(list->model()->columnCount(), 5);
  EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(), "n");
  const std::vector<ColumnLayout>* layout = listLayout(appState().settings, "KD");
  ASSERT_NE(layout, nullptr);
  // The stored layout has one record per grid entry, with display 0 for the hidden one.
  ASSERT_EQ(static_cast<int>(layout->size()), kGrid1.columnCount);
  EXPECT_EQ((*layout)[eCode].display, 0);
  EXPECT_EQ((*layout)[eName].display, 1);

  // Posts kMenuMessage + 1, carrying the table column of the clicked entry in wParam.
  list->runHeaderCommand(CKList::kMenuAllOff, eUse);
  EXPECT_EQ(received(), std::vector<uint32_t>{kMenuMessage + 1});
  EXPECT_EQ(last.wParam, uintptr_t{Col::use});
}

TEST_F(CKListWidgetTest, EditRecordOffersDeletionOnlyWhereThePageDeletes) {
  // The dialog's Delete button is enabled only for the grid whose deleteMessage is nonzero.
  for (const CKListDef* def : {&kGrid1, &kGrid2}) {
    CKList grid(&page);
    grid.Attach(&page, *def, table);
    CEditLineDlg dialog(grid.rows(), 0, &grid);
    QPushButton* remove = findControl<QPushButton>(&dialog, CEditLineDlg::kDeleteId);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->isEnabled(), def->deleteMessage != 0);
  }
}

TEST_F(CKListWidgetTest, RemoveRowDeletesTheLine) {
  list->Sort(eN, 1);  // rows: C E D B A
  list->RemoveRow(1);
  EXPECT_FALSE(table->IsLinePresent(1));
  EXPECT_EQ(list->rowCount(), 4);
  EXPECT_EQ(list->CellText(1, eCode), "D");
}

}  // namespace
}  // namespace kv2
