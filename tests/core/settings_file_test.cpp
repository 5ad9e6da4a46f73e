// The settings file image: record layout, look-up rules, limits and saving.
#include "core/storage/settings_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/storage/settings.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::FatalRaised;
using test::ScopedRecordingUi;
using test::TempDir;

// Builds the four bytes of v low byte first, as the file stores lengths and numbers; 303 (0x12F)
// gives 0x2F, 0x01, 0x00, 0x00.
std::string le32(uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(v >> (8 * i));
  return out;
}

// One record as stored: 16-byte key field, length, value bytes.
std::string record(const std::string& key, const std::string& value, uint32_t length) {
  // The key is cut to 15 characters and zero-padded to 16, so the stored field ends in at least
  // one zero byte. For example, "AP.dlgrect.bottom" (17 characters) becomes "AP.dlgrect.bott" plus
  // a zero.
  std::string field = key.substr(0, 15);
  field.resize(16, '\0');
  // The length is taken as a separate argument so a test can state a length that disagrees with
  // the value bytes appended. The record is 16 + 4 + value.size() bytes.
  return field + le32(length) + value;
}

// A well-formed record: the stated length is the value's own size, so a 4-byte number makes a
// 24-byte record.
std::string record(const std::string& key, const std::string& value) {
  return record(key, value, static_cast<uint32_t>(value.size()));
}

// The fallback -777 stays in value when Get writes nothing, which is how the tests tell an absent
// or unread record from a stored number. Get's return value is dropped here.
int32_t getInt(CAppUty& file, const char* key, int32_t fallback = -777) {
  int32_t value = fallback;
  file.Get(key, &value, 4);
  return value;
}

// The expected image is 100 bytes: three 24-byte number records and a 28-byte text record.
// "GM.DAT" is 6 characters; with its zero that is 7, and it is stored as 8 bytes, as the expected
// image spells out.
TEST(SettingsFile, WritesRecordsByteForByteAndReadsThemBack) {
  ScopedRecordingUi ui;
  TempDir dir;
  auto file = std::make_unique<CAppUty>();
  file->BeginWrite();
  file->PutInt("VERSION", 303);
  file->PutFloat("AP.p_lng", 139.5f);
  file->PutText("AP.g_map", "GM.DAT", 256);
  file->PutInt("AP.dlgrect.bottom", -5);
  ASSERT_EQ(file->Save(dir.path()), 1);

  float lng = 139.5f;
  // Floats are compared as their raw in-memory four bytes, not as text.
  std::string lngBytes(reinterpret_cast<const char*>(&lng), 4);
  const std::string expected = record("VERSION", le32(303)) + record("AP.p_lng", lngBytes) +
                               record("AP.g_map", std::string("GM.DAT\0\0", 8)) +
                               record("AP.dlgrect.bottom", le32(static_cast<uint32_t>(-5)));
  EXPECT_EQ(test::readFile(dir.file("KV2_PARAM.KVS")), expected);
  EXPECT_TRUE(ui.ui.messages.empty());

  auto back = std::make_unique<CAppUty>();
  // Load returns the number of bytes it read, here the whole 100-byte image.
  EXPECT_EQ(back->Load(dir.path()), static_cast<int>(expected.size()));
  EXPECT_EQ(getInt(*back, "VERSION"), 303);
  float readLng = 0;
  EXPECT_EQ(back->Get("AP.p_lng", &readLng, 4), 4);
  EXPECT_EQ(readLng, 139.5f);
  char map[256] = {};
  // Get returns the stored length of 8, not the length of the string inside it.
  EXPECT_EQ(back->Get("AP.g_map", map, 256), 8);
  EXPECT_STREQ(map, "GM.DAT");
  // Only 15 characters are stored and compared.
  EXPECT_EQ(getInt(*back, "AP.dlgrect.bott"), -5);
  // Any name whose first 15 characters match finds the record, however it continues. "AP.dlgrect"
  // matches no stored field, so the fallback stays.
  EXPECT_EQ(getInt(*back, "AP.dlgrect.bottXYZ"), -5);
  EXPECT_EQ(getInt(*back, "AP.dlgrect"), -777);
}

