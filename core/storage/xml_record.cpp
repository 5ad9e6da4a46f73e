/*
 * Saves one table line as an XML element whose attributes are that line's saved columns, and reads
 * such an element back into a line. Writing escapes text values with writeTextValue and goes
 * through WholeFileWriter, so a record file is replaced whole. Reading loads the file whole with
 * ReadRecordFile and finds "<name" with FindRecordElement. ReadRecordAttributes then cuts
 * name="value" pairs in place, and only once the list is complete hands each pair to
 * storeAttribute, which picks the column by name and parses the value by that column's type.
 * PatchIntAttribute and PatchSecondsAttribute rewrite one value in a record text already held in
 * memory.
 */
#include "core/storage/xml_record.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/storage/cell_table_scan.h"
#include "core/storage/messages.h"
#include "core/storage/whole_file_writer.h"

namespace kv2 {

namespace {

// These are the characters that may separate attributes, or come before the first one, in
// ReadRecordAttributes.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Writes a text value between its quotes. The characters that would end the
// value, end the element or swallow the closing quote become references.
void writeTextValue(std::FILE* out, const char* text) {
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '&':
        std::fputs("&amp;", out);
        break;
      case '"':
        std::fputs("&quot;", out);
        break;
      case '<':
        std::fputs("&lt;", out);
        break;
      case '>':
        std::fputs("&gt;", out);
        break;
      // The reader's scan skips whichever character follows a backslash. A raw backslash at the
      // end of a value would therefore hide the closing quote.
      case '\\':
        std::fputs("&#92;", out);
        break;
      default:
        std::fputc(*p, out);
    }
  }
}

// Turns the references back into characters, in place (never longer).
void decodeReferences(char* text) {
  static const struct {
    const char* name;
    char c;
  } kNamed[] = {{"&amp;", '&'}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}};
  // Writing through out while reading through in works because every reference is longer than the
  // single character it becomes, so out never overtakes in.
  char* out = text;
  for (const char* in = text; *in;) {
    if (*in == '&') {
      bool done = false;
      for (const auto& named : kNamed) {
        const std::size_t length = std::strlen(named.name);
        if (std::strncmp(in, named.name, length) == 0) {
          *out++ = named.c;
          in += length;
          done = true;
          break;
        }
      }
      if (!done && in[1] == '#') {
        // "&#N;" with a decimal ASCII code.
        int code = 0;
        const char* p = in + 2;
        int digits = 0;
        // At most four digits are taken, so "&#92;" yields 92, a backslash. A code of 0 or at
        // least 128, or a missing ";", leaves the "&" to be copied as is.
        while (*p >= '0' && *p <= '9' && digits < 4) {
          code = code * 10 + (*p - '0');
          ++p;
          ++digits;
        }
        if (digits > 0 && *p == ';' && code > 0 && code < 128) {
          *out++ = static_cast<char>(code);
          in = p + 1;
          done = true;
        }
      }
      if (done) continue;
    }
    *out++ = *in++;
  }
  *out = '\0';
}

struct Attribute {
  char* name;
  char* value;
};

// The longest piece of a refused value a message repeats.
constexpr std::size_t kRefusedValueShown = 40;

void refuse(std::vector<RefusedValue>* refused, const Attribute& attribute, const char* why) {
  if (!refused) return;
  std::string value = attribute.value;
  // Keeps the message short: a 50-character value is shown as its first 40 characters followed by
  // "...".
  if (value.size() > kRefusedValueShown) value = value.substr(0, kRefusedValueShown) + "...";
  refused->push_back({attribute.name, std::move(value), why});
}

