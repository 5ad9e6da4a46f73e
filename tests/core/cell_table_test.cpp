/*
 * Tests the cell table built by makeTable from a schema with every cell type: appending and
 * clearing lines, cell addresses that stay put while the table grows, deletion that trims only a
 * last line, the fatal texts of bad access and overlong texts, and how long and short texts are
 * stored. Every test runs in the pool fixture, so a text slot freed by one call can be seen handed
 * out again by the next store. fatalOf turns a raised fatal into its message, so each error case
 * is compared as a plain string.
 */
#include "core/storage/cell_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/core/table_test_support.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::FatalRaised;
using test::makeTable;
using test::ScopedRecordingUi;

// Every cell type, four lines per block so block growth shows quickly.
constexpr ColumnDef kAllTypes[] = {
    {kCellUnsigned, 0, "exist"}, {kCellInt, 1, "i"},      {kCellFlag, 1, "flag"},
    {kCellMark, 1, "mark"},      {kCellUnsigned, 1, "u"}, {kCellInt64, 1, "l"},
    {kCellFloat, 1, "f"},        {kCellDouble, 1, "d"},   {kCellText, 1, "text"},
    {kCellShortText, 1, "st"},   {kCellInt, 0, "dline"},
};
// The 11 is the count of kAllTypes entries, which is why column 11 in CellAt(0, 11) below is out
// of range.
TableSchema allTypesSchema = {"ALL.csv", 7, 4, 11, kAllTypes};
constexpr int kI = 1, kText = 8, kShort = 9, kDline = 10;

// The fatal text raised by f, or "" when it returned.
template <typename F>
std::string fatalOf(F f) {
  // The recording UI is installed only while f runs, so a fatal raised inside f arrives here as
  // FatalRaised instead of reaching a real dialog.
  ScopedRecordingUi ui;
  try {
    f();
  } catch (const FatalRaised& e) {
    return e.what();
  }
  return "";
}

using CellTableTest = test::PoolTest;

TEST_F(CellTableTest, AppendedLinesArePresentAndCleared) {
  auto table = makeTable(allTypesSchema);
  EXPECT_EQ(table->lineCount(), 0);
  // AppendLine returns the index of the new line, counting up from 0 in an empty table.
  for (int k = 0; k < 10; ++k) EXPECT_EQ(table->AppendLine(), k);
  EXPECT_EQ(table->lineCount(), 10);
  for (int line = 0; line < 10; ++line) {
    // A fresh line reads as present (1), with numbers at 0, a long text as null and a short text
    // as an empty string.
    EXPECT_EQ(table->IsLinePresent(line), 1u);
    EXPECT_EQ(table->GetInt(line, kI), 0);
    EXPECT_EQ(table->GetText(line, kText), nullptr);
    EXPECT_STREQ(table->GetText(line, kShort), "");
  }
}

TEST_F(CellTableTest, CellsKeepTheirAddressWhileTheTableGrows) {
  auto table = makeTable(allTypesSchema);
  table->AppendLine();
  Cell* first = &table->CellAt(0, kI);
  first->i = 42;
  // Fifty appends add blocks; the pointer taken before them must still reach the same cell, so
  // existing blocks are never moved.
  for (int k = 0; k < 50; ++k) table->AppendLine();
  EXPECT_EQ(&table->CellAt(0, kI), first);
  EXPECT_EQ(table->GetInt(0, kI), 42);
  // Growing access reaches far past the line count without a presence check.
  table->CellAtGrow(400, kDline).i = 9;
  EXPECT_EQ(table->CellAtGrow(400, kDline).i, 9);
  EXPECT_EQ(table->lineCount(), 51);
}

TEST_F(CellTableTest, DeletingTheLastLineLetsTheNextAppendReuseItCleared) {
  auto table = makeTable(allTypesSchema);
  table->AppendLine();
  const int line = table->AppendLine();
  table->SetInt(line, kI, 5);
  table->SetText(line, kText, "kept?");
  table->SetText(line, kShort, "abc");
  // Deleting the highest of two lines lowers the count to 1, so the next append gets index 1 back
  // and must find every cell of it cleared.
  table->DeleteLine(line);
  EXPECT_EQ(table->lineCount(), 1);
  EXPECT_EQ(table->AppendLine(), line);
  EXPECT_EQ(table->GetInt(line, kI), 0);
  EXPECT_EQ(table->GetText(line, kText), nullptr);
  EXPECT_STREQ(table->GetText(line, kShort), "");
}

