// Applying a capture log line: to the current profile ("Ccsv->Prof") and to
// a clip line ("Ccsv->A.XML"), with and without a camera profile in the
// line and with and without the clip's capture record.
#include "core/capture_log_import.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/storage/clip_files.h"
#include "tests/core/clip_state_fixture.h"

namespace kv2::test {
namespace {

// A log line with the given values (by number); the others are 0.
std::string logLine(const std::string& file, const std::map<int, std::string>& values) {
  std::string line = "1," + file + ",x";
  const int last = values.empty() ? 0 : values.rbegin()->first;
  for (int i = 0; i <= last; ++i) {
    const auto it = values.find(i);
    line += "," + (it == values.end() ? std::string("0") : it->second);
  }
  return line + "\n";
}

const std::map<int, std::string> kCapture = {
    {0, "2010"}, {1, "8"},   {2, "12"},  {3, "23"},  {4, "15"}, {5, "4"},   {7, "120"}, {14, "640"},
    {15, "480"}, {16, "30"}, {19, "31"}, {20, "11"}, {25, "3"}, {26, "40"}, {51, "2"}};

std::map<int, std::string> withProfile(std::map<int, std::string> v) {
  const std::map<int, std::string> camera = {
      {59, "1"},     {74, "139.5"}, {75, "35.25"}, {76, "120"},  {77, "9"},
      {78, "-90"},   {79, "45.5"},  {82, "60"},    {84, "-1.5"}, {102, "-0.03"},
      {103, "0.06"}, {104, "2"},    {105, "-3"},   {107, "1.01"}};
  v.insert(camera.begin(), camera.end());
  return v;
}

class CaptureLogImport : public ClipStateTest {
 protected:
  std::string writeLog(const std::string& text) {
    const std::string path = home.file("C20100812.csv");
    writeFile(path, "No,File,Kind\n" + text);
    return path;
  }
  int addClip(const char* name, uint32_t files) {
    const int line = clips().AppendLine();
    clips().SetText(line, ClipCol::directory, home.path().c_str());
    clips().SetText(line, ClipCol::clip_name, name);
    clips().SetUnsigned(line, ClipCol::MT, files);
    clips().SetInt(line, ClipCol::oline, -1);
    clips().SetInt(line, ClipCol::frames, 77);
    clips().SetFloat(line, ClipCol::lng, 1.0f);
    return line;
  }
};

TEST_F(CaptureLogImport, ProfileFromTheFirstLine) {
  const std::string log = writeLog(logLine("M20100812_231504_TK1_NE2.avi", withProfile(kCapture)) +
                                   logLine("M20100812_231600_ZZ_YY.avi", kCapture));
  ASSERT_EQ(ApplyCaptureLog(state(), log, -1), 1);
  const CameraProfile& p = state().settings.profile;
  EXPECT_EQ(state().settings.p_head, 31);
  EXPECT_FLOAT_EQ(p.p_lng, 139.5f);
  EXPECT_FLOAT_EQ(p.p_lat, 35.25f);
  EXPECT_FLOAT_EQ(p.p_alt, 120.0f);  // written as an integer, taken as its number
  EXPECT_EQ(p.p_tz, 9 * 3600);
  EXPECT_FLOAT_EQ(p.p_az, 90.0f);  // counted from the opposite direction
  EXPECT_FLOAT_EQ(p.p_ev, 45.5f);
  EXPECT_FLOAT_EQ(p.p_vx, 60.0f);
  EXPECT_FLOAT_EQ(p.p_rot, -1.5f);
  EXPECT_FLOAT_EQ(p.p_k2, -0.03f);
  EXPECT_FLOAT_EQ(p.p_k3, 0.06f);
  EXPECT_FLOAT_EQ(p.p_dx, 2.0f);
  EXPECT_FLOAT_EQ(p.p_dy, -3.0f);
  EXPECT_FLOAT_EQ(p.p_yx, 1.01f);
  EXPECT_FLOAT_EQ(p.p_k4, 0.0f);
  EXPECT_FLOAT_EQ(p.p_atc, 58.3f);
  EXPECT_STREQ(p.p_lid, "TK1");
  EXPECT_STREQ(p.p_sid, "NE2");
}

TEST_F(CaptureLogImport, ProfileWithoutCameraValuesTakesOnlyTheHead) {
  const CameraProfile before = state().settings.profile;
  ASSERT_EQ(
      ApplyCaptureLog(state(), writeLog(logLine("M20100812_231504_TK1_NE2.avi", kCapture)), -1), 1);
  EXPECT_EQ(state().settings.p_head, 31);
  EXPECT_EQ(state().settings.profile.p_lng, before.p_lng);
  EXPECT_STREQ(state().settings.profile.p_lid, before.p_lid);
}

// Every value that enters is a plain number within its range; a line with
// one that is not changes nothing and is said with the log's line, the key
// and the value as the log gives it.
TEST_F(CaptureLogImport, ImpossibleValuesAreRefusedWithLineKeyAndValue) {
  struct Case {
    int index;
    const char* text;  // nullptr: the line ends before the value
    const char* said;
  };
  const Case cases[] = {
      {77, "123656", "tz=\"123656\" lies outside -24 to 24"},  // a clock offset of 14 years
      {77, "99999999999999999999.0", "tz=\"1.00000002e+20\" lies outside"},
      {74, "100000000", "lng=\"100000000\" lies outside -180 to 180"},
      {75, "-90.5", "lat=\"-90.5\" lies outside -90 to 90"},
      {1, "abc", "month=\"abc\" is no number"},  // not read as hexadecimal
      {1, "32", "month=\"32\" lies outside 1 to 12"},
      {1, "0", "month=\"0\" lies outside 1 to 12"},
      {2, "\"12\"", "day=\"\"12\"\" is no number"},
      {3, "23 ", "hour=\"23 \" is no number"},
      {16, "0.0", "fps=\"0\" lies outside"},
      {7, "-5", "frames=\"-5\" lies outside"},
      {7, "4294967416", "frames=\"4294967416\" is no number"},  // wraps to 120 in 32 bits
      {7, nullptr, "frames=\"\" is missing"},
      {59, "yes", "profile=\"yes\" is no number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " " + (c.text ? c.text : "(missing)"));
    auto values = withProfile(kCapture);
    std::string line;
    if (c.text) {
      values[c.index] = c.text;
      line = logLine("M20100812_231504.avi", values);
    } else {
      // A short line: the values up to the time only.
      line = logLine("M20100812_231504.avi", {{0, "2010"}, {1, "8"}, {2, "12"}, {5, "4"}});
    }
    const std::string log = writeLog(logLine("M20100812_231600.avi", kCapture) + line);
    state().captureLog = CaptureLog{};  // the log is rewritten within the clock's resolution
    clips().Clear();
    const int clip = addClip("M20100812_231504", 0);
    ui.ui.messages.clear();
    EXPECT_EQ(ApplyCaptureLog(state(), log, clip), -1);
    EXPECT_EQ(CheckCaptureLog(state(), log, clip), -1);
    EXPECT_EQ(clips().GetInt(clip, ClipCol::frames), 77);
    EXPECT_EQ(clips().GetInt(clip, ClipCol::y), 0);
    EXPECT_FLOAT_EQ(clips().GetFloat(clip, ClipCol::lng), 1.0f);
    EXPECT_EQ(clips().GetInt(clip, ClipCol::tz), 0);
    ASSERT_EQ(ui.ui.messages.size(), 2u);
    const std::string& message = ui.ui.messages.front();
    EXPECT_NE(message.find(log + " line 3 (M20100812_231504): "), std::string::npos) << message;
    EXPECT_NE(message.find(c.said), std::string::npos) << message;
    EXPECT_NE(message.find("passed over"), std::string::npos) << message;
  }
}

TEST_F(CaptureLogImport, RefusedFirstLineLeavesTheProfile) {
  auto values = withProfile(kCapture);
  values[75] = "135.0";  // a latitude beyond the pole
  const CameraProfile before = state().settings.profile;
  const int head = state().settings.p_head;
  EXPECT_EQ(ApplyCaptureLog(state(), writeLog(logLine("M20100812_231504_TK1_NE2.avi", values)), -1),
            0);
  EXPECT_EQ(state().settings.p_head, head);
  EXPECT_EQ(state().settings.profile.p_lat, before.p_lat);
  EXPECT_STREQ(state().settings.profile.p_lid, before.p_lid);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_NE(ui.ui.messages[0].find("lat=\"135\" lies outside -90 to 90"), std::string::npos)
      << ui.ui.messages[0];
}

// A clip with a capture record takes only the camera from the log, so only
// the camera values are checked for it.
TEST_F(CaptureLogImport, OnlyTheValuesThatEnterAreChecked) {
  auto values = withProfile(kCapture);
  values[1] = "32";
  const std::string log = writeLog(logLine("M20100812_231504.avi", values));
  const int recorded = addClip("M20100812_231504", kFlagCaptureRecord);
  EXPECT_EQ(ApplyCaptureLog(state(), log, recorded), 1);
  EXPECT_FLOAT_EQ(clips().GetFloat(recorded, ClipCol::lng), 139.5f);
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(CaptureLogImport, EmptyLogIsReportedForTheProfile) {
  EXPECT_EQ(ApplyCaptureLog(state(), writeLog(""), -1), 0);
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"CSV contains no information"});
}

TEST_F(CaptureLogImport, ClipLineByNameAndCaptureRecord) {
  const std::string log = writeLog(logLine("M20100812_231504.avi", withProfile(kCapture)) +
                                   logLine("M20100812_231600.avi", kCapture));
  const int bare = addClip("M20100812_231504", 0);
  const int recorded = addClip("M20100812_231504", kFlagCaptureRecord);
  const int noCamera = addClip("M20100812_231600", 0);
  const int unnamed = addClip("M20100812_999999", 0);

  EXPECT_EQ(ApplyCaptureLog(state(), log, bare), 1);
  EXPECT_EQ(clips().GetInt(bare, ClipCol::y), 2010);
  EXPECT_EQ(clips().GetInt(bare, ClipCol::m), 15);
  EXPECT_FLOAT_EQ(clips().GetFloat(bare, ClipCol::s), 4.0f);
  EXPECT_EQ(clips().GetInt(bare, ClipCol::frames), 120);
  EXPECT_EQ(clips().GetInt(bare, ClipCol::cx), 640);
  EXPECT_FLOAT_EQ(clips().GetFloat(bare, ClipCol::fps), 30.0f);
  EXPECT_EQ(clips().GetInt(bare, ClipCol::head), 31);
  EXPECT_EQ(clips().GetInt(bare, ClipCol::tail), 11);
  EXPECT_EQ(clips().GetInt(bare, ClipCol::dsize), 3);
  EXPECT_EQ(clips().GetInt(bare, ClipCol::dlev), 40);
  EXPECT_EQ(clips().GetInt(bare, ClipCol::sipos), 2);
  EXPECT_EQ(clips().GetInt(bare, ClipCol::sisize), 16);
  EXPECT_EQ(clips().GetInt(bare, ClipCol::trig), 1);
  EXPECT_FLOAT_EQ(clips().GetFloat(bare, ClipCol::lng), 139.5f);
  EXPECT_EQ(clips().GetInt(bare, ClipCol::tz), 32400);
  EXPECT_FLOAT_EQ(clips().GetFloat(bare, ClipCol::az), 90.0f);
  EXPECT_FLOAT_EQ(clips().GetFloat(bare, ClipCol::dy), -3.0f);
  EXPECT_FLOAT_EQ(clips().GetFloat(bare, ClipCol::atc), 58.3f);

  // A capture record wins for the capture values; the camera still comes in.
  EXPECT_EQ(ApplyCaptureLog(state(), log, recorded), 1);
  EXPECT_EQ(clips().GetInt(recorded, ClipCol::frames), 77);
  EXPECT_FLOAT_EQ(clips().GetFloat(recorded, ClipCol::lng), 139.5f);

  // No camera in the line: the capture values only.
  EXPECT_EQ(ApplyCaptureLog(state(), log, noCamera), 1);
  EXPECT_EQ(clips().GetInt(noCamera, ClipCol::frames), 120);
  EXPECT_FLOAT_EQ(clips().GetFloat(noCamera, ClipCol::lng), 1.0f);

  EXPECT_EQ(ApplyCaptureLog(state(), log, unnamed), 0);
  EXPECT_EQ(clips().GetInt(unnamed, ClipCol::frames), 77);
}

TEST_F(CaptureLogImport, LogOfADirectoryIsTheFirstByName) {
  EXPECT_EQ(captureLogOfDirectory(home.path()), "");
  writeFile(home.file("c0.csv"), "h\n");
  writeFile(home.file("D1.csv"), "h\n");
  writeFile(home.file("C1.txt"), "h\n");
  EXPECT_EQ(captureLogOfDirectory(home.path()), "");
  writeFile(home.file("Cb_csv"), "h\n");  // the pattern needs no period
  EXPECT_EQ(captureLogOfDirectory(home.path()), home.file("Cb_csv"));
  writeFile(home.file("C2.csv"), "h\n");
  EXPECT_EQ(captureLogOfDirectory(home.path()), home.file("C2.csv"));
}

}  // namespace
}  // namespace kv2::test