void storeAttribute(CKTABLE& table, int line, const Attribute& attribute,
                    std::vector<RefusedValue>* refused) {
  const TableSchema& schema = table.schema();
  // Starts at 1, so the "exist" column at 0 is never set from a record.
  for (int column = 1; column < schema.columnCount; ++column) {
    if (std::strcmp(attribute.name, schema.columns[column].name) != 0) continue;
    char* value = attribute.value;
    switch (schema.columns[column].type) {
      case kCellInt:
      case kCellFlag:
      case kCellMark: {
        std::int32_t number;
        // When scanInt fails, the cell keeps its old value and nothing is added to refused. Only
        // non-finite floats are reported.
        if (scanInt(value, &number)) table.CellAtGrow(line, column).i = number;
        break;
      }
      case kCellUnsigned: {
        std::uint32_t number;
        if (scanUnsigned(value, &number)) table.CellAtGrow(line, column).u = number;
        break;
      }
      case kCellFloat: {
        float number;
        if (!scanFloat(value, &number)) break;
        // Only finite values are stored. A value that scans as infinite or NaN is reported
        // instead, and the cell keeps its old value.
        if (std::isfinite(number))
          table.CellAtGrow(line, column).f = number;
        else
          refuse(refused, attribute, "is no finite number");
        break;
      }
      case kCellText:
        decodeReferences(value);
        // The program never writes longer texts; a foreign record's longer
        // value is cut rather than ending the program.
        if (std::strlen(value) > static_cast<std::size_t>(kMaxTextLength)) {
          // The value is cut in its own buffer to kMaxTextLength characters before SetText takes
          // it.
          value[kMaxTextLength] = '\0';
        }
        table.SetText(line, column, value);
        break;
      case kCellShortText:
        decodeReferences(value);
        if (std::strlen(value) > static_cast<std::size_t>(kMaxShortTextLength)) {
          // An over-long short text keeps kMaxShortTextLength characters, with "*" as the last to
          // mark the cut. With a limit of 8, "abcdefghij" becomes "abcdefg*".
          value[kMaxShortTextLength - 1] = '*';
          value[kMaxShortTextLength] = '\0';
        }
        table.SetText(line, column, value);
        break;
      case kCellInt64:
      case kCellDouble:
        // WriteRecordElement skips these types too, so only a foreign record can name such a
        // column.
        ShowMessage("readXML: val type not supported %s", attribute.name);
        break;
      default:
        break;  // a spare column takes nothing
    }
    // Returns after the first column whose name matches, whether or not a value was stored, so any
    // later column with the same name is never filled.
    return;  // the first column of that name receives the value
  }
}

}  // namespace

void WriteRecordElement(int version, CKTABLE& table, std::FILE* out, const char* elementName,
                        int line, bool openTag, bool closeTag) {
  ScopedClassicNumbers classic;
  if (openTag) {
    std::fprintf(out, "<%s", elementName);
    if (version > 0) std::fprintf(out, " version=\"%d\"", version);
    const TableSchema& schema = table.schema();
    int written = 0;
    for (int column = 1; column < schema.columnCount; ++column) {
      const ColumnDef& def = schema.columns[column];
      if (!def.saved) continue;
      // Leaves out the same types that storeAttribute cannot read back.
      if (def.type == kCellInt64 || def.type == kCellDouble || def.type == kCellNone) continue;
      const Cell& cell = table.CellAt(line, column);
      // Counts only the attributes actually written: a newline and tab go before the 1st, 5th, 9th
      // and so on.
      if (written % 4 == 0) std::fputs("\n\t", out);
      ++written;
      std::fprintf(out, " %s=\"", def.name);
      switch (def.type) {
        case kCellInt:
        case kCellFlag:
        case kCellMark:
          std::fprintf(out, "%d", cell.i);
          break;
        case kCellUnsigned:
          std::fprintf(out, "%u", cell.u);
          break;
        case kCellFloat:
          // %f gives six decimals, so 1.5 is written "1.500000", and any value below 0.0000005 in
          // size is written as zero.
          std::fprintf(out, "%f", static_cast<double>(cell.f));
          break;
        case kCellText:
          writeTextValue(out, cell.text ? cell.text : "");
          break;
        case kCellShortText: {
          // The cell's short text need not end in a zero. A copy one byte longer and zero-filled
          // ends it even when every character is used.
          char shortText[kMaxShortTextLength + 1] = {};
          std::memcpy(shortText, cell.shortText, kMaxShortTextLength);
          writeTextValue(out, shortText);
          break;
        }
      }
      std::fputc('"', out);
    }
    std::fputs(">\n", out);
  }
  if (closeTag) std::fprintf(out, "</%s>\n", elementName);
}

