/*
 * Checks the six table schemas as plain data, without building any table. Each schema must start
 * with an unsaved unsigned presence column named "exist", and its saved columns may use only the
 * types that records and CSV files can carry. The saved names and counts must match the file
 * layouts. The named column constants must point at columns that carry the expected names.
 * savedNames gathers the saved names in column order, so the tests compare lists in the order
 * fields take in a file.
 */
#include "core/storage/table_schemas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kv2 {
namespace {

// The first test checks only these six schemas; a new schema gets the presence and type rules only
// once it is added here.
const TableSchema* const kAll[] = {&leapSecondSchema, &clipDirectorySchema, &eClassSchema,
                                   &streamSchema,     &clipSchema,          &objectSchema};

// Starts at column 1 because column 0 is the presence flag, which is never saved; the names keep
// column order.
std::vector<std::string> savedNames(const TableSchema& schema) {
  std::vector<std::string> names;
  for (int c = 1; c < schema.columnCount; ++c) {
    if (schema.columns[c].saved) names.push_back(schema.columns[c].name);
  }
  return names;
}

TEST(TableSchemasTest, EveryTableStartsWithThePresenceFlagAndSavesOnlyTypedColumns) {
  for (const TableSchema* schema : kAll) {
    // Each failure is tagged with the schema's file name, since the same checks run for all six.
    SCOPED_TRACE(schema->fileName);
    EXPECT_STREQ(schema->columns[0].name, "exist");
    EXPECT_EQ(schema->columns[0].type, kCellUnsigned);
    EXPECT_EQ(schema->columns[0].saved, 0);
    for (int c = 0; c < schema->columnCount; ++c) {
      const ColumnDef& def = schema->columns[c];
      // A name longer than kMaxColumnNameLength fails here.
      EXPECT_LE(std::strlen(def.name), static_cast<std::size_t>(kMaxColumnNameLength));
      if (def.saved) {
        // Records and CSV files have a value form for these types only.
        EXPECT_TRUE(def.type == kCellInt || def.type == kCellFlag || def.type == kCellMark ||
                    def.type == kCellUnsigned || def.type == kCellFloat || def.type == kCellText ||
                    def.type == kCellShortText)
            << def.name;
      }
    }
  }
}

TEST(TableSchemasTest, FileColumnsAreTheDocumentedOnes) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(savedNames(leapSecondSchema), (Names{"Y", "M", "D", "LS", "dls"}));
  EXPECT_EQ(savedNames(clipDirectorySchema), (Names{"use", "dir", "profile"}));
  EXPECT_EQ(savedNames(eClassSchema), (Names{"e-class", "target"}));
  // The catalogue reader takes the first file field as column 3.
  EXPECT_EQ(savedNames(streamSchema).front(), "mk");
  // Column 3 must be the first saved one, so columns 1 and 2 stay unsaved; the catalogue reader
  // relies on this when it maps the first field to column 3.
  EXPECT_EQ(streamSchema.columns[3].saved, 1);
  EXPECT_EQ(savedNames(streamSchema).size(), 33u);
  // These counts fix the saved width of each table; the clip record reader's count of 65 + 1 in
  // the XML tests rests on the 65 here.
  EXPECT_EQ(savedNames(clipSchema).size(), 65u);
  EXPECT_EQ(savedNames(objectSchema).size(), 59u);
  // A record's first attribute line holds these four.
  const Names clip = savedNames(clipSchema);
  EXPECT_EQ(Names(clip.begin(), clip.begin() + 4), (Names{"clip_name", "o", "y", "mo"}));
  EXPECT_EQ(clip.back(), "Umrgn");
}

TEST(TableSchemasTest, NamedColumnsPointAtTheirNames) {
  struct Case {
    const TableSchema* schema;
    int column;
    const char* name;
  };
  const Case cases[] = {
      {&clipSchema, ClipCol::clip_name, "clip_name"},
      {&clipSchema, ClipCol::s, "s"},
      {&clipSchema, ClipCol::mimMag, "mimMag"},
      {&clipSchema, ClipCol::oline, "oline"},
      {&clipSchema, ClipCol::itemdata4, "itemdata4"},
      {&objectSchema, ObjCol::class_, "class"},
      {&objectSchema, ObjCol::delay, "delay"},
      {&objectSchema, ObjCol::olinenext, "olinenext"},
      {&objectSchema, ObjCol::itemdata5, "itemdata5"},
      {&streamSchema, StreamCol::in_use, "*"},
      {&streamSchema, StreamCol::dvg_pct, "dvg%"},
      {&streamSchema, StreamCol::mdp, "M/Dp"},
      {&streamSchema, StreamCol::valid, "valid"},
      {&eClassSchema, EClassCol::target, "target"},
      {&leapSecondSchema, LeapCol::dls, "dls"},
      {&clipDirectorySchema, DirCol::profile, "profile"},
  };
  // Comparing each constant's column name catches a column that was inserted or removed without
  // renumbering the constants.
  for (const Case& c : cases) EXPECT_STREQ(c.schema->columns[c.column].name, c.name);
}

}  // namespace
}  // namespace kv2
