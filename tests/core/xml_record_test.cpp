/*
 * Tests the XML record reader and writer on clip, object and stream tables. The fixture writes the
 * given text to record.xml in a temporary directory. It then appends a new clip line, keeps its
 * index in lastLine and reads into it with ReadClipRecord, which returns how many attributes it
 * read. The recording UI collects the messages, which tests check and clear. Fatal errors arrive
 * as FatalRaised, and fatalText turns them into their text. The cases cover the exact written
 * layout, escaping, tolerant parsing, size and attribute limits, refused non-finite numbers and
 * the rewriting of single attributes inside a text.
 */
#include "core/storage/xml_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/storage/table_schemas.h"
#include "tests/core/table_test_support.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::FatalRaised;
using test::makeTable;
using test::readFile;
using test::ScopedRecordingUi;
using test::TablePtr;
using test::TempDir;
using test::writeFile;

// Gives the message of a FatalRaised thrown by f, or an empty string when f returns normally, so a
// test can compare the exact fatal text.
std::string fatalText(const std::function<void()>& f) {
  try {
    f();
  } catch (const FatalRaised& e) {
    return e.what();
  }
  return "";
}

class XmlRecordTest : public test::PoolTest {
 protected:
  // A clip line with a few values of every kind the record carries.
  int fillClip(CKTABLE& clips) {
    // directory is not saved, so it must not come back. observer holds a quote, angle brackets, an
    // ampersand and backslashes, and each of them needs escaping. errm is negative.
    const int line = clips.AppendLine();
    clips.SetText(line, ClipCol::clip_name, "M20100812_231504");
    clips.SetText(line, ClipCol::directory, "/not/saved");
    clips.SetInt(line, ClipCol::o, 2);
    clips.SetInt(line, ClipCol::y, 2010);
    clips.SetInt(line, ClipCol::mo, 8);
    clips.SetFloat(line, ClipCol::s, 4.25f);
    clips.SetInt(line, ClipCol::tz, 32400);
    clips.SetFloat(line, ClipCol::lng, 135.5f);
    clips.SetText(line, ClipCol::observer, "observer \"one\" <a&b> C:\\dir\\");
    clips.SetFloat(line, ClipCol::errm, -1.0f);
    clips.SetInt(line, ClipCol::Umrgn, 7);
    return line;
  }
  // Loads text as the file record.xml into a new line of clips.
  int readText(CKTABLE& clips, const std::string& text, const char* element = "korvane_record") {
    // Every call rewrites the same file but appends a new line, so a test can read several texts
    // without one overwriting another's cells.
    const std::string path = dir.file("record.xml");
    writeFile(path, text);
    const int line = clips.AppendLine();
    lastLine = line;
    return ReadClipRecord(path, element, clips, line);
  }
  TempDir dir;
  ScopedRecordingUi ui;
  int lastLine = -1;
};