TEST(SettingsFile, MissingFileLoadsNothingSilently) {
  ScopedRecordingUi ui;
  TempDir dir;
  auto file = std::make_unique<CAppUty>();
  // A missing file is not an error: Load returns 0, nothing is found, and the UI gets no message.
  EXPECT_EQ(file->Load(dir.path()), 0);
  EXPECT_EQ(getInt(*file, "VERSION"), -777);
  EXPECT_TRUE(ui.ui.messages.empty());
}

// "AP.u_trimheadON" is exactly 15 characters, and "AP.u_trimheadONX" is cut to the same field.
// Both names therefore find the first record's 1. "AP.x" shows the search still goes on past the
// duplicate.
TEST(SettingsFile, FirstOfTwoRecordsWithTheSameFifteenCharactersWins) {
  auto file = std::make_unique<CAppUty>();
  const std::string image = record("AP.u_trimheadON", le32(1)) +
                            record("AP.u_trimheadONX", le32(2)) + record("AP.x", le32(3));
  // LoadImage takes the bytes directly, so no file is involved.
  file->LoadImage(image.data(), image.size());
  EXPECT_EQ(getInt(*file, "AP.u_trimheadON"), 1);
  EXPECT_EQ(getInt(*file, "AP.u_trimheadONX"), 1);
  EXPECT_EQ(getInt(*file, "AP.x"), 3);
}

TEST(SettingsFile, StoredLengthAboveCapacityIsFatal) {
  ScopedRecordingUi ui;
  auto file = std::make_unique<CAppUty>();
  const std::string image = record("AP.Y", std::string(8, 'x'));
  file->LoadImage(image.data(), image.size());
  char dest[8];
  // The capacity passed equals the stored length of 8, so this read succeeds and returns 8.
  EXPECT_EQ(file->Get("AP.Y", dest, 8), 8);
  // With a capacity of 4 below the stored 8, Get raises the KE0105 fatal instead of cutting the
  // value. The inner catch checks the text and rethrows, so EXPECT_THROW still sees the exception.
  EXPECT_THROW(
      {
        try {
          file->Get("AP.Y", dest, 4);
        } catch (const FatalRaised& e) {
          EXPECT_STREQ(e.what(), "KE0105: invalid length");
          throw;
        }
      },
      FatalRaised);
}

TEST(SettingsFile, LongestTextTakesTheLargestRecordAndReadsBackWhole) {
  ScopedRecordingUi ui;
  TempDir dir;
  auto file = std::make_unique<CAppUty>();
  const std::string text(1023, 'a');
  file->BeginWrite();
  file->PutText("AP.outdir", text.c_str(), 1024);
  // The record is 1,044 bytes: a 16-byte key field, a 4-byte length, and 1,023 'a' plus the zero,
  // which makes 1,024.
  EXPECT_EQ(file->writePosition(), 1044);
  ASSERT_EQ(file->Save(dir.path()), 1);
  auto back = std::make_unique<CAppUty>();
  ASSERT_EQ(back->Load(dir.path()), 1044);
  char out[1024];
  // A 1,024-byte buffer exactly holds the text and its zero, and Get returns the full 1,024.
  EXPECT_EQ(back->Get("AP.outdir", out, 1024), 1024);
  EXPECT_EQ(std::string(out), text);
}

TEST(SettingsFile, OnlyTheFirstFiftyThousandBytesAreRead) {
  TempDir dir;
  // 24-byte records up to byte 49,968, then one that straddles byte 50,000
  // and one wholly beyond it.
  std::string image;
  while (image.size() + 48 <= 49968) image += record("F", le32(0));
  // The loop stops at 49,944 bytes after 2,081 "F" records, so this 24-byte record ends exactly at
  // 49,968.
  image += record("AP.last", le32(5));
  ASSERT_EQ(image.size(), 49968u);
  // This 60-byte record runs from 49,968 to 50,028, so only 32 of its bytes lie within the first
  // 50,000.
  image += record("AP.pad", std::string(40, 'p'));
  image += record("AP.beyond", le32(9));
  test::writeFile(dir.file("KV2_PARAM.KVS"), image);
  auto file = std::make_unique<CAppUty>();
  // Load reports the 50,000 bytes it read, not the file's 50,052.
  EXPECT_EQ(file->Load(dir.path()), 50000);
  EXPECT_EQ(getInt(*file, "AP.last"), 5);
  char pad[40];
  // A record cut by the read limit is treated as absent: Get returns 0.
  EXPECT_EQ(file->Get("AP.pad", pad, 40), 0);
  EXPECT_EQ(getInt(*file, "AP.beyond"), -777);
}

