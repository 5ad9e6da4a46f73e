// XML record files: one element per table line, its attributes named after
// the table's saved columns. Capture records ("halcyra_record"), analysis
// records and profile files ("korvane_record") use this form.
//
// There is no general XML parser: a reader finds the first opening tag of the
// wanted name and reads its attributes; nested elements belong to the caller.
//
// Text values are written with the five characters that would end or
// confuse a value (& " < > and the backslash) as character references, and
// the reader turns those references back, so every text reads back as it was
// stored.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "core/storage/cell_table.h"

namespace kv2 {

// Records larger than this are refused by the readers.
constexpr std::size_t kMaxRecordFileBytes = 500000;
// Attributes taken from one element; one more is fatal.
constexpr int kMaxRecordAttributes = 999;

// The first line of every record file the program writes.
constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

// Writes one line of table as the element `elementName`: with openTag the
// opening tag and every saved column as an attribute (four to a line, a
// version attribute first when version > 0); with closeTag "</name>\n".
// Reads the cells with checked access (a deleted line is fatal).
void WriteRecordElement(int version, CKTABLE& table, std::FILE* out, const char* elementName,
                        int line, bool openTag, bool closeTag);

// Writes the declaration and `line` of the clip table as the closed element
// "korvane_record" with version 200. Returns 1, or 0 after "saveXML: cannot
// open %s". The file is replaced whole or not at all.
int SaveClipRecord(const std::string& path, CKTABLE& clips, int line);

// A value a record reader did not store, with the reason: a number that is
// not finite ("nan", "inf", or beyond the range of a float such as "1e308")
// would reach every computation that takes its column; readers of clip
// records refuse clock times out of range as well.
struct RefusedValue {
  std::string key;
  std::string value;  // as the file gives it (cut when long)
  std::string why;    // "is no finite number", "lies outside 0 to 59"
};

// "s=\"inf\" is no finite number, h=\"99\" lies outside 0 to 23".
std::string refusedValuesText(const std::vector<RefusedValue>& refused);

// Reads the attributes that follow an element name (text points just after
// it) up to the closing ">" and stores those named after a column of table
// into `line`. Names and values are terminated in place, so the text is
// modified; the scan never passes `end` or a zero byte. Returns the number of
// attributes found, or -1 when the attribute list is broken ("=" not directly
// followed by a double quote, or more attributes than a record may hold;
// nothing is stored then). When scanEnd is given it receives the position
// where the scan stopped. A number column's value that is not finite is
// never stored; refused, when given, gets each such value.
int ReadRecordAttributes(char* text, const char* end, CKTABLE& table, int line,
                         char** scanEnd = nullptr, std::vector<RefusedValue>* refused = nullptr);

// Result of reading a record file whole.
enum class RecordFile { Read, Missing, TooBig };

// Reads a record file whole into text (terminated). A file of
// kMaxRecordFileBytes or more is refused with "readXML: file too big\n%s".
RecordFile ReadRecordFile(const std::string& path, std::string& text);

// The position just after "<elementName" in text at or after from, or null.
// A longer tag name that begins with elementName also matches.
char* FindRecordElement(char* from, const char* end, const char* elementName);

// Reads the record `elementName` of a file into `line` of the clip table.
// Returns the attribute count; 0 when the file or the element is missing
// (quietly) or the file is too big or broken (with a message). Values that
// are not stored (see ReadRecordAttributes) go to refused when it is given,
// for the caller to say; otherwise they are said here, with the file.
int ReadClipRecord(const std::string& path, const char* elementName, CKTABLE& clips, int line,
                   std::vector<RefusedValue>* refused = nullptr);

// Replaces the value of the first attribute `name` (the first place where the
// name is directly followed by "=") in a record text held in memory; the rest
// of the text moves to fit. Returns 1 when patched, 0 when the name does not
// occur. A value without its closing quote is fatal "xml broken".
int PatchIntAttribute(std::string& text, const char* name, int value);
// The same for the seconds attribute "s", written with "%.4f".
int PatchSecondsAttribute(std::string& text, float value);

}  // namespace kv2