TEST_F(XmlRecordTest, ClipRecordIsWrittenFourAttributesToALineAndReadsBack) {
  TablePtr clips = makeTable(clipSchema);
  const int line = fillClip(*clips);
  const std::string path = dir.file("M20100812_231504A.XML");
  // SaveClipRecord gives 1 when the file is written.
  ASSERT_EQ(SaveClipRecord(path, *clips, line), 1);
  const std::string text = readFile(path);
  // rfind at position 0 checks a prefix. It expects the declaration, the element with version 200,
  // then four attributes per line after a tab and a blank. Floats are written with six decimals,
  // unset numbers as 0 and unset texts as "".
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                       "<korvane_record version=\"200\"\n"
                       "\t clip_name=\"M20100812_231504\" o=\"2\" y=\"2010\" mo=\"8\"\n"
                       "\t d=\"0\" h=\"0\" m=\"0\" s=\"4.250000\"\n"
                       "\t tz=\"32400\" tme=\"0.000000\" lid=\"\" sid=\"\"\n",
                       0),
            0u)
      << text;
  // The quote, <, & and > become entities, and a backslash becomes &#92;.
  EXPECT_NE(text.find(" observer=\"observer &quot;one&quot; &lt;a&amp;b&gt; C:&#92;dir&#92;\""),
            std::string::npos);
  const std::string tail = " Umrgn=\"7\">\n</korvane_record>\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

  ASSERT_EQ(ReadClipRecord(path, "korvane_record", *clips, clips->AppendLine()), 65 + 1);
  const int back = 1;
  EXPECT_STREQ(clips->GetText(back, ClipCol::clip_name), "M20100812_231504");
  EXPECT_EQ(clips->GetText(back, ClipCol::directory), nullptr);  // not saved
  EXPECT_EQ(clips->GetInt(back, ClipCol::y), 2010);
  EXPECT_FLOAT_EQ(clips->GetFloat(back, ClipCol::s), 4.25f);
  EXPECT_FLOAT_EQ(clips->GetFloat(back, ClipCol::lng), 135.5f);
  EXPECT_FLOAT_EQ(clips->GetFloat(back, ClipCol::errm), -1.0f);
  EXPECT_STREQ(clips->GetText(back, ClipCol::observer), "observer \"one\" <a&b> C:\\dir\\");
  EXPECT_EQ(clips->GetText(back, ClipCol::lid), nullptr);  // "" reads back as no text
  EXPECT_EQ(clips->GetInt(back, ClipCol::Umrgn), 7);
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(XmlRecordTest, ObjectElementHasNoVersionAndCanStayOpen) {
  TablePtr objects = makeTable(objectSchema);
  const int line = objects->AppendLine();
  objects->SetInt(line, ObjCol::fs, 12);
  char* buffer = nullptr;
  std::size_t size = 0;
  // open_memstream collects the writes in a growing buffer; buffer and size are valid only after
  // fclose, and the caller frees the buffer.
  std::FILE* out = open_memstream(&buffer, &size);
  // Only the start and the end of the combined output are checked: it starts with the element name
  // and no version attribute, and it ends with the last saved column, delay, and the closing tag.
  WriteRecordElement(0, *objects, out, "kv2_object", line, true, false);
  WriteRecordElement(0, *objects, out, "kv2_object", line, false, true);
  std::fclose(out);
  const std::string text(buffer, size);
  std::free(buffer);
  EXPECT_EQ(text.rfind("<kv2_object\n\t fs=\"12\" fe=\"0\" fN=\"0\" sN=\"0\"\n", 0), 0u) << text;
  const std::string tail = " delay=\"0.000000\">\n</kv2_object>\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(XmlRecordTest, OneLineCapturedRecordReadsLikeTheProgramsLayout) {
  TablePtr clips = makeTable(clipSchema);
  const std::string record =
      "<?xml version=\"1.0\"?><halcyra_record_v2 y=\"2011\" mo=\"12\" d=\"14\" h=\"1\" "
      "m=\"2\" s=\"3.5\" frames=\"90\" unknown=\"x\" cam=\"WAT\"></halcyra_record_v2>";
  // The element is found even though its name, halcyra_record_v2, only begins with the name asked
  // for, and the whole record sits on one line. All nine attributes count, including unknown,
  // which has no column.
  EXPECT_EQ(readText(*clips, record, "halcyra_record"), 9);
  EXPECT_EQ(clips->GetInt(lastLine, ClipCol::d), 14);
  EXPECT_FLOAT_EQ(clips->GetFloat(lastLine, ClipCol::s), 3.5f);
  EXPECT_EQ(clips->GetInt(lastLine, ClipCol::frames), 90);
  EXPECT_STREQ(clips->GetText(lastLine, ClipCol::cam), "WAT");
}

