// The shipped table files under data/ read through the program's own cell
// table loader: every line arrives, in the right columns, without a damage
// message, and the strict-mode files are exactly what the program writes back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "tests/core/table_test_support.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::makeTable;
using test::readFile;

// KV2_SOURCE_DIR is supplied by the build, so the shipped files are read in place; the trailing
// slash lets a bare file name be appended.
const std::string kDataDir = std::string(KV2_SOURCE_DIR) + "/data/";

// The recording UI catches any damage message a load reports. The temporary directory takes the
// saved copies. PoolTest empties the string pool before and after each test.
class ShippedTablesTest : public test::PoolTest {
 protected:
  test::ScopedRecordingUi ui;
  test::TempDir dir;

  // Loads a strict-mode file, saves it again and expects the same bytes.
  void expectStrictRoundTrip(CKTABLE& table, const char* name) {
    // LoadCsv and SaveCsv give 1 on success. The bytes are compared whole, so any change in how
    // SaveCsv writes numbers or text must match the shipped files.
    ASSERT_EQ(table.LoadCsv(kDataDir + name, kCsvStrict), 1) << name;
    ASSERT_EQ(table.SaveCsv(dir.file(name)), 1);
    EXPECT_EQ(readFile(dir.file(name)), readFile(kDataDir + name)) << name;
  }
};

TEST_F(ShippedTablesTest, LeapSecondsLoadInDateOrder) {
  auto table = makeTable(leapSecondSchema);
  expectStrictRoundTrip(*table, "ZUZa_LSec.csv");
  // The 28 lines run from 1972 with 10 seconds to 2017 with 37. That is 27 steps of one second
  // each, which the loop checks line by line.
  ASSERT_EQ(table->lineCount(), 28);
  EXPECT_EQ(table->GetInt(0, LeapCol::Y), 1972);
  EXPECT_EQ(table->GetInt(0, LeapCol::LS), 10);
  EXPECT_EQ(table->GetInt(27, LeapCol::Y), 2017);
  EXPECT_EQ(table->GetInt(27, LeapCol::M), 1);
  EXPECT_EQ(table->GetInt(27, LeapCol::LS), 37);
  for (int line = 1; line < 28; ++line) {
    EXPECT_EQ(table->GetInt(line, LeapCol::LS), table->GetInt(line - 1, LeapCol::LS) + 1);
    EXPECT_EQ(table->GetFloat(line, LeapCol::dls), 0.0f);
  }
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(ShippedTablesTest, EClassesAndClipDirectoriesLoad) {
  auto eclass = makeTable(eClassSchema);
  expectStrictRoundTrip(*eclass, "KV2_EClass.csv");
  ASSERT_GE(eclass->lineCount(), 6);
  for (int line = 0; line < eclass->lineCount(); ++line) {
    const std::string name = eclass->GetTextOrEmpty(line, EClassCol::e_class);
    // The name must start with exactly one underscore: rfind at 0 tests for a prefix.
    EXPECT_EQ(name.rfind('_', 0), 0u) << name;
    EXPECT_NE(name.rfind("__", 0), 0u) << name;  // one underscore: an E-class
  }
  EXPECT_STREQ(eclass->GetText(0, EClassCol::e_class), "_aircraft");

  auto dirs = makeTable(clipDirectorySchema);
  expectStrictRoundTrip(*dirs, "KV2_DIR.csv");
  // The directory file ships with no data lines and must still save back to the same bytes.
  EXPECT_EQ(dirs->lineCount(), 0);
  EXPECT_TRUE(ui.ui.messages.empty());
}

// The catalogue is loaded as at start-up: line 0 is the sporadic entry, the
// file's streams follow.
class StreamCatalogueTest : public ShippedTablesTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(StreamCatalogueTest, EveryStreamLoadsIntoItsColumns) {
  auto table = makeTable(streamSchema);
  table->AppendLine();
  ASSERT_EQ(table->LoadCsv(kDataDir + GetParam(), kCsvCatalogue), 1);
  // The text after << is built only when the check fails, and then the list has at least one
  // message.
  EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages.front();
  ASSERT_GE(table->lineCount(), 1 + 88);

  int perseids = -1;
  for (int line = 1; line < table->lineCount(); ++line) {
    ASSERT_TRUE(table->IsLinePresent(line));
    const char* code = table->GetText(line, StreamCol::code);
    ASSERT_NE(code, nullptr) << "line " << line;
    EXPECT_NE(table->GetText(line, StreamCol::mk), nullptr);
    EXPECT_NE(table->GetText(line, StreamCol::name), nullptr) << code;
    EXPECT_GT(table->GetFloat(line, StreamCol::sdr), 0.0f) << code;
    EXPECT_GT(table->GetFloat(line, StreamCol::sdv), 0.0f) << code;
    EXPECT_GT(table->GetFloat(line, StreamCol::vg), 5.0f) << code;
    EXPECT_GT(table->GetFloat(line, StreamCol::iauno), 0.0f) << code;
    // Columns the file leaves empty stay without text.
    EXPECT_EQ(table->GetText(line, StreamCol::spectrum), nullptr) << code;
    if (std::strcmp(code, "PER") == 0) perseids = line;
  }
  ASSERT_GT(perseids, 0);
  const int p = perseids;
  EXPECT_FLOAT_EQ(table->GetFloat(p, StreamCol::solp), 140.4f);
  EXPECT_FLOAT_EQ(table->GetFloat(p, StreamCol::sol1), 123.0f);
  EXPECT_FLOAT_EQ(table->GetFloat(p, StreamCol::sol2), 147.0f);
  EXPECT_FLOAT_EQ(table->GetFloat(p, StreamCol::rap), 49.2f);
  EXPECT_FLOAT_EQ(table->GetFloat(p, StreamCol::decp), 58.1f);
  EXPECT_FLOAT_EQ(table->GetFloat(p, StreamCol::vg), 59.1f);
  // 1.46 degrees per degree of solar longitude, stored per day.
  EXPECT_NEAR(table->GetFloat(p, StreamCol::dra), 1.46 * 360.0 / 365.25, 1e-4);
  EXPECT_NEAR(table->GetFloat(p, StreamCol::q), 0.95, 0.02);
  EXPECT_EQ(table->GetInt(p, StreamCol::ns), 4367);
  EXPECT_FLOAT_EQ(table->GetFloat(p, StreamCol::iauno), 7.0f);
  EXPECT_STREQ(table->GetText(p, StreamCol::name), "Perseids");
  EXPECT_STREQ(table->GetText(p, StreamCol::mk), "E");
  EXPECT_EQ(std::string(table->GetText(p, StreamCol::parent)).rfind("109P", 0), 0u);
  EXPECT_STREQ(table->GetText(p, StreamCol::data_source), "GMN");
}

// The same checks run for each of the three catalogue files.
INSTANTIATE_TEST_SUITE_P(Catalogues, StreamCatalogueTest,
                         ::testing::Values("J14.jx.csv", "J14e.jx.csv", "J14all.jx.csv"));

}  // namespace
}  // namespace kv2
