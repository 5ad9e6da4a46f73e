// Texts in the CSV exports: a name with a comma, a double quote or a line
// break stays one field; every other text is written as before.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "reports/export_common.h"
#include "reports/object_csv.h"
#include "tests/reports/report_fixture.h"

namespace kv2::test {
namespace {

// csvField puts the lead before a plain text, but a text holding a comma, double quote, LF or CR
// is wrapped in quotes with its quotes doubled and without the lead. For example, "Tokyo, east"
// with a space lead gives "Tokyo, east" quoted and with no space, while an empty text gives just
// the lead.
TEST(CsvField, QuotesOnlyTextsThatWouldSplitOrJoinFields) {
  const struct {
    const char* text;
    const char* lead;
    const char* field;
  } cases[] = {
      {"PER", "", "PER"},
      {"Tokyo_TK1", " ", " Tokyo_TK1"},
      {"", " ", " "},
      {nullptr, "", ""},
      {"Tokyo, east", " ", "\"Tokyo, east\""},
      {"the \"big\" one", "", "\"the \"\"big\"\" one\""},
      {"two\nlines", " ", "\"two\nlines\""},
      {"cr\r", "", "\"cr\r\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(csvField(c.text, c.lead), c.field) << (c.text ? c.text : "(null)");
}

class CsvNamesTest : public ReportTest {};

// The memo holds both a comma and quotes, so it must come out as one quoted field after the other
// columns.
TEST_F(CsvNamesTest, AnObjectCsvTextWithACommaStaysOneField) {
  const int clip = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.12f);
  const int object = addObject(clip, {"PER", -1.2f, 0.634f, 18.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0.4f});
  objects().SetText(object, ObjCol::memo, "bright, \"green\"");
  // tmpfile opens for reading and writing, so the same stream is read back after rewind.
  std::FILE* out = std::tmpfile();
  writeObjectCsvLines(out, appState(), {clip}, {ClipCol::clip_name},
                      {ObjCol::class_, ObjCol::memo});
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  // Plain fields keep the space lead, but the quoted memo follows its comma directly because the
  // lead is dropped when quoting.
  EXPECT_EQ(text,
            " clip_name, class, memo\n"
            " M20100812_231504, PER,\"bright, \"\"green\"\"\"\n");
}

}  // namespace
}  // namespace kv2::test
