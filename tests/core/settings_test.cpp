// Settings with their defaults, the key table, and reading and writing them
// through the settings file.
#include "core/storage/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/storage/settings_file.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::FatalRaised;
using test::ScopedRecordingUi;
using test::TempDir;

// Same four-byte low-byte-first encoder as the one used for the settings file tests.
std::string le32(uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(v >> (8 * i));
  return out;
}

// A record whose stated length always matches its value; the key is cut to 15 characters and
// zero-padded to 16.
std::string record(const std::string& key, const std::string& value) {
  std::string field = key.substr(0, 15);
  field.resize(16, '\0');
  return field + le32(static_cast<uint32_t>(value.size())) + value;
}

// Settings with their defaults for a program directory and documents directory.
struct Fixture {
  // Two fresh directories serve as the program directory and the documents directory.
  TempDir home;
  TempDir documents;
  // Settings and the file image are allocated on the heap rather than the stack.
  std::unique_ptr<Settings> settings = std::make_unique<Settings>();
  std::unique_ptr<CAppUty> file = std::make_unique<CAppUty>();

  Fixture() { setSettingsDefaults(*settings, home.path(), documents.path()); }
  void writeImage(const std::string& image) { test::writeFile(home.file("KV2_PARAM.KVS"), image); }
  // readSettings returns 1 when a file was read and 0 when none is present, as the tests below
  // expect.
  int read() { return readSettings(*settings, *file, home.path(), documents.path()); }
};

class ListLayouts : public ::testing::Test {
 protected:
  // Layout registrations outlive the Settings objects, so they are cleared after each test to keep
  // them out of the next.
  void TearDown() override { clearListLayoutRegistrations(); }
};

TEST(SettingsKeys, TableHoldsEveryKeyOnceOnFifteenCharacters) {
  const auto keys = settingsKeys();
  // There are 155 keys. Each must still be distinct after being cut to 15 characters, since the
  // file stores and compares only that many. Exactly 20 keys end in a blank.
  EXPECT_EQ(keys.size(), 155u);
  std::set<std::string> stored;
  int endingInBlank = 0;
  for (const SettingKey& key : keys) {
    EXPECT_TRUE(stored.insert(std::string(key.key).substr(0, 15)).second) << key.key;
    const size_t length = std::strlen(key.key);
    if (key.key[length - 1] == ' ') ++endingInBlank;
  }
  EXPECT_EQ(endingInBlank, 20);
  EXPECT_STREQ(keys.front().key, "AP.dlgrect.top");
  EXPECT_STREQ(keys.back().key, "IF.deinterace ");
}

TEST(Settings, DefaultsDependOnTheDirectories) {
  auto settings = std::make_unique<Settings>();
  // cx is set before the defaults are applied, to show that setSettingsDefaults overwrites it.
  settings->cx = 1;
  setSettingsDefaults(*settings, "/prog", "/home/u/Documents");
  // mdbdir is built from the program directory plus "/MDB"; deldir is the documents directory
  // itself.
  EXPECT_STREQ(settings->mdbdir, "/prog/MDB");
  EXPECT_STREQ(settings->deldir, "/home/u/Documents");
  // outdir is left empty here and is only filled in by readSettings.
  EXPECT_STREQ(settings->outdir, "");
  EXPECT_STREQ(settings->catalog, "J14.jx.csv");
  EXPECT_STREQ(settings->g_map, "GMe136n34_16.DAT");
  EXPECT_EQ(settings->cx, 640);
  EXPECT_EQ(settings->cy, 480);
  EXPECT_EQ(settings->profile.p_tz, 21600);
  EXPECT_FLOAT_EQ(settings->profile.p_k2, -0.03f);
  EXPECT_FLOAT_EQ(settings->u_trimmag, -1.0f);
}

// Gives every setting a value different from its default, through the table.
void fillDistinct(Settings& settings) {
  // n counts the table entries from 1. Numbers get 1000 + n or n + 0.25, and texts get "text<n>",
  // cut to each field's capacity by snprintf.
  int n = 0;
  for (const SettingKey& key : settingsKeys()) {
    ++n;
    void* field = key.field(settings);
    if (key.type == SettingType::Int32) {
      int32_t value = 1000 + n;
      std::memcpy(field, &value, 4);
    } else if (key.type == SettingType::Float32) {
      float value = 0.25f + static_cast<float>(n);
      std::memcpy(field, &value, 4);
    } else {
      std::snprintf(static_cast<char*>(field), static_cast<size_t>(key.capacity), "text%d", n);
    }
  }
  // The catalog is replaced with a name readSettings keeps. A "text<n>" name has no lowercase 'j'
  // sixth from the end, so it would be swapped for the default.
  std::snprintf(settings.catalog, sizeof settings.catalog, "my.jx.csv");
}