TEST_F(XmlRecordTest, ReaderToleratesWhatTheFormatAllows) {
  struct Case {
    const char* what;
    std::string attributes;  // after "<korvane_record"
    int count;
    int frames;        // cell afterwards
    const char* memo;  // cell afterwards, null for none
  };
  // The count is the number of attributes read before the scan stops. "frames " with a blank is a
  // different name, so frames keeps 0. A backslash-escaped quote is stored with its backslash. The
  // > inside memo's value ends the scan, so memo and o are never stored. "8x" stores 8.
  const Case cases[] = {
      {"blank before = is part of the name", " frames =\"5\" memo=\"m\">", 2, 0, "m"},
      {"escaped quote stays in the value", " memo=\"a\\\"b\" frames=\"3\">", 2, 3, "a\\\"b"},
      {"> ends the scan even inside a value", " frames=\"4\" memo=\"a>b\" o=\"9\">", 1, 4, nullptr},
      {"no closing >", " frames=\"6\"", 1, 6, nullptr},
      {"line breaks between attributes", "\r\n\tframes=\"7\"\n\tmemo=\"\"\n>", 2, 7, nullptr},
      {"number with trailing text", " frames=\"8x\">", 1, 8, nullptr},
      {"backslash at the very end", " frames=\"9\" memo=\"\\", 1, 9, nullptr},
  };
  for (const Case& c : cases) {
    // Each case gets a new table, so cells set by one case cannot reach the next.
    TablePtr clips = makeTable(clipSchema);
    EXPECT_EQ(readText(*clips, "<korvane_record" + c.attributes), c.count) << c.what;
    EXPECT_EQ(clips->GetInt(lastLine, ClipCol::frames), c.frames) << c.what;
    const char* memo = clips->GetText(lastLine, ClipCol::memo);
    if (c.memo) {
      EXPECT_STREQ(memo, c.memo) << c.what;
    } else {
      EXPECT_EQ(memo, nullptr) << c.what;
    }
  }
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(XmlRecordTest, BlankAfterEqualsMakesTheRecordBroken) {
  TablePtr clips = makeTable(clipSchema);
  // A blank between = and the quote makes the whole record count as broken. The read gives 0, and
  // the message names the file on a second line.
  EXPECT_EQ(readText(*clips, "<korvane_record frames= \"5\">"), 0);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "readXML: file broken\n" + dir.file("record.xml"));
}

TEST_F(XmlRecordTest, MissingFileOrElementReadsNothingQuietly) {
  TablePtr clips = makeTable(clipSchema);
  clips->AppendLine();
  // A missing file, a file without the element and an empty file all give 0, with no message.
  EXPECT_EQ(ReadClipRecord(dir.file("absent.xml"), "korvane_record", *clips, 0), 0);
  EXPECT_EQ(readText(*clips, "<other a=\"1\"/>"), 0);
  EXPECT_EQ(readText(*clips, ""), 0);
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_EQ(fatalText([&] { ReadClipRecord(dir.file("x"), "k", *clips, clips->lineCount()); }),
            "readXML: line3 not exist");
  EXPECT_EQ(fatalText([&] { SaveClipRecord(dir.file("x"), *clips, 7); }),
            "saveXML: line7 not exist");
}

TEST_F(XmlRecordTest, FilesOfHalfAMegabyteAreRefused) {
  const std::string head = "<korvane_record frames=\"11\">";
  TablePtr clips = makeTable(clipSchema);
  // A file of 499999 bytes is still read. One of 500000 bytes is refused with a message, and
  // nothing is read.
  EXPECT_EQ(readText(*clips, head + std::string(499999 - head.size(), ' ')), 1);
  EXPECT_EQ(clips->GetInt(lastLine, ClipCol::frames), 11);
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_EQ(readText(*clips, head + std::string(500000 - head.size(), ' ')), 0);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "readXML: file too big\n" + dir.file("record.xml"));
}

