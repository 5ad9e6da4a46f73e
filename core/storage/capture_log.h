// The capture program's CSV log ("C*.csv" in a clip directory) read as
// records: a header line, then one line per captured clip. Each record has
// the clip's name (field 1 less its extension) and up to 130 values read in
// order from the fields after field 2, empty fields skipped. A value is an
// integer or a float as its text shows; what the values mean is the
// importer's business (core/capture_log_import.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv2 {

inline constexpr int kCaptureLogValues = 130;
inline constexpr int kMaxCaptureLogRecords = 10000;
inline constexpr std::size_t kMaxCaptureLogName = 1023;

// One value as its text showed it. Missing values are the integer 0.
struct CaptureValue {
  bool isFloat = false;
  // The line gave this value (a line may end before it).
  bool present = false;
  // Its text was a plain decimal number (digits, a minus sign, a period)
  // that fits its type; hexadecimal, quoted text and integers beyond 32
  // bits are not, so a reader that needs a number can refuse them.
  bool plain = true;
  int32_t integer = 0;
  float real = 0;
  // The value as a number of either kind (a float is truncated towards 0,
  // and one outside the 32-bit range gives 0).
  int32_t asInt() const;
  float asFloat() const { return isFloat ? real : static_cast<float>(integer); }
};

struct CaptureLogRecord {
  std::string name;
  int lineNumber = 0;  // in the log file, counting the header as line 1
  std::array<CaptureValue, kCaptureLogValues> values{};
  // The text of each value that is not plain, by value number (cut when
  // long), so that a message can repeat what the log holds.
  std::vector<std::pair<int, std::string>> oddTexts;
  std::string oddText(int index) const;
};

enum class CaptureLineResult { Record, NoRecord, BrokenName };

// Reads one line (without its line end) into record. NoRecord for a line
// without a comma or one that ends before field 3; BrokenName for a line
// that ends inside field 1.
CaptureLineResult ParseCaptureLogLine(std::string_view line, CaptureLogRecord& record);

// Reads the records of a log's text: the first line is a header; at most
// kMaxCaptureLogRecords records are kept. A line that ends inside its name is
// reported ("Error Read CSV broken name") and skipped.
std::vector<CaptureLogRecord> ParseCaptureLog(std::string_view text);

// The records of the log read last. A log is read again only for another
// path, or when the file changed since (size or modification time), so a
// batch over many clips of one directory reads its log once.
struct CaptureLog {
  std::string path;
  long long size = -1;
  long long modified = 0;
  std::vector<CaptureLogRecord> records;
};

// Makes the records of the file at path the held records; a file that
// cannot be opened holds none.
void ReadCaptureLog(CaptureLog& log, const std::string& path);

// The first held record named exactly name (case-sensitive), or null.
const CaptureLogRecord* FindCaptureRecord(const CaptureLog& log, const std::string& name);

}  // namespace kv2