TEST(Settings, EverySettingSurvivesWriteAndRead) {
  ScopedRecordingUi ui;
  Fixture f;
  fillDistinct(*f.settings);
  // outdir must name a directory that exists, or readSettings swaps in the documents directory and
  // the comparison would fail.
  std::snprintf(f.settings->outdir, sizeof f.settings->outdir, "%s", f.home.path().c_str());
  // The copy keeps the written values; the settings are then reset to defaults, so every match
  // must come from the file.
  auto written = std::make_unique<Settings>(*f.settings);
  ASSERT_EQ(writeSettings(*written, *f.file, f.home.path()), 1);

  setSettingsDefaults(*f.settings, f.home.path(), f.documents.path());
  ASSERT_EQ(f.read(), 1);
  for (const SettingKey& key : settingsKeys()) {
    // Texts are compared up to and including their zero, and numbers as 4 bytes.
    const size_t size = key.type == SettingType::Text
                            ? std::strlen(static_cast<char*>(key.field(*written))) + 1
                            : 4;
    EXPECT_EQ(std::memcmp(key.field(*f.settings), key.field(*written), size), 0) << key.key;
  }
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST(Settings, FileStartsWithTheVersionAndHoldsTheKeysInTableOrder) {
  ScopedRecordingUi ui;
  Fixture f;
  f.settings->m_mgrf = 1;
  f.settings->t_mag = 6.5f;
  ASSERT_EQ(writeSettings(*f.settings, *f.file, f.home.path()), 1);
  const std::string image = test::readFile(f.home.file("KV2_PARAM.KVS"));

  std::vector<std::string> keys;
  std::vector<std::string> values;
  // Each record is parsed as a 16-byte key field, a 4-byte length, and the value; only the low
  // byte of the length is read.
  for (size_t pos = 0; pos + 20 <= image.size();) {
    keys.push_back(image.substr(pos, 16).c_str());
    const uint32_t length = static_cast<uint8_t>(image[pos + 16]);
    values.push_back(image.substr(pos + 20, length));
    pos += 20 + length;
  }
  // There are 156 records: VERSION first, then the 155 table keys.
  ASSERT_EQ(keys.size(), 156u);
  EXPECT_EQ(keys[0], "VERSION");
  EXPECT_EQ(values[0], le32(303));
  for (size_t i = 0; i < settingsKeys().size(); ++i)
    EXPECT_EQ(keys[i + 1], std::string(settingsKeys()[i].key).substr(0, 15));
  // The shared values are written under both keys.
  auto valueOf = [&](const std::string& key) {
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) return values[i];
    return std::string("absent");
  };
  EXPECT_EQ(valueOf("AP.m_mgln"), le32(1));
  EXPECT_EQ(valueOf("AP.m_mgrf"), le32(1));
  EXPECT_EQ(valueOf("AP.t_days"), valueOf("AP.t_mag"));
  // The 16-character map name plus its zero is 17 bytes, padded to 20.
  EXPECT_EQ(valueOf("AP.g_map"), std::string("GMe136n34_16.DAT\0\0\0\0", 20));
}

TEST(Settings, MissingFileKeepsTheDefaults) {
  ScopedRecordingUi ui;
  Fixture f;
  EXPECT_EQ(f.read(), 0);
  // With no file, dlgrect_top keeps its default of 10 and p_lng keeps 139.0.
  EXPECT_EQ(f.settings->dlgrect_top, 10);
  EXPECT_FLOAT_EQ(f.settings->profile.p_lng, 139.0f);
  // The output directory falls back to the documents directory.
  EXPECT_EQ(std::string(f.settings->outdir), f.documents.path());
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST(Settings, KeysAbsentFromAnOlderFileKeepTheirDefaults) {
  ScopedRecordingUi ui;
  Fixture f;
  float lat = 43.5f;
  // A version 301 file with five keys: those five are read, and every other setting keeps its
  // default.
  f.writeImage(record("VERSION", le32(301)) + record("AP.Y", le32(2020)) +
               record("AP.p_lat", std::string(reinterpret_cast<char*>(&lat), 4)) +
               record("AP.m_mgln", le32(1)) + record("AP.t_days", le32(0x40800000)));
  ASSERT_EQ(f.read(), 1);
  EXPECT_EQ(f.settings->Y, 2020);
  EXPECT_FLOAT_EQ(f.settings->profile.p_lat, 43.5f);
  EXPECT_EQ(f.settings->m_mgrf, 1);          // read through AP.m_mgln
  // The t_days value is given as raw bits; as the expectation shows, it arrives in t_mag as 4.0.
  EXPECT_FLOAT_EQ(f.settings->t_mag, 4.0f);  // read through AP.t_days
  EXPECT_EQ(f.settings->M, 1);
  EXPECT_FLOAT_EQ(f.settings->profile.p_lng, 139.0f);
  EXPECT_STREQ(f.settings->catalog, "J14.jx.csv");
}

TEST(Settings, NewerFileIsIgnoredWithAMessage) {
  ScopedRecordingUi ui;
  Fixture f;
  // VERSION 304 is above the program's 303, so no key is applied. AP.Y stays at 2007 and
  // dlgrect_top at 10, and one message is shown.
  f.writeImage(record("VERSION", le32(304)) + record("AP.Y", le32(2020)) +
               record("AP.dlgrect.top", le32(static_cast<uint32_t>(-32000))));
  f.read();
  EXPECT_EQ(f.settings->Y, 2007);
  EXPECT_EQ(f.settings->dlgrect_top, 10);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "Version of Settings file is newer than program\n...ignored");
}

