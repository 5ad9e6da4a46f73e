/*
 * Checks that CKTABLE loads tables from CSV files and saves them back. In strict mode the first
 * line is a header that is skipped. Every data line then starts with the schema's version, and
 * each text begins with "_". Catalogue mode reads the stream catalogue's plain comma-separated
 * fields instead. A damaged line stops the load, keeps the lines already read, makes LoadCsv
 * return 0, and posts one message built as damage() shows. Further tests cover saturating numbers,
 * text length limits, very long lines, failed and replacing saves, the locale, and the data files
 * shipped with the program.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "tests/core/table_test_support.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::makeTable;
using test::readFile;
using test::ScopedRecordingUi;
using test::TempDir;
using test::writeFile;

// A table with a saved short-text column (no table of the program saves one).
constexpr ColumnDef kShortColumns[] = {
    {kCellUnsigned, 0, "exist"}, {kCellShortText, 1, "st"}, {kCellInt, 1, "n"},
    {kCellInt64, 1, "l"},        {kCellDouble, 1, "d"},
};
// Its files' lines start with version 3, as the test data shows, and the 5 matches the entries of
// kShortColumns.
TableSchema shortSchema = {"SHORT.csv", 3, 10, 5, kShortColumns};

// Each column name is written with a leading "_"; the version column is included, while the
// unsaved exist column is not.
constexpr const char* kLeapHeader = "_Version,_Y,_M,_D,_LS,_dls\n";

// line is the number of lines the table holds when loading stops, and row is the field index, with
// 0 for the version. A bad M field in the first data line, for example, gives line=1,row=2,
// because that line has already been appended.
std::string damage(const char* file, int line, int row) {
  return std::string(file) + " was broken\n line=" + std::to_string(line) +
         ",row=" + std::to_string(row) + "\nPlease Stop and check";
}

class CsvFileTest : public test::PoolTest {
 protected:
  // Loads content as a file into table; returns LoadCsv's result.
  int load(CKTABLE& table, const std::string& content, int mode = kCsvStrict) {
    // Every call writes the same path, so each load replaces the content of the previous one.
    const std::string path = dir.file("table.csv");
    writeFile(path, content);
    return table.LoadCsv(path, mode);
  }
  TempDir dir;
  ScopedRecordingUi ui;
};

TEST_F(CsvFileTest, LeapSecondTableReadsAndWritesBackTheSameText) {
  const std::string file = std::string(kLeapHeader) +
                           "101,1972,1,1,10,0.000000\n"
                           "101,2017,1,1,37,0.500000\n";
  auto table = makeTable(leapSecondSchema);
  ASSERT_EQ(load(*table, file), 1);
  ASSERT_EQ(table->lineCount(), 2);
  EXPECT_EQ(table->GetInt(1, LeapCol::Y), 2017);
  EXPECT_EQ(table->GetInt(1, LeapCol::LS), 37);
  EXPECT_FLOAT_EQ(table->GetFloat(1, LeapCol::dls), 0.5f);
  const std::string out = dir.file("out.csv");
  ASSERT_EQ(table->SaveCsv(out), 1);
  EXPECT_EQ(readFile(out), file);
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(CsvFileTest, TableWithoutPresentLinesSavesOnlyTheHeader) {
  auto table = makeTable(leapSecondSchema);
  table->AppendLine();
  table->AppendLine();
  table->DeleteLine(0);  // a deleted line inside the range is not written
  table->DeleteLine(1);
  const std::string out = dir.file("empty.csv");
  ASSERT_EQ(table->SaveCsv(out), 1);
  EXPECT_EQ(readFile(out), kLeapHeader);
}

TEST_F(CsvFileTest, DeletedLinesAreSkippedAndTextsKeepTheirUnderscore) {
  auto table = makeTable(clipDirectorySchema);
  for (int k = 0; k < 3; ++k) {
    const int line = table->AppendLine();
    table->SetUnsigned(line, DirCol::use, k);
    table->SetText(line, DirCol::dir, k == 2 ? "/clips/two" : "");
  }
  table->DeleteLine(1);
  const std::string out = dir.file("KV2_DIR.csv");
  ASSERT_EQ(table->SaveCsv(out), 1);
  EXPECT_EQ(readFile(out), "_Version,_use,_dir,_profile\n101,0,_,_\n101,2,_/clips/two,_\n");

  auto again = makeTable(clipDirectorySchema);
  ASSERT_EQ(again->LoadCsv(out, kCsvStrict), 1);
  ASSERT_EQ(again->lineCount(), 2);
  EXPECT_EQ(again->GetText(0, DirCol::dir), nullptr);  // "_" is an empty text
  EXPECT_STREQ(again->GetText(1, DirCol::dir), "/clips/two");
}

TEST_F(CsvFileTest, MissingFileLoadsNothingQuietlyAndEmptyFileIsDamage) {
  auto table = makeTable(leapSecondSchema);
  EXPECT_EQ(table->LoadCsv(dir.file("absent.csv"), kCsvStrict), 0);
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_EQ(load(*table, ""), 0);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], damage("ZUZa_LSec.csv", 0, 0));
}

// The catalogue named in the settings belongs to its table alone: damage
// names that file, and a table made afterwards has the built-in name again.
TEST_F(CsvFileTest, DamageNamesTheFileNameGivenToTheTable) {
  auto catalogue = makeTable(streamSchema);
  catalogue->setFileName("M12.jx.csv");
  EXPECT_EQ(load(*catalogue, ""), 0);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], damage("M12.jx.csv", 0, 0));
  EXPECT_EQ(makeTable(streamSchema)->fileName(), "J14.jx.csv");
}

TEST_F(CsvFileTest, DamagedLinesStopTheLoadAndKeepWhatWasRead) {
  struct Case {
    const char* what;
    std::string body;  // after the header
    int lines;         // lines left in the table
    std::string message;
  };
  const Case cases[] = {
      {"wrong version", "101,1972,1,1,10,0\n102,1973,1,1,11,0\n101,1974,1,1,12,0\n", 1,
       damage("ZUZa_LSec.csv", 1, 0)},
      {"no version", "1972,1,1,10,0\n", 0, damage("ZUZa_LSec.csv", 0, 0)},
      {"blank line", "101,1972,1,1,10,0\n\n", 1, damage("ZUZa_LSec.csv", 1, 0)},
      {"letters in a number", "101,1972,x,1,10,0\n", 1, damage("ZUZa_LSec.csv", 1, 2)},
      {"line feed as a number", "101,1972,1,1,10,\n", 1, damage("ZUZa_LSec.csv", 1, 5)},
  };
  for (const Case& c : cases) {
    auto table = makeTable(leapSecondSchema);
    // Cleared so each case sees only its own message.
    ui.ui.messages.clear();
    EXPECT_EQ(load(*table, kLeapHeader + c.body), 0) << c.what;
    EXPECT_EQ(table->lineCount(), c.lines) << c.what;
    ASSERT_EQ(ui.ui.messages.size(), 1u) << c.what;
    EXPECT_EQ(ui.ui.messages[0], c.message) << c.what;
  }
}

TEST_F(CsvFileTest, FieldsAreReadTheWayTheFileFormatAllows) {
  // Empty fields stay 0, text after a number is ignored, huge numbers
  // saturate, CRLF endings and a missing final line feed are accepted.
  auto table = makeTable(leapSecondSchema);
  // Worked through: an empty Y gives 0, "7abc" gives 7, twenty nines saturate to INT_MAX, 1e39 is
  // past the float range and becomes infinity, and -99999999999 gives INT_MIN. The last line has
  // no line feed and still loads.
  ASSERT_EQ(load(*table, std::string(kLeapHeader) + "101,,7abc,1,99999999999999999999,1e39\r\n"
                                                    "101,-99999999999,2,3,4,-0.25"),
            1);
  ASSERT_EQ(table->lineCount(), 2);
  EXPECT_EQ(table->GetInt(0, LeapCol::Y), 0);
  EXPECT_EQ(table->GetInt(0, LeapCol::M), 7);
  EXPECT_EQ(table->GetInt(0, LeapCol::LS), INT_MAX);
  EXPECT_TRUE(std::isinf(table->GetFloat(0, LeapCol::dls)));
  EXPECT_EQ(table->GetInt(1, LeapCol::Y), INT_MIN);
  EXPECT_FLOAT_EQ(table->GetFloat(1, LeapCol::dls), -0.25f);
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(CsvFileTest, ShortTextFieldsHoldAtMostSevenCharacters) {
  auto table = makeTable(shortSchema);
  ASSERT_EQ(load(*table, "h\n3,_ABCDEFG,1,-1,2.5\r\n3,_ABCDEFGH,2,0,0\n"), 0);
  ASSERT_EQ(table->lineCount(), 2);
  EXPECT_STREQ(table->GetText(0, 1), "ABCDEFG");
  EXPECT_EQ(table->CellAt(0, 3).l, 0xFFFFFFFFll);  // read into the low 32 bits
  EXPECT_DOUBLE_EQ(table->GetDouble(0, 4), 2.5);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], damage("SHORT.csv", 2, 1));
  // The damaged line is deleted so the save writes only the good line, with its double printed as
  // 2.500000.
  table->DeleteLine(1);
  const std::string out = dir.file("short.csv");
  ASSERT_EQ(table->SaveCsv(out), 1);
  EXPECT_EQ(readFile(out), "_Version,_st,_n,_l,_d\n3,_ABCDEFG,1,-1,2.500000\n");
}

TEST_F(CsvFileTest, StrictTextsMustBeginWithAnUnderscore) {
  auto table = makeTable(clipDirectorySchema);
  // The directory text lacks its "_", so loading stops at field 2 of the first line.
  EXPECT_EQ(load(*table, "h\n101,1,/no/underscore,_p\n"), 0);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], damage("KV2_DIR.csv", 1, 2));
}

TEST_F(CsvFileTest, LongLinesArriveInPiecesWithoutOverrun) {
  // A 3000-character text: its first piece loads, the next piece is no
  // valid line. Embedded zero bytes end a piece's text early.
  auto table = makeTable(clipDirectorySchema);
  // The first piece keeps 1016 of the 3000 characters, as checked below. The rest of the text
  // arrives as a further piece that is not a valid line, so the load returns 0.
  std::string body = "101,1,_" + std::string(3000, 'p') + ",_x\n";
  EXPECT_EQ(load(*table, "h\n" + body), 0);
  ASSERT_GE(table->lineCount(), 1);
  EXPECT_EQ(std::string(table->GetTextOrEmpty(0, DirCol::dir)), std::string(1016, 'p'));

  auto nul = makeTable(clipDirectorySchema);
  ui.ui.messages.clear();
  // The explicit length of 16 keeps the zero byte inside the std::string. The text ends at "a",
  // the profile field stays empty, and the load still succeeds.
  EXPECT_EQ(load(*nul, std::string("h\n101,1,_a\0b,_c\n", 16)), 1);
  EXPECT_STREQ(nul->GetText(0, DirCol::dir), "a");
  EXPECT_EQ(nul->GetText(0, DirCol::profile), nullptr);
}

TEST_F(CsvFileTest, CatalogueModeReadsTheStreamFileAsItStands) {
  auto table = makeTable(streamSchema);
  table->AppendLine();  // the sporadic line the start-up puts first
  std::string line = "*,PER,7,140.0,120.5,150,48.2,57.9,59.1,1.3,0.12,0.1";
  // Adds the eleven numeric fields a .. ip with values 0 .. 10, so ip is expected to read 10.
  for (int k = 0; k < 11; ++k) line += "," + std::to_string(k);  // a .. ip
  line += ",321,IAU,annual,,,109P,7.0,Perseids,,last field\r\n";
  ASSERT_EQ(load(*table, "header ignored\n" + line, kCsvCatalogue), 1);
  ASSERT_EQ(table->lineCount(), 2);
  EXPECT_STREQ(table->GetText(1, StreamCol::mk), "*");
  EXPECT_STREQ(table->GetText(1, StreamCol::code), "PER");
  EXPECT_STREQ(table->GetText(1, StreamCol::index), "7");
  EXPECT_FLOAT_EQ(table->GetFloat(1, StreamCol::solp), 140.0f);
  EXPECT_FLOAT_EQ(table->GetFloat(1, StreamCol::dvg), 0.1f);
  EXPECT_FLOAT_EQ(table->GetFloat(1, StreamCol::ip), 10.0f);
  EXPECT_EQ(table->GetInt(1, StreamCol::ns), 321);
  EXPECT_EQ(table->GetText(1, StreamCol::spectrum), nullptr);
  EXPECT_STREQ(table->GetText(1, StreamCol::parent), "109P");
  EXPECT_STREQ(table->GetText(1, StreamCol::name), "Perseids");
  EXPECT_STREQ(table->GetText(1, StreamCol::remark), "last field");
  EXPECT_EQ(table->GetUnsigned(1, StreamCol::SID), 0u);  // not a file column
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(CsvFileTest, CatalogueTextOfMoreThan1022CharactersIsDamage) {
  auto table = makeTable(streamSchema);
  EXPECT_EQ(load(*table, "h\n" + std::string(1023, 'm'), kCsvCatalogue), 0);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], damage("J14.jx.csv", 1, StreamCol::mk));
}

TEST_F(CsvFileTest, FailedSaveLeavesNothingBehindAndSays) {
  auto table = makeTable(leapSecondSchema);
  table->AppendLine();
  // The directory does not exist, so the save cannot create its file, returns 0 and reports the
  // path.
  const std::string out = dir.file("missing-dir/ZUZa_LSec.csv");
  EXPECT_EQ(table->SaveCsv(out), 0);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "Cannot write " + out);

  // A successful save replaces the old file and leaves no temporary file.
  const std::string path = dir.file("ZUZa_LSec.csv");
  writeFile(path, "old content");
  ASSERT_EQ(table->SaveCsv(path), 1);
  EXPECT_EQ(readFile(path), std::string(kLeapHeader) + "101,0,0,0,0,0.000000\n");
  // After the save the directory should hold only the saved file, with no temporary file left
  // beside it.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(CsvFileTest, NumbersKeepTheirDecimalPointInAnyLocale) {
  // A front end may switch the process to the user's locale.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  // German uses a decimal comma, so a save that followed the locale would write 0,5 instead of
  // 0.500000.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    // Not installed: build it into the test's directory when the tool is there.
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + dir.file("de_DE.UTF-8") + " >/dev/null 2>&1";
    // LOCPATH makes the C library look for locales in the test directory, where localedef has just
    // built one.
    if (std::system(command.c_str()) == 0) setenv("LOCPATH", dir.path().c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale here";
  }
  auto table = makeTable(leapSecondSchema);
  const int line = table->AppendLine();
  table->SetFloat(line, LeapCol::dls, 0.5f);
  const std::string out = dir.file("leap.csv");
  const int saved = table->SaveCsv(out);
  auto again = makeTable(leapSecondSchema);
  const int loaded = again->LoadCsv(out, kCsvStrict);
  // The locale is restored before any ASSERT can end the test early, so later tests never run in
  // the German locale.
  std::setlocale(LC_NUMERIC, previous.c_str());
  ASSERT_EQ(saved, 1);
  EXPECT_EQ(readFile(out), std::string(kLeapHeader) + "101,0,0,0,0,0.500000\n");
  ASSERT_EQ(loaded, 1);
  EXPECT_FLOAT_EQ(again->GetFloat(0, LeapCol::dls), 0.5f);
}

TEST_F(CsvFileTest, ShippedTableFilesLoadWithoutDamage) {
  struct Case {
    const char* file;
    const TableSchema* schema;
    int mode;
    int minLines;
  };
  const Case cases[] = {
      {"ZUZa_LSec.csv", &leapSecondSchema, kCsvStrict, 20},
      {"KV2_EClass.csv", &eClassSchema, kCsvStrict, 0},
      {"KV2_DIR.csv", &clipDirectorySchema, kCsvStrict, 0},
      {"J14.jx.csv", &streamSchema, kCsvCatalogue, 10},
      {"J14e.jx.csv", &streamSchema, kCsvCatalogue, 10},
  };
  for (const Case& c : cases) {
    const std::string path = std::string(KV2_SOURCE_DIR) + "/data/" + c.file;
    // Data files that are absent from the source tree are skipped rather than failing the test.
    if (!std::filesystem::exists(path)) continue;
    auto table = makeTable(*c.schema);
    EXPECT_EQ(table->LoadCsv(path, c.mode), 1) << c.file;
    EXPECT_GE(table->lineCount(), c.minLines) << c.file;
  }
  // gtest evaluates the streamed text only when the expectation fails, so front() is never called
  // on an empty vector.
  EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages.front();
}

}  // namespace
}  // namespace kv2