int SaveClipRecord(const std::string& path, CKTABLE& clips, int line) {
  // An out-of-range line ends the program rather than returning 0.
  if (line < 0 || line >= clips.lineCount()) FatalError("saveXML: line%d not exist", line);
  WholeFileWriter writer;
  if (!writer.open(path)) {
    ShowMessage("saveXML: cannot open %s", path.c_str());
    return 0;
  }
  std::fputs(kXmlDeclaration, writer.file());
  // Writes both tags, so the element holds no children: the opening tag is followed at once by
  // "</korvane_record>".
  WriteRecordElement(200, clips, writer.file(), "korvane_record", line, true, true);
  // A failed commit removes the temporary file, so the previous record file stays as it was.
  if (!writer.commit()) {
    ShowMessage("Cannot write %s", path.c_str());
    return 0;
  }
  return 1;
}

std::string refusedValuesText(const std::vector<RefusedValue>& refused) {
  std::string text;
  for (const RefusedValue& value : refused) {
    if (!text.empty()) text += ", ";
    text += value.key + "=\"" + value.value + "\" " + value.why;
  }
  return text;
}

int ReadRecordAttributes(char* text, const char* end, CKTABLE& table, int line, char** scanEnd,
                         std::vector<RefusedValue>* refused) {
  // Both limits count, because ReadClipRecord's end may stop before a zero byte and a caller's
  // text may run past end.
  auto atEnd = [&](const char* p) { return p >= end || *p == '\0'; };
  // Moves p over the token ending at `stop`; a backslash hides the character
  // after it. False when ">" or the end of the text comes first.
  auto scanTo = [&](char*& p, char stop) {
    while (!atEnd(p) && *p != '>') {
      if (*p == '\\') {
        ++p;
        if (atEnd(p)) return false;
        ++p;
        continue;
      }
      if (*p == stop) return true;
      ++p;
    }
    return false;
  };

  std::vector<Attribute> attributes;
  char* p = text;
  for (;;) {
    while (!atEnd(p) && isBlank(*p)) ++p;
    if (atEnd(p) || *p == '>') break;
    char* name = p;
    // A name with no "=" before ">" ends the list normally. In "a=\"1\" b>" the scan stops at b,
    // and the count is 1.
    if (!scanTo(p, '=')) break;
    char* equals = p++;
    if (atEnd(p) || *p != '"') {
      if (scanEnd) *scanEnd = p;
      return -1;
    }
    char* value = ++p;
    if (!scanTo(p, '"')) break;  // a value holding ">" ends the record
    // Checked before each new attribute: the 999th is accepted, and a 1000th makes the whole list
    // broken.
    if (static_cast<int>(attributes.size()) == kMaxRecordAttributes) {
      // One bad file must not end the program: the caller reports it as
      // broken and goes on, and nothing of it is stored.
      ShowMessage("readXML too many param");
      if (scanEnd) *scanEnd = p;
      return -1;
    }
    *equals = '\0';
    *p++ = '\0';
    attributes.push_back({name, value});
  }
  if (scanEnd) *scanEnd = p;
  // Nothing is stored until the whole list has scanned, so a -1 return above leaves the line
  // untouched.
  for (const Attribute& attribute : attributes) storeAttribute(table, line, attribute, refused);
  return static_cast<int>(attributes.size());
}

