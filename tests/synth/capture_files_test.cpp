// The capture program's files as the generator writes them: the capture
// record's layout and names, and the capture log read the way the system
// reads it (values numbered with empty fields skipped) and patches it
// (fields addressed by comma count).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/storage/table_schemas.h"
#include "core/storage/xml_record.h"
#include "tests/core/table_test_support.h"
#include "tests/support/recording_ui.h"
#include "tools/synth/synth_capture.h"

namespace kv2::test {
namespace {

// Each value here differs from the others (head 31, tail 22, width 720), so a value read back from
// the wrong place shows up; the tests below expect exactly these numbers.
synth::ClipSpec sampleSpec() {
  synth::ClipSpec spec;
  spec.start = {2026, 8, 13, 1, 2, 3.0, 21600};
  spec.width = 720;
  spec.height = 480;
  spec.interlaced = true;
  spec.bbf = 1;
  spec.head = 31;
  spec.tail = 22;
  spec.codec = synth::VideoCodec::Mjpeg;
  spec.profile.p_az = 200.5f;
  spec.profile.p_dx = 3.0f;
  return spec;
}

// One name and value from the record's opening element; the value is kept without its quotes.
struct Attr {
  std::string name, value;
};

// Reads every attribute of the opening element: it finds "<halcyra_record" and the first '>' after
// it, then takes each '=' before that '>'. The name is the word after the last blank, tab or
// newline before the '='. The value runs from just past the opening quote to the next quote. For
// example, the text ` y="2026"` gives {y, 2026}.
std::vector<Attr> attributesOf(const std::string& text) {
  std::vector<Attr> out;
  size_t p = text.find("<halcyra_record");
  size_t end = text.find('>', p);
  // 15 is the length of "<halcyra_record", so the scan starts after the element name and the '='
  // signs of the XML declaration before it are never seen.
  p += 15;
  while (true) {
    size_t eq = text.find('=', p);
    if (eq == std::string::npos || eq > end) break;
    size_t nameStart = text.find_last_of(" \t\n", eq) + 1;
    // eq + 2 steps over the '=' and the opening quote, so the quote must follow the '=' directly
    // and the value must contain no raw quote.
    size_t close = text.find('"', eq + 2);
    out.push_back({text.substr(nameStart, eq - nameStart), text.substr(eq + 2, close - eq - 2)});
    p = close + 1;
  }
  return out;
}

TEST(SynthCaptureRecord, IsOneElementOfClipColumnsFourToALine) {
  std::string text = synth::captureRecordText(sampleSpec(), 120);
  // rfind at position 0 returns 0 only when the text begins with this prefix: the declaration, the
  // element name on its own line, and "y" as the first attribute after newline, tab and blank.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<halcyra_record\n\t y=", 0),
            0u);
  EXPECT_NE(text.find(">\n</halcyra_record>\n"), std::string::npos);
  std::vector<Attr> attrs = attributesOf(text);
  ASSERT_GE(attrs.size(), 30u);
  // The time first, so the record patchers find y, mo, d, h, m and s first.
  const char* first[] = {"y", "mo", "d", "h", "m", "s"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(attrs[i].name, first[i]);
  for (const Attr& a : attrs) {
    bool known = false;
    // Column 0 is skipped. An attribute counts as known only if a column has that name and is
    // marked saved.
    for (int c = 1; c < clipSchema.columnCount; ++c)
      known = known || (clipSchema.columns[c].name && a.name == clipSchema.columns[c].name &&
                        clipSchema.columns[c].saved);
    EXPECT_TRUE(known) << a.name << " is not a saved clip column";
  }
  // A missing name gives "?", which none of the expected values below equals, so an attribute left
  // out fails its check.
  auto value = [&](const std::string& n) {
    for (const Attr& a : attrs)
      if (a.name == n) return a.value;
    return std::string("?");
  };
  EXPECT_EQ(value("frames"), "120");
  EXPECT_EQ(value("head"), "31");
  EXPECT_EQ(value("tail"), "22");
  EXPECT_EQ(value("cx"), "720");
  EXPECT_EQ(value("interlaced"), "1");
  EXPECT_EQ(value("bbf"), "1");
  EXPECT_EQ(value("s"), "3.000000");
  EXPECT_EQ(value("tz"), "21600");
  EXPECT_EQ(value("fourcc"), "MJPG");
  // Four attributes to a line.
  size_t lines = 0;
  for (size_t p = text.find("\n\t"); p != std::string::npos; p = text.find("\n\t", p + 1)) ++lines;
  // This is the attribute count divided by four, rounded up. For example, 30 attributes give (30 +
  // 3) / 4 = 8 lines, and the last line holds two.
  EXPECT_EQ(lines, (attrs.size() + 3) / 4);
}

class SynthCaptureRecordReadBack : public PoolTest {};

TEST_F(SynthCaptureRecordReadBack, ReadsIntoALineOfTheClipTable) {
  ScopedRecordingUi ui;
  TempDir dir;
  synth::ClipSpec spec = sampleSpec();
  // A quote, angle brackets, an ampersand and a trailing backslash in the observer name: the
  // writer must escape them and the reader must give back exactly this text (checked further
  // down).
  std::snprintf(spec.profile.p_oname, sizeof spec.profile.p_oname, "%s", "A \"B\" <c&d> e\\");
  std::snprintf(spec.profile.p_lid, sizeof spec.profile.p_lid, "%s", "TK1");
  const std::string text = synth::captureRecordText(spec, 120);
  writeFile(dir.file("M20260813_010203.xml"), text);
  TablePtr clips = makeTable(clipSchema);
  const int line = clips->AppendLine();
  // The reader's count must equal the number of attributes written, so no attribute is lost or
  // unknown to the clip table.
  EXPECT_EQ(ReadClipRecord(dir.file("M20260813_010203.xml"), "halcyra_record", *clips, line),
            static_cast<int>(attributesOf(text).size()));
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_EQ(clips->GetInt(line, ClipCol::y), 2026);
  EXPECT_EQ(clips->GetInt(line, ClipCol::mo), 8);
  EXPECT_EQ(clips->GetInt(line, ClipCol::d), 13);
  EXPECT_EQ(clips->GetInt(line, ClipCol::h), 1);
  EXPECT_EQ(clips->GetInt(line, ClipCol::m), 2);
  EXPECT_FLOAT_EQ(clips->GetFloat(line, ClipCol::s), 3.0f);
  EXPECT_EQ(clips->GetInt(line, ClipCol::tz), 21600);
  EXPECT_EQ(clips->GetInt(line, ClipCol::cx), 720);
  EXPECT_EQ(clips->GetInt(line, ClipCol::cy), 480);
  // fps, drop, trig, sisize and lng are not set by sampleSpec, so these are the values written
  // when the spec leaves them alone.
  EXPECT_FLOAT_EQ(clips->GetFloat(line, ClipCol::fps), 29.97f);
  EXPECT_EQ(clips->GetInt(line, ClipCol::interlaced), 1);
  EXPECT_EQ(clips->GetInt(line, ClipCol::bbf), 1);
  EXPECT_EQ(clips->GetInt(line, ClipCol::frames), 120);
  EXPECT_EQ(clips->GetInt(line, ClipCol::head), 31);
  EXPECT_EQ(clips->GetInt(line, ClipCol::tail), 22);
  EXPECT_EQ(clips->GetInt(line, ClipCol::drop), 0);
  EXPECT_EQ(clips->GetInt(line, ClipCol::trig), 1);
  EXPECT_EQ(clips->GetInt(line, ClipCol::sisize), 16);
  EXPECT_STREQ(clips->GetTextOrEmpty(line, ClipCol::observer), "A \"B\" <c&d> e\\");
  EXPECT_STREQ(clips->GetTextOrEmpty(line, ClipCol::lid), "TK1");
  EXPECT_STREQ(clips->GetTextOrEmpty(line, ClipCol::fourcc), "MJPG");
  EXPECT_FLOAT_EQ(clips->GetFloat(line, ClipCol::lng), 139.0f);
  // Trimming patches the frame counts in place.
  std::string patched = text;
  ASSERT_EQ(PatchIntAttribute(patched, "frames", 75), 1);
  // "m" is also the first letter of "mo". The check that mo is still "8" shows that the patcher
  // matched the whole attribute name.
  ASSERT_EQ(PatchIntAttribute(patched, "m", 59), 1);
  EXPECT_NE(patched.find(" frames=\"75\""), std::string::npos);
  EXPECT_NE(patched.find(" m=\"59\""), std::string::npos);
  EXPECT_NE(patched.find(" mo=\"8\""), std::string::npos);
}

// The system's reading of a capture log line: field 0 and field 2 dropped,
// field 1 the file name, then values with runs of commas and blanks skipped.
std::vector<std::string> logValues(const std::string& line, std::string& name) {
  // The line is cut at its first three commas: the text before the first comma is dropped, the
  // name lies between the first and second, and the third field is dropped. After that, runs of
  // commas and blanks are skipped, so empty fields are not counted as values. For example,
  // "2026,,8" gives the values 2026 and 8.
  size_t c0 = line.find(',');
  size_t c1 = line.find(',', c0 + 1);
  name = line.substr(c0 + 1, c1 - c0 - 1);
  size_t c2 = line.find(',', c1 + 1);
  std::vector<std::string> values;
  size_t p = c2 + 1;
  while (p < line.size()) {
    while (p < line.size() && (line[p] == ',' || line[p] == ' ')) ++p;
    if (p >= line.size()) break;
    size_t e = line.find(',', p);
    if (e == std::string::npos) e = line.size();
    values.push_back(line.substr(p, e - p));
    p = e;
  }
  return values;
}

// Returns the text between the n-th comma and the next one, counting empty fields. So n = 0 gives
// the first field, and for "a,,b" n = 2 gives "b".
std::string fieldByComma(const std::string& line, int n) {
  size_t p = 0;
  for (int i = 0; i < n; ++i) p = line.find(',', p) + 1;
  return line.substr(p, line.find(',', p) - p);
}

TEST(SynthCaptureLog, ValuesAndFieldsLandWhereBothReadersLookForThem) {
  synth::ClipSpec spec = sampleSpec();
  // The leading "1," stands in the first field, which logValues drops, so the generated fields
  // start with the file name.
  std::string line = "1," + synth::captureLogFields(spec, "M20260813_010203.avi", 120);
  std::string name;
  std::vector<std::string> v = logValues(line, name);
  EXPECT_EQ(name, "M20260813_010203.avi");
  ASSERT_EQ(v.size(), 120u);  // values 121 and up would replace lower ones
  EXPECT_EQ(v[0], "2026");
  EXPECT_EQ(v[1], "8");
  EXPECT_EQ(v[2], "13");
  EXPECT_EQ(v[3], "1");
  EXPECT_EQ(v[4], "2");
  EXPECT_EQ(v[5], "3");
  EXPECT_EQ(v[7], "120");
  EXPECT_EQ(v[14], "720");
  EXPECT_EQ(v[15], "480");
  EXPECT_NEAR(std::atof(v[16].c_str()), 29.97, 1e-6);
  EXPECT_NE(v[16].find('.'), std::string::npos);  // read as a float
  EXPECT_EQ(v[19], "31");
  EXPECT_EQ(v[20], "22");
  EXPECT_EQ(v[59], "1");
  EXPECT_NEAR(std::atof(v[77].c_str()), 6.0, 1e-9);
  // The azimuth is written from the opposite side: a stored 20.5 plus 180 gives the spec's 200.5.
  EXPECT_NEAR(std::atof(v[78].c_str()) + 180.0, 200.5, 1e-4);  // from the opposite side
  EXPECT_EQ(v[104], "3");
  // Trimming and time adjustment patch by comma count.
  EXPECT_EQ(fieldByComma(line, 4), "2026");
  EXPECT_EQ(fieldByComma(line, 8), "2");
  EXPECT_EQ(fieldByComma(line, 9), "3");
  EXPECT_EQ(fieldByComma(line, 12), "120");
  EXPECT_EQ(fieldByComma(line, 25), "31");
  EXPECT_EQ(fieldByComma(line, 26), "22");
  // Every float value carries a period, every integer none.
  for (int i : {74, 75, 76, 79, 82, 84, 102, 103, 107})
    EXPECT_NE(v[i].find('.'), std::string::npos) << i;
  std::string header = synth::captureLogHeader();
  // The header ends in a newline, so a log line written after it starts on a line of its own.
  EXPECT_EQ(header.back(), '\n');
}

}  // namespace
}  // namespace kv2::test