TEST_F(XmlRecordTest, ShortTextsAreCutWithAStar) {
  TablePtr streams = makeTable(streamSchema);
  const int line = streams->AppendLine();
  std::string text = " M/D1=\"ABCDEFGH\" M/D2=\"ABCDEFG\" code=\"" + std::string(1500, 'c') + "\">";
  // ReadRecordAttributes reads between two pointers. A short text keeps at most seven characters:
  // the eight-character "ABCDEFGH" keeps six plus a star, and the seven-character value is kept
  // whole. The 1500-character code is cut to 1023 characters with no star.
  EXPECT_EQ(ReadRecordAttributes(text.data(), text.data() + text.size(), *streams, line), 3);
  EXPECT_STREQ(streams->GetText(line, StreamCol::md1), "ABCDEF*");
  EXPECT_STREQ(streams->GetText(line, StreamCol::md2), "ABCDEFG");
  EXPECT_EQ(std::string(streams->GetText(line, StreamCol::code)), std::string(1023, 'c'));
}

TEST_F(XmlRecordTest, AttributeLimitAndUnsupportedTypes) {
  TablePtr clips = makeTable(clipSchema);
  const int line = clips->AppendLine();
  std::string many;
  for (int k = 0; k < 999; ++k) many += " a" + std::to_string(k) + "=\"1\"";
  std::string ok = many + ">";
  // 999 attributes is the most a record may hold. None of a0 to a998 matches a column, yet each
  // one counts.
  EXPECT_EQ(ReadRecordAttributes(ok.data(), ok.data() + ok.size(), *clips, line), 999);
  // One more is a broken record, reported and left unread, not the end of
  // the program.
  clips->SetInt(line, ClipCol::frames, 7);
  std::string tooMany = many + " frames=\"1\">";
  // The thousandth attribute gives -1 and a message, and nothing is stored: frames keeps 7 even
  // though its attribute is in the text.
  EXPECT_EQ(ReadRecordAttributes(tooMany.data(), tooMany.data() + tooMany.size(), *clips, line),
            -1);
  EXPECT_EQ(clips->GetInt(line, ClipCol::frames), 7);
  ASSERT_FALSE(ui.ui.messages.empty());
  EXPECT_EQ(ui.ui.messages.back(), "readXML too many param");
  ui.ui.messages.clear();

  // int64 and double columns have no value form for the reader. Each such attribute gives a
  // message but still counts, and reading goes on, so n gets 3.
  static constexpr ColumnDef kWide[] = {{kCellUnsigned, 0, "exist"},
                                        {kCellInt64, 1, "big"},
                                        {kCellDouble, 1, "wide"},
                                        {kCellInt, 1, "n"}};
  static TableSchema wideSchema = {"W", 0, 10, 4, kWide};
  TablePtr wide = makeTable(wideSchema);
  wide->AppendLine();
  std::string text = " big=\"1\" wide=\"2\" n=\"3\">";
  EXPECT_EQ(ReadRecordAttributes(text.data(), text.data() + text.size(), *wide, 0), 3);
  EXPECT_EQ(wide->GetInt(0, 3), 3);
  ASSERT_EQ(ui.ui.messages.size(), 2u);
  EXPECT_EQ(ui.ui.messages[0], "readXML: val type not supported big");
  EXPECT_EQ(ui.ui.messages[1], "readXML: val type not supported wide");
}