// A last record whose stated length does not match the value bytes that follow it.
struct DamagedCase {
  const char* name;
  uint32_t length;  // stated length of the last record
  size_t present;   // value bytes actually there
};

class DamagedRecord : public ::testing::TestWithParam<DamagedCase> {};

// Each case puts a whole 24-byte record first, then one whose stated length runs past the end of
// the image. Filling dest with 'u' shows that Get copies no byte from the damaged record.
// LoadImage itself shows no message.
TEST_P(DamagedRecord, IsNotReadPastTheEndOfData) {
  ScopedRecordingUi ui;
  const DamagedCase& c = GetParam();
  const std::string image =
      record("AP.ok", le32(7)) + record("AP.cut", std::string(c.present, 'z'), c.length);
  auto file = std::make_unique<CAppUty>();
  file->LoadImage(image.data(), image.size());
  EXPECT_EQ(getInt(*file, "AP.ok"), 7);
  char dest[1024];
  std::memset(dest, 'u', sizeof dest);
  EXPECT_EQ(file->Get("AP.cut", dest, sizeof dest), 0);
  EXPECT_EQ(dest[0], 'u');
  EXPECT_EQ(getInt(*file, "AP.after"), -777);
  EXPECT_TRUE(ui.ui.messages.empty());
  // The damage starts where the last whole record ends.
  EXPECT_EQ(file->damagedAt(), static_cast<int>(record("AP.ok", le32(7)).size()));
}

