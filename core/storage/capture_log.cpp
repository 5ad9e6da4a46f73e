/*
 * Turns a capture log into records and keeps the records of the log read last. ReadCaptureLog
 * reads the whole file again when its path, size or time has changed, and hands the text to
 * ParseCaptureLog. That passes each line after the header to ParseCaptureLogLine, which reads the
 * name and then each value through readValue, keeping the text of odd values through keepOddText.
 */
#include "core/storage/capture_log.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/storage/messages.h"

namespace kv2 {

// Example: 2.9f gives 2 and -2.9f gives -2, while NaN or 3e9 gives 0, because casting such a float
// to int32_t would be undefined.
int32_t CaptureValue::asInt() const {
  if (!isFloat) return integer;
  if (!std::isfinite(real) || real >= 2147483648.0f || real < -2147483648.0f) return 0;
  return static_cast<int32_t>(real);
}

std::string CaptureLogRecord::oddText(int index) const {
  for (const auto& odd : oddTexts)
    if (odd.first == index) return odd.second;
  return {};
}

namespace {

// The longest piece of a value's text a record keeps for messages.
constexpr std::size_t kOddTextKept = 40;

// Example: a 50-character text keeps its first 40 characters plus "...", and a text of 40 or fewer
// is kept whole.
void keepOddText(CaptureLogRecord& record, int index, std::string_view text) {
  std::string kept(text.substr(0, kOddTextKept));
  if (text.size() > kOddTextKept) kept += "...";
  record.oddTexts.push_back({index, std::move(kept)});
}

// A value's text: decimal when it holds only digits and minus signs, a
// float when it also holds a period, otherwise hexadecimal (so "25 " with
// its trailing blank reads as 0x25).
CaptureValue readValue(std::string_view text) {
  // Any blank or letter sets other, so "25 " gives 37 and "1A" gives 26.
  bool period = false, other = false;
  for (char c : text) {
    if (c == '.')
      period = true;
    else if (!(c >= '0' && c <= '9') && c != '-')
      other = true;
  }
  const std::string copy(text);
  CaptureValue value;
  value.present = true;
  char* end = nullptr;
  // Hexadecimal is never plain; an empty text reads as 0 here, and strtoul stops at the first
  // character that is not a hex digit.
  if (other || text.empty()) {
    value.plain = false;
    value.integer =
        static_cast<int32_t>(static_cast<uint32_t>(std::strtoul(copy.c_str(), nullptr, 16)));
  } else if (period) {
    value.isFloat = true;
    value.real = std::strtof(copy.c_str(), &end);
    value.plain = end == copy.c_str() + copy.size();
  } else {
    const long long number = std::strtoll(copy.c_str(), &end, 10);
    value.integer = static_cast<int32_t>(static_cast<uint32_t>(number));
    // "1-2" stops early and "3000000000" lies beyond int32_t, so neither is plain; the latter
    // still keeps its low 32 bits, -1294967296.
    value.plain = end == copy.c_str() + copy.size() && number >= INT32_MIN && number <= INT32_MAX;
  }
  return value;
}

}  // namespace

CaptureLineResult ParseCaptureLogLine(std::string_view line, CaptureLogRecord& record) {
  // The reset lets ParseCaptureLog reuse one record after moving it away, and it drops the values
  // of the previous line.
  record = CaptureLogRecord{};
  std::size_t at = line.find(',');
  if (at == std::string_view::npos) return CaptureLineResult::NoRecord;
  const std::size_t nameStart = at + 1;
  at = line.find(',', nameStart);
  if (at == std::string_view::npos) return CaptureLineResult::BrokenName;
  std::string_view name = line.substr(nameStart, at - nameStart);
  // Drops four characters, so "clip01.avi" gives "clip01"; a name of four characters or fewer
  // stays whole.
  if (name.size() > 4) name.remove_suffix(4);
  if (name.size() > kMaxCaptureLogName) name = name.substr(0, kMaxCaptureLogName);
  record.name.assign(name);
  at = line.find(',', at + 1);  // field 2 is not used
  if (at == std::string_view::npos) return CaptureLineResult::NoRecord;

  int count = 0;
  // Leading commas and blanks are skipped, so ",, 5" gives the single value 5 and empty fields
  // take no number; a trailing blank stays in the value's text.
  while (count < kCaptureLogValues) {
    while (at < line.size() && (line[at] == ',' || line[at] == ' ')) ++at;
    if (at >= line.size()) break;
    const int index = count++;
    CaptureValue& value = record.values[index];
    if (line[at] == '"') {
      // A text: dropped, the value stays 0.
      const std::size_t close = line.find('"', at + 1);
      // Commas inside the quotes do not split the text; without a closing quote, the rest of the
      // line is kept and reading stops.
      value.present = true;
      value.plain = false;
      keepOddText(record, index,
                  line.substr(at, close == std::string_view::npos ? std::string_view::npos
                                                                  : close + 1 - at));
      if (close == std::string_view::npos) break;
      at = close + 1;
    } else {
      std::size_t end = line.find(',', at);
      if (end == std::string_view::npos) end = line.size();
      value = readValue(line.substr(at, end - at));
      if (!value.plain) keepOddText(record, index, line.substr(at, end - at));
      at = end;
    }
    at = line.find(',', at);
    if (at == std::string_view::npos) break;
  }
  // Newer logs repeat the first values at 121 and up; those win.
  for (int i = 121; i < count; ++i) record.values[i - 121] = record.values[i];
  // With 130 values, values 121 to 129 were copied over 0 to 8. The texts of 0 to 8 are dropped,
  // those of 121 and up are moved down by 121, and then they are copied back up, since the values
  // also stay at 121 to 129.
  if (count > 121) {
    std::erase_if(record.oddTexts, [&](const auto& odd) { return odd.first < count - 121; });
    for (auto& odd : record.oddTexts)
      if (odd.first >= 121) odd.first -= 121;
    // Each value at 121 and up now also stands below; keep its text for both.
    const std::size_t kept = record.oddTexts.size();
    for (std::size_t i = 0; i < kept; ++i)
      if (record.oddTexts[i].first < count - 121)
        record.oddTexts.push_back({record.oddTexts[i].first + 121, record.oddTexts[i].second});
  }
  return CaptureLineResult::Record;
}

std::vector<CaptureLogRecord> ParseCaptureLog(std::string_view text) {
  std::vector<CaptureLogRecord> records;
  std::size_t start = text.find('\n');
  if (start == std::string_view::npos) return records;  // a header alone
  ++start;
  CaptureLogRecord record;
  // Counts every line, the header and skipped lines included, so it matches the line in the file.
  int lineNumber = 1;
  while (start < text.size() && records.size() < static_cast<std::size_t>(kMaxCaptureLogRecords)) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNumber;
    switch (ParseCaptureLogLine(line, record)) {
      case CaptureLineResult::Record:
        record.lineNumber = lineNumber;
        records.push_back(std::move(record));
        break;
      case CaptureLineResult::BrokenName:
        ShowMessage("Error Read CSV broken name");
        break;
      case CaptureLineResult::NoRecord:
        break;
    }
    start = end + 1;
  }
  return records;
}

void ReadCaptureLog(CaptureLog& log, const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  const long long sizeNow = error ? -1 : static_cast<long long>(size);
  const auto time = std::filesystem::last_write_time(path, error);
  const long long modified = error ? 0 : static_cast<long long>(time.time_since_epoch().count());
  // A size that cannot be read gives -1 and a time 0. Because the key is stored before opening, a
  // missing file at the held path is not read again until it appears.
  if (path == log.path && sizeNow == log.size && modified == log.modified) return;
  log.path = path;
  log.size = sizeNow;
  log.modified = modified;
  log.records.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  log.records = ParseCaptureLog(text);
}

// The pointer points into log.records and stays valid only until ReadCaptureLog clears or replaces
// them.
const CaptureLogRecord* FindCaptureRecord(const CaptureLog& log, const std::string& name) {
  for (const CaptureLogRecord& record : log.records)
    if (record.name == name) return &record;
  return nullptr;
}

}  // namespace kv2