// A number that is not finite reaches every computation of its column (a
// clip second of "inf" made the clock conversion loop for ever): it is not
// stored, and the reader says it with the file, the key and the value.
TEST_F(XmlRecordTest, NumbersThatAreNotFiniteAreRefusedAndSaid) {
  TablePtr clips = makeTable(clipSchema);
  // 1e308 and -1e308 are finite in the text but beyond float range, and 1e39 lies just past the
  // largest float; all of them are refused like inf and nan.
  for (const char* value : {"inf", "-inf", "nan", "NaN", "infinity", "1e308", "-1e308", "1e39"}) {
    SCOPED_TRACE(value);
    ui.ui.messages.clear();
    const std::string record =
        std::string("<korvane_record s=\"") + value + "\" fps=\"25\" h=\"3\"></korvane_record>";
    // The refused s still counts among the 3 attributes read, keeps the line's 0, and does not
    // stop fps and h from being stored.
    ASSERT_EQ(readText(*clips, record), 3);
    EXPECT_FLOAT_EQ(clips->GetFloat(lastLine, ClipCol::s), 0.0f);  // as the line had it
    EXPECT_FLOAT_EQ(clips->GetFloat(lastLine, ClipCol::fps), 25.0f);
    EXPECT_EQ(clips->GetInt(lastLine, ClipCol::h), 3);
    ASSERT_EQ(ui.ui.messages.size(), 1u);
    EXPECT_EQ(ui.ui.messages[0],
              dir.file("record.xml") + ": s=\"" + value + "\" is no finite number; not taken");
  }
  // A caller that takes the refused values says them itself; a float beyond
  // float range but finite as a number in the text is still refused, a small
  // one that rounds to zero is taken.
  ui.ui.messages.clear();
  const int line = clips->AppendLine();
  clips->SetFloat(line, ClipCol::lng, 7.0f);
  // lat is nan and alt has sixty nines, too big for a float, so both are refused. lng's 1e-50
  // rounds to zero and is taken, replacing the 7.
  std::string text = " lat=\"nan\" lng=\"1e-50\" alt=\"" + std::string(60, '9') + "\">";
  std::vector<RefusedValue> refused;
  EXPECT_EQ(
      ReadRecordAttributes(text.data(), text.data() + text.size(), *clips, line, nullptr, &refused),
      3);
  // When a refused list is passed, the reader leaves the messages to the caller and nothing
  // reaches the UI. refusedValuesText cuts a value to 40 characters and adds "...".
  EXPECT_TRUE(ui.ui.messages.empty());
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refusedValuesText(refused), "lat=\"nan\" is no finite number, alt=\"" +
                                            std::string(40, '9') + "...\" is no finite number");
  EXPECT_FLOAT_EQ(clips->GetFloat(line, ClipCol::lng), 0.0f);
}

TEST_F(XmlRecordTest, PatchingReplacesOneValueAndMovesTheRest) {
  const std::string original =
      "<halcyra_record y=\"2010\" mo=\"8\" d=\"12\" h=\"23\" m=\"15\" s=\"4.00\" frames=\"5\" "
      "head=\"30\" memo=\"\"/>";
  std::string text = original;
  // The value is replaced inside the text, and whatever follows moves: "5" becoming "123" makes
  // the text 2 characters longer. The call gives 1 when it finds the name and 0 when it does not,
  // and in that case the text stays unchanged.
  EXPECT_EQ(PatchIntAttribute(text, "frames", 123), 1);
  EXPECT_EQ(text.size(), original.size() + 2);
  EXPECT_NE(text.find(" frames=\"123\" head=\"30\" memo=\"\"/>"), std::string::npos);
  EXPECT_EQ(PatchSecondsAttribute(text, 7.5f), 1);
  // Seconds are written with four decimals.
  EXPECT_NE(text.find(" s=\"7.5000\" frames="), std::string::npos);
  EXPECT_EQ(PatchIntAttribute(text, "memo", -4), 1);  // an empty value is replaced as such
  EXPECT_NE(text.find(" memo=\"-4\"/>"), std::string::npos);
  const std::string before = text;
  EXPECT_EQ(PatchIntAttribute(text, "absent", 1), 0);
  EXPECT_EQ(text, before);

  std::string broken = "<r frames=\"5";
  // A value whose closing quote is missing is fatal.
  EXPECT_EQ(fatalText([&] { PatchIntAttribute(broken, "frames", 1); }), "xml broken");
}

TEST_F(XmlRecordTest, SaveIntoAMissingDirectorySays) {
  TablePtr clips = makeTable(clipSchema);
  const int line = fillClip(*clips);
  const std::string path = dir.file("no/such/dir/A.XML");
  // A file that cannot be opened gives 0 and one message with the path, not a fatal error.
  EXPECT_EQ(SaveClipRecord(path, *clips, line), 0);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "saveXML: cannot open " + path);
}

}  // namespace
}  // namespace kv2