RecordFile ReadRecordFile(const std::string& path, std::string& text) {
  text.clear();
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return RecordFile::Missing;
  // The buffer holds at most the limit. A file that fills it, even one exactly 500000 bytes long,
  // is refused as too big.
  text.resize(kMaxRecordFileBytes);
  std::size_t total = 0;
  while (total < kMaxRecordFileBytes) {
    const std::size_t n = std::fread(&text[total], 1, kMaxRecordFileBytes - total, in);
    if (n == 0) break;
    total += n;
  }
  std::fclose(in);
  if (total >= kMaxRecordFileBytes) {
    text.clear();
    ShowMessage("readXML: file too big\n%s", path.c_str());
    return RecordFile::TooBig;
  }
  text.resize(total);  // std::string keeps the terminating zero
  return RecordFile::Read;
}

char* FindRecordElement(char* from, const char* end, const char* elementName) {
  const std::size_t nameLength = std::strlen(elementName);
  // memchr jumps to the next "<". When the name does not follow it, ++p resumes the search just
  // after that "<".
  for (char* p = from; p < end; ++p) {
    p = static_cast<char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
    if (!p) return nullptr;
    // The name comparison never reads past end.
    if (static_cast<std::size_t>(end - p - 1) >= nameLength &&
        std::memcmp(p + 1, elementName, nameLength) == 0) {
      return p + 1 + nameLength;
    }
  }
  return nullptr;
}

int ReadClipRecord(const std::string& path, const char* elementName, CKTABLE& clips, int line,
                   std::vector<RefusedValue>* refused) {
  if (line < 0 || line >= clips.lineCount()) FatalError("readXML: line%d not exist", line);
  std::string text;
  if (ReadRecordFile(path, text) != RecordFile::Read) return 0;
  char* begin = text.data();
  char* end = begin + text.size();
  // The text ends at its first zero byte, as a C text would.
  end = begin + strnlen(begin, text.size());
  char* attributes = FindRecordElement(begin, end, elementName);
  if (!attributes) return 0;
  std::vector<RefusedValue> ours;
  // Without a caller's list, the refused values are collected in ours and reported below with the
  // file's path.
  const int count =
      ReadRecordAttributes(attributes, end, clips, line, nullptr, refused ? refused : &ours);
  if (count < 0) {
    ShowMessage("readXML: file broken\n%s", path.c_str());
    return 0;
  }
  if (!ours.empty())
    ShowMessage("%s: %s; not taken", path.c_str(), refusedValuesText(ours).c_str());
  return count;
}

namespace {

int patchAttribute(std::string& text, const char* name, const char* value) {
  const std::string key = std::string(name) + "=";
  // The first "name=" anywhere in the text is the one taken, whatever element it belongs to.
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return 0;
  const std::size_t quote = at + key.size();
  // The header promises that a value without its closing quote is fatal. Here a "name=" not
  // followed by a quote is fatal as well.
  if (quote >= text.size() || text[quote] != '"') FatalError("xml broken");
  const std::size_t valueStart = quote + 1;
  // Searched from the value's first character, so an empty value "" is
  // replaced and not the text up to the next attribute's quote.
  const std::size_t closing = text.find('"', valueStart);
  if (closing == std::string::npos) FatalError("xml broken");
  // The rest of the text shifts to fit. Replacing "7" with "123" makes the text two characters
  // longer.
  text.replace(valueStart, closing - valueStart, value);
  return 1;
}

}  // namespace

int PatchIntAttribute(std::string& text, const char* name, int value) {
  // 16 bytes hold any 32-bit int: "-2147483648" is 11 characters plus the zero.
  char formatted[16];
  std::snprintf(formatted, sizeof formatted, "%d", value);
  return patchAttribute(text, name, formatted);
}

int PatchSecondsAttribute(std::string& text, float value) {
  ScopedClassicNumbers classic;
  char formatted[64];
  // Four decimals: 12.5 becomes "12.5000".
  std::snprintf(formatted, sizeof formatted, "%.4f", static_cast<double>(value));
  return patchAttribute(text, "s", formatted);
}

}  // namespace kv2