// The cases cover one byte missing (8 stated, 7 present), the largest 32-bit length, 0x80000000
// (the value that turns negative as a signed 32-bit int, as its case name says), and a record with
// a header but no value bytes.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedRecord,
                         ::testing::Values(DamagedCase{"one_byte_short", 8, 7},
                                           DamagedCase{"huge_length", 0xFFFFFFFFu, 4},
                                           DamagedCase{"length_wraps_int", 0x80000000u, 0},
                                           DamagedCase{"header_only", 4, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A damaged file is said when the settings are read, and kept beside the new
// one when they are written, so what it still held is not lost.
TEST(SettingsFile, ADamagedFileIsReportedAndKeptWhenTheSettingsAreWritten) {
  // One pass reads a whole image. The other reads an image whose second record claims 400 bytes
  // but holds 2.
  ScopedRecordingUi ui;
  TempDir dir;
  const std::string whole = record("AP.ok", le32(7));
  const std::string damaged = whole + record("AP.cut", "zz", 400);
  for (const std::string& image : {whole, damaged}) {
    const bool isDamaged = image.size() != whole.size();
    SCOPED_TRACE(isDamaged ? "damaged" : "whole");
    // Messages and any earlier .damaged copy are cleared so each pass is judged on its own.
    ui.ui.messages.clear();
    std::filesystem::remove(dir.file("KV2_PARAM.KVS.damaged"));
    test::writeFile(dir.file("KV2_PARAM.KVS"), image);
    // The static Settings is reused by both passes, so setSettingsDefaults resets it each time.
    static Settings settings;  // large: not on the stack
    setSettingsDefaults(settings, dir.path(), dir.path());
    auto file = std::make_unique<CAppUty>();
    readSettings(settings, *file, dir.path(), dir.path());
    // damagedAt is -1 for a whole file, and otherwise the offset where the damage begins (24
    // here).
    EXPECT_EQ(file->damagedAt(), isDamaged ? static_cast<int>(whole.size()) : -1);
    ASSERT_EQ(ui.ui.messages.size(), isDamaged ? 1u : 0u);
    if (isDamaged) {
      EXPECT_NE(ui.ui.messages[0].find("KV2_PARAM.KVS is damaged from byte 24 on"),
                std::string::npos)
          << ui.ui.messages[0];
    }
    // writeSettings keeps the damaged file beside the new one as KV2_PARAM.KVS.damaged, byte for
    // byte. The new KV2_PARAM.KVS then reads back whole.
    ASSERT_EQ(writeSettings(settings, *file, dir.path()), 1);
    EXPECT_EQ(std::filesystem::exists(dir.file("KV2_PARAM.KVS.damaged")), isDamaged);
    if (isDamaged) {
      EXPECT_EQ(test::readFile(dir.file("KV2_PARAM.KVS.damaged")), damaged);
    }
    auto again = std::make_unique<CAppUty>();
    again->Load(dir.path());
    EXPECT_EQ(again->damagedAt(), -1);
  }
}

TEST(SettingsFile, TruncatedKeyFieldAtTheEndIsIgnored) {
  auto file = std::make_unique<CAppUty>();
  // The 10 bytes after the last whole record are too few for a 16-byte key field, so they are
  // skipped without error.
  const std::string image = record("AP.ok", le32(7)) + std::string("AP.half\0\0\0", 10);
  file->LoadImage(image.data(), image.size());
  EXPECT_EQ(getInt(*file, "AP.ok"), 7);
  EXPECT_EQ(getInt(*file, "AP.half"), -777);
}

TEST(SettingsFile, PutBeyondTheLimitIsFatalWithTheOffset) {
  ScopedRecordingUi ui;
  auto file = std::make_unique<CAppUty>();
  file->BeginWrite();
  // 24-byte records: the 2,040th ends at 48,960, past the limit of 48,956.
  for (int i = 0; i < 2040; ++i) file->PutInt("K", i);
  // All 2,040 Puts return even though the last ends past the limit. Only the next Put, starting
  // from 48,960, is refused, and its message carries that position.
  EXPECT_EQ(file->writePosition(), 48960);
  try {
    file->PutInt("K", 0);
    FAIL() << "Put past the limit returned";
  } catch (const FatalRaised& e) {
    EXPECT_STREQ(e.what(), "KE0103: bp exceeds limit (48960)");
  }
}

TEST(SettingsFile, PutWithoutWritingUnderWayIsFatal) {
  ScopedRecordingUi ui;
  auto file = std::make_unique<CAppUty>();
  // Put before BeginWrite is fatal.
  EXPECT_THROW(file->PutInt("K", 1), FatalRaised);
  file->BeginWrite();
  file->PutInt("K", 1);
  TempDir dir;
  ASSERT_EQ(file->Save(dir.path()), 1);
  // Saving ends the writing.
  EXPECT_THROW(file->PutInt("K", 1), FatalRaised);
  try {
    file->Save(dir.path());
    FAIL() << "Save without writing returned";
  } catch (const FatalRaised& e) {
    EXPECT_STREQ(e.what(), "CAppUty:invalid bp");
  }
}

TEST(SettingsFile, UnwritableDirectoryGivesTheMessageAndZero) {
  ScopedRecordingUi ui;
  TempDir dir;
  auto file = std::make_unique<CAppUty>();
  file->BeginWrite();
  file->PutInt("K", 1);
  // A directory that cannot be written is not fatal: Save returns 0 and shows one KE070 message.
  EXPECT_EQ(file->Save(dir.file("no/such/dir")), 0);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "KE070: Cannot write KV2_PARAM.KVS");
}

TEST(SettingsFile, FailedWriteLeavesTheOldFileAsItWas) {
  ScopedRecordingUi ui;
  TempDir dir;
  const std::string old = record("VERSION", le32(303));
  test::writeFile(dir.file("KV2_PARAM.KVS"), old);

  auto file = std::make_unique<CAppUty>();
  file->BeginWrite();
  // 200 records make 4,800 bytes, well past the 1,000-byte file size limit set below.
  for (int i = 0; i < 200; ++i) file->PutInt("K", i);
  // A file size limit makes the write fail half way, as a full disk would.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  const int result = file->Save(dir.path());
  // The old limit is restored straight after Save, so later file work in the test is not cut
  // short.
  setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_EQ(result, 0);
  EXPECT_EQ(test::readFile(dir.file("KV2_PARAM.KVS")), old);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "KE070: Cannot write KV2_PARAM.KVS");
  int entries = 0;
  // Only KV2_PARAM.KVS may remain: the partly written file must have been removed.
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1) << "the temporary file was left behind";
}

}  // namespace
}  // namespace kv2