struct CatalogCase {
  const char* stored;
  const char* expected;
};

class CatalogName : public ::testing::TestWithParam<CatalogCase> {};

TEST_P(CatalogName, IsReplacedUnlessItsSixthCharacterFromTheEndIsJ) {
  ScopedRecordingUi ui;
  Fixture f;
  // The name is stored with its zero and padded to a multiple of four, the way it would be
  // written.
  const std::string text = std::string(GetParam().stored) + '\0';
  std::string padded = text;
  padded.resize((text.size() + 3) / 4 * 4, '\0');
  f.writeImage(record("AP.catalog", padded));
  f.read();
  EXPECT_STREQ(f.settings->catalog, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogName,
    ::testing::Values(CatalogCase{"J14.jx.csv", "J14.jx.csv"},
                      CatalogCase{"my.jx.csv", "my.jx.csv"}, CatalogCase{"jx.csv", "jx.csv"},
                      CatalogCase{"J14.Jx.csv", "J14.jx.csv"}, CatalogCase{"J14.csv", "J14.jx.csv"},
                      CatalogCase{"x.csv", "J14.jx.csv"}, CatalogCase{"", "J14.jx.csv"}));

TEST(Settings, MinimisedWindowComesBackAtTheDefaultPlace) {
  ScopedRecordingUi ui;
  Fixture f;
  // With top and left both at -32000, all four sides are set. The top becomes 100, not the plain
  // default of 10 seen when no file is present.
  f.writeImage(record("AP.dlgrect.top", le32(static_cast<uint32_t>(-32000))) +
               record("AP.dlgrect.left", le32(static_cast<uint32_t>(-32000))));
  f.read();
  EXPECT_EQ(f.settings->dlgrect_left, 20);
  EXPECT_EQ(f.settings->dlgrect_top, 100);
  EXPECT_EQ(f.settings->dlgrect_right, 920);
  EXPECT_EQ(f.settings->dlgrect_bottom, 680);
}

TEST(Settings, OutputDirectoryMustExist) {
  ScopedRecordingUi ui;
  for (bool exists : {true, false}) {
    Fixture f;
    // One pass stores an existing directory, which is kept. The other stores a missing one, which
    // is replaced by the documents directory.
    std::string dir = exists ? f.home.path() : f.home.file("gone");
    dir += '\0';
    dir.resize((dir.size() + 3) / 4 * 4, '\0');
    f.writeImage(record("AP.outdir", dir));
    f.read();
    EXPECT_EQ(std::string(f.settings->outdir), exists ? f.home.path() : f.documents.path());
  }
}

TEST(Settings, StoredTextLongerThanItsSettingIsFatal) {
  ScopedRecordingUi ui;
  Fixture f;
  // 260 bytes exceed the 256-byte g_map field, so the read is fatal.
  f.writeImage(record("AP.g_map", std::string(260, 'm')));
  try {
    f.read();
    FAIL() << "read returned";
  } catch (const FatalRaised& e) {
    EXPECT_STREQ(e.what(), "KE0105: invalid length");
  }
}

TEST(Settings, StoredTextWithoutItsZeroIsCutToFit) {
  ScopedRecordingUi ui;
  Fixture f;
  // 256 bytes with no zero are cut to 255 characters plus a zero. The following record is still
  // read.
  f.writeImage(record("AP.g_map", std::string(256, 'm')) + record("AP.p_lid", "abcd"));
  f.read();
  EXPECT_EQ(std::string(f.settings->g_map), std::string(255, 'm'));
  EXPECT_STREQ(f.settings->profile.p_lid, "abcd");
}

TEST(Settings, NumberWithAShortLengthIsIgnored) {
  ScopedRecordingUi ui;
  Fixture f;
  // A zero-length value for a number is skipped, leaving Y at its default of 2007.
  f.writeImage(record("AP.Y", ""));
  f.read();
  EXPECT_EQ(f.settings->Y, 2007);
}

TEST_F(ListLayouts, RegisteredColumnsAreWrittenAndReadBack) {
  ScopedRecordingUi ui;
  // KO and KD register and return 1. KX returns 0, and listLayout finds nothing for it.
  ASSERT_EQ(registerListLayout("KO", {{1, 40}, {0, 50}, {1, 60}}), 1);
  ASSERT_EQ(registerListLayout("KD", {{1, 20}}), 1);
  EXPECT_EQ(registerListLayout("KX", {{1, 20}}), 0);
  Fixture f;
  ASSERT_NE(listLayout(*f.settings, "KO"), nullptr);
  EXPECT_EQ(listLayout(*f.settings, "KO")->size(), 3u);
  EXPECT_EQ(listLayout(*f.settings, "KX"), nullptr);
  (*listLayout(*f.settings, "KO"))[1] = {1, 99};
  (*listLayout(*f.settings, "KD"))[0] = {0, 77};
  ASSERT_EQ(writeSettings(*f.settings, *f.file, f.home.path()), 1);

  const std::string image = test::readFile(f.home.file("KV2_PARAM.KVS"));
  // Layout records come last in the file. For each column in order there is a _d record, then a _w
  // record, with KO's list before KD's.
  const std::string layouts = record("KO_d0", le32(1)) + record("KO_w0", le32(40)) +
                              record("KO_d1", le32(1)) + record("KO_w1", le32(99)) +
                              record("KO_d2", le32(1)) + record("KO_w2", le32(60)) +
                              record("KD_d0", le32(0)) + record("KD_w0", le32(77));
  ASSERT_GE(image.size(), layouts.size());
  EXPECT_EQ(image.substr(image.size() - layouts.size()), layouts);

  setSettingsDefaults(*f.settings, f.home.path(), f.documents.path());
  // Resetting the defaults restores the registered columns, so KO column 1 is back to {0, 50}
  // until the file is read.
  EXPECT_EQ((*listLayout(*f.settings, "KO"))[1], (ColumnLayout{0, 50}));
  f.read();
  EXPECT_EQ(*listLayout(*f.settings, "KO"), (std::vector<ColumnLayout>{{1, 40}, {1, 99}, {1, 60}}));
  EXPECT_EQ(*listLayout(*f.settings, "KD"), (std::vector<ColumnLayout>{{0, 77}}));
}

TEST_F(ListLayouts, StoredColumnsAreReadWithoutARegistration) {
  ScopedRecordingUi ui;
  registerListLayout("KC", {{1, 10}});
  Fixture f;
  f.writeImage(record("KC_d0", le32(0)) + record("KC_w1", le32(33)) + record("KC_d2", le32(1)) +
               record("KE_d0", le32(0)) + record("KE_w0", le32(44)) + record("KE_w2", le32(9)));
  f.read();
  // Missing halves take the plain default; the first column with neither key
  // ends the list.
  EXPECT_EQ(*listLayout(*f.settings, "KC"), (std::vector<ColumnLayout>{{0, 10}, {1, 33}, {1, 60}}));
  EXPECT_EQ(*listLayout(*f.settings, "KE"), (std::vector<ColumnLayout>{{0, 44}}));
  EXPECT_TRUE(listLayout(*f.settings, "KO")->empty());
}

TEST_F(ListLayouts, AbsentColumnKeepsItsDefaultAndLongValueIsFatal) {
  ScopedRecordingUi ui;
  registerListLayout("KS", {{1, 30}, {1, 31}});
  Fixture f;
  f.writeImage(record("KS_w1", le32(5)));
  f.read();
  // Only KS_w1 is stored, so column 0 keeps its registered {1, 30}.
  EXPECT_EQ(*listLayout(*f.settings, "KS"), (std::vector<ColumnLayout>{{1, 30}, {1, 5}}));

  // An 8-byte value for a number key makes the read fatal.
  f.writeImage(record("KS_d0", le32(0) + le32(0)));
  setSettingsDefaults(*f.settings, f.home.path(), f.documents.path());
  EXPECT_THROW(f.read(), FatalRaised);
}

}  // namespace
}  // namespace kv2