TEST_F(CellTableTest, DeletedMiddleLineKeepsItsIndexAndIsNoLongerReadable) {
  auto table = makeTable(allTypesSchema);
  for (int k = 0; k < 3; ++k) table->AppendLine();
  // A middle line is only marked absent: its index stays taken and a checked read of it is fatal.
  table->DeleteLine(1);
  EXPECT_EQ(table->lineCount(), 3);
  EXPECT_EQ(table->IsLinePresent(1), 0u);
  EXPECT_EQ(fatalOf([&] { table->CellAt(1, kI); }), "KT recored was deteled");
  // Removing the last line trims only that line, not the deleted one before it.
  table->DeleteLine(2);
  EXPECT_EQ(table->lineCount(), 2);
}

TEST_F(CellTableTest, ClearEmptiesTheTableAndReturnsItsTexts) {
  auto table = makeTable(allTypesSchema);
  table->AppendLine();
  table->SetText(0, kText, "first text");
  const char* stored = table->GetText(0, kText);
  // Clear drops the count to 0 and gives each long text back to the pool.
  table->Clear();
  EXPECT_EQ(table->lineCount(), 0);
  EXPECT_EQ(table->IsLinePresent(0), 0u);  // stale lines do not read as present
  EXPECT_EQ(fatalOf([&] { table->CellAt(0, kI); }), "KT recored was deteled");
  // The text's slot went back to the pool.
  EXPECT_EQ(PoolStore("another"), stored);
}

TEST_F(CellTableTest, AccessErrorsAreFatal) {
  auto table = makeTable(allTypesSchema);
  table->AppendLine();
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
      {"checked read beyond the blocks", [&] { table->CellAt(4, kI); }, "CKTABLE invalid access"},
      {"negative checked read", [&] { table->CellAt(-1, kI); }, "CKTABLE invalid access"},
      {"presence beyond the blocks", [&] { table->IsLinePresent(8); }, "CKTABLE invalid access"},
      {"column out of range", [&] { table->CellAt(0, 11); }, "CKTABLE invalid access"},
      {"negative growing access", [&] { table->CellAtGrow(-1, kI); }, "CKTABLE underflow"},
      {"negative item data", [&] { table->SetItemData(-2, 1, kDline); },
       "CKTABLE setidemdata underflow"},
      {"short text of 8", [&] { table->SetText(0, kShort, "ABCDEFGH"); }, "CKTable too long chars"},
      {"text of 1024", [&] { table->SetText(0, kText, std::string(1024, 'x').c_str()); },
       "CKTable too long str"},
      {"text into a number column", [&] { table->SetText(0, kI, "5"); },
       "CKTABLE text access to a number column"},
      {"absurd line", [&] { table->CellAtGrow(1 << 30, kI); }, "Cannot allocate KTABLE"},
  };
  for (const Case& c : cases) EXPECT_EQ(fatalOf(c.call), c.message) << c.what;
}

TEST_F(CellTableTest, TextsAtTheirLengthLimitsAreStored) {
  auto table = makeTable(allTypesSchema);
  table->AppendLine();
  // 1023 characters is the longest text SetText stores; one more is fatal in the test above.
  const std::string longest(1023, 'y');
  table->SetText(0, kText, longest.c_str());
  EXPECT_EQ(table->GetTextOrEmpty(0, kText), longest);
  table->SetText(0, kShort, "ABCDEFG");
  EXPECT_STREQ(table->GetText(0, kShort), "ABCDEFG");
  table->SetText(0, kShort, "x");  // no rest of the longer text survives
  EXPECT_STREQ(table->GetText(0, kShort), "x");
}

TEST_F(CellTableTest, EmptyTextIsStoredAsNone) {
  auto table = makeTable(allTypesSchema);
  table->AppendLine();
  table->SetText(0, kText, "something");
  // Storing an empty string frees the slot and leaves null, which GetTextOrEmpty reads as "".
  table->SetText(0, kText, "");
  EXPECT_EQ(table->GetText(0, kText), nullptr);
  EXPECT_STREQ(table->GetTextOrEmpty(0, kText), "");
  table->SetText(0, kText, "again");
  table->FreeText(0, kText);
  EXPECT_EQ(table->GetText(0, kText), nullptr);
}

TEST_F(CellTableTest, ReplacingATextReturnsTheOldSlot) {
  auto table = makeTable(allTypesSchema);
  table->AppendLine();
  // The old text takes the last slot handed out, so replacing it frees that slot for the new one.
  table->SetText(0, kText, "old");
  const char* old = table->GetText(0, kText);
  table->SetText(0, kText, "new");
  EXPECT_EQ(table->GetText(0, kText), old);  // the freed last slot is taken again
  EXPECT_STREQ(table->GetText(0, kText), "new");
}

}  // namespace
}  // namespace kv2
