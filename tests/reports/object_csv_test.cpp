/*
 * Tests the object CSV export. writeObjectCsvLines writes the listed clips' objects with the
 * chosen clip and object columns. shownGridColumns picks those columns from a stored list layout
 * or from the defaults, and WriteObjectCsv writes the result into the output directory. Each test
 * builds its clips and objects through the ReportTest fixture, then checks the text either exactly
 * or by pattern.
 */
#include "reports/object_csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/app_state.h"
#include "core/storage/settings.h"
#include "reports/grid_columns.h"
#include "tests/reports/report_fixture.h"

namespace kv2::test {
namespace {

class ObjectCsvTest : public ReportTest {
 protected:
  std::string lines(const std::vector<int>& listed, const std::vector<int>& clipColumns,
                    const std::vector<int>& objectColumns) {
    // A temporary file stands in for the export file; rewinding it and reading it back byte by
    // byte gives exactly what the writer produced.
    std::FILE* out = std::tmpfile();
    writeObjectCsvLines(out, appState(), listed, clipColumns, objectColumns);
    std::rewind(out);
    std::string text;
    int c;
    while ((c = std::fgetc(out)) != EOF) text += static_cast<char>(c);
    std::fclose(out);
    return text;
  }
};

TEST_F(ObjectCsvTest, ShownColumnsFormattedByType) {
  buildNight();
  // Clearing the third clip's lens shows how an empty text field comes out: a lone space between
  // commas.
  clips().SetText(2, ClipCol::lens, nullptr);
  const std::string text =
      lines({2, 0, 1}, {ClipCol::clip_name, ClipCol::o, ClipCol::MT, ClipCol::lens},
            {ObjCol::class_, ObjCol::mag});
  // Rows follow the listed order 2, 0, 1 and give one line per object in chain order. Text fields
  // carry a leading space, floats print with six decimals, and o is 2 because each clip holds two
  // objects.
  EXPECT_EQ(text,
            " clip_name,o,MT, lens, class,mag\n"
            " M20100813_114500,2,0, , PER,-0.500000\n"
            " M20100813_114500,2,0, , __flash,1.000000\n"
            " M20100812_231504,2,0, f3.8mm, PER,-1.200000\n"
            " M20100812_231504,2,0, f3.8mm, __noise,4.500000\n"
            " M20100813_021012,2,0, f3.8mm, spo,2.400000\n"
            " M20100813_021012,2,0, f3.8mm, _plane,0.500000\n");
}

TEST_F(ObjectCsvTest, NoShownColumnsGiveEmptyLinesOnePerObject) {
  buildNight();
  const int empty = addClip("M20100814_000000", 2010, 8, 14, 0, 0, 0.0f);
  // An empty header line, then one line per object of clip 0; the clip with no objects adds
  // nothing, so there are three newlines.
  EXPECT_EQ(lines({0, empty}, {}, {}), "\n\n\n");
}

TEST_F(ObjectCsvTest, StoredLayoutDecidesWhatIsShown) {
  buildNight();
  std::vector<ColumnLayout>& layout =
      appState().settings.listLayouts[static_cast<size_t>(listLayoutIndex("KO5"))];
  // Hides every object column and then shows only index 3; the expected result shows that index 3
  // is mag.
  layout.assign(utilityObjectGridColumns().size(), ColumnLayout{0, 40});
  layout[3].display = 1;  // mag
  const std::vector<int> shown =
      shownGridColumns(appState().settings, "KO5", utilityObjectGridColumns());
  EXPECT_EQ(shown, (std::vector<int>{ObjCol::mag}));
  // Without a stored layout the defaults hold: the class first.
  const std::vector<int> clipShown =
      shownGridColumns(appState().settings, "KC5", utilityClipGridColumns());
  ASSERT_FALSE(clipShown.empty());
  EXPECT_EQ(clipShown[0], ClipCol::clip_name);

  appState().currentClip = 1;
  ASSERT_EQ(WriteObjectCsv(appState(), presentClipLines(appState())), 1);
  const std::string text = readFile(dir.file("OBJ20100813.csv"));
  // Seven newlines: the header and the six objects of the fixture night.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);
  EXPECT_EQ(text.rfind(" clip_name,o, class,mag,sec, media,MB,cx,cy,fps,", 0), 0u) << text;
  EXPECT_NE(text.find(", lens,mag\n M20100812_231504,2, ,0.000000,"), std::string::npos) << text;
  EXPECT_NE(text.find(", f3.8mm,-1.200000\n"), std::string::npos) << text;
}

TEST_F(ObjectCsvTest, EmptyListWritesNothing) {
  // An empty list returns 0 before any file is created.
  EXPECT_EQ(WriteObjectCsv(appState(), {}), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace kv2::test
