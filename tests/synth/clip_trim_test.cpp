// Trimming synthetic clips of every capture codec through the replay thread
// and the filter library: the kept frames are the planned ones and decode to
// the original's pixels, the counts reach the clip line, the capture record,
// the capture CSV list and the objects, and the original goes by the removal
// mode. An Xvid clip (key frames every 12 frames) is cut losslessly when
// the kept frames start on a key frame, else encoded again with its own
// codec, close to the original's pixels. A WMV clip is refused and left
// alone.
#include "core/clip_trim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/clip_hooks.h"
#include "core/clip_scan.h"
#include "core/clip_select.h"
#include "core/startup.h"
#include "core/storage/capture_csv.h"
#include "core/storage/cell_table.h"
#include "core/storage/settings.h"
#include "core/storage/table_schemas.h"
#include "tests/support/program_home.h"
#include "tests/support/recording_ui.h"
#include "tests/synth/decoded_clip.h"
#include "tools/synth/synth_capture.h"
#include "tools/synth/synth_clip.h"
#include "video/replay_thread.h"

namespace kv2 {
namespace {

namespace fs = std::filesystem;

// The clip and its capture list "C20260812.csv" in dir; returns the result.
synth::ClipResult writeClip(const std::string& dir, synth::VideoCodec codec) {
  synth::SynthContext context;
  synth::loadContext("", "", context);
  fs::create_directories(dir);
  synth::ClipSpec spec;
  spec.kind = synth::ObjectKind::Sporadic;
  spec.start = synth::ClockTime{2026, 8, 12, 23, 1, 0.0, spec.profile.p_tz};
  spec.width = 320;
  spec.height = 240;
  spec.head = 30;
  spec.tail = 30;
  spec.codec = codec;
  spec.duration = 0.4;
  spec.seed = 11;
  synth::ClipResult result;
  if (!synth::generateClip(spec, context, dir, result)) return {};
  test::writeFile(dir + "/C20260812.csv", synth::captureLogHeader() + "1," + result.csvLine + "\n");
  return result;
}

std::string fieldByComma(const std::string& line, int n) {
  size_t p = 0;
  for (int i = 0; i < n; ++i) p = line.find(',', p) + 1;
  return line.substr(p, line.find(',', p) - p);
}

struct Trimmed {
  TrimOutcome outcome = TrimOutcome::Rejected;
  int total = 0, head = 0, tail = 0;
  int fs = 0, fe = 0;  // the object's frames after the trim
  int shift = 0;       // what the object's frames should have moved by
  std::vector<std::string> messages;
};

// Starts the program, lists dir, gives the clip an object at frames 40 ... 50
// and trims it.
Trimmed trim(const std::string& home, const std::string& dir, const std::string& base, int trashdir,
             int keepHead = 15) {
  Trimmed out;
  test::ScopedRecordingUi ui;
  startupHooks().saveAtShutDown = false;
  const int started = startUpWithHome(home, nullptr, [&] {
    AppState& state = appState();
    state.settings.dirrange = 0;
    state.settings.trashdir = trashdir;
    state.settings.usetrash = 0;
    state.settings.u_trimhead = keepHead;
    ASSERT_GT(ScanClipDirectory(state, dir), 0);
    CReplayThread& replay = *state.replayThread;
    replay.installMessageHandlers();
    clipHooks().setClipVideo = [&replay](AppState&, const ClipVideo& video) {
      replay.useClipVideo(video);
    };
    CKTABLE& clips = *state.clips;
    CKTABLE& objects = *state.objects;
    int line = -1;
    for (int l = 0; l < clips.lineCount(); ++l)
      if (clips.IsLinePresent(l) && base == clips.GetTextOrEmpty(l, ClipCol::clip_name)) line = l;
    ASSERT_GE(line, 0);
    SelectClip(state, line, true);
    const int object = objects.AppendLine();
    objects.SetInt(object, ObjCol::cline, line);
    objects.SetInt(object, ObjCol::olinenext, -1);
    objects.SetInt(object, ObjCol::fs, 40);
    objects.SetInt(object, ObjCol::fe, 50);
    clips.SetInt(line, ClipCol::oline, object);
    const TrimPlan plan =
        planTrim(clips.GetInt(line, ClipCol::frames), clips.GetInt(line, ClipCol::head),
                 clips.GetInt(line, ClipCol::tail), state.settings);
    out.outcome = TrimCurrentClip(state, replay);
    out.shift = (state.settings.p_inter ? 2 : 1) * (plan.first - 1);
    out.total = clips.GetInt(line, ClipCol::frames);
    out.head = clips.GetInt(line, ClipCol::head);
    out.tail = clips.GetInt(line, ClipCol::tail);
    out.fs = objects.GetInt(object, ObjCol::fs);
    out.fe = objects.GetInt(object, ObjCol::fe);
    replay.removeMessageHandlers();
    resetClipHooks();
  });
  EXPECT_EQ(started, 1);
  out.messages = ui.ui.messages;
  return out;
}

struct CodecCase {
  synth::VideoCodec codec;
  const char* name;
};

class TrimCodec : public ::testing::TestWithParam<CodecCase> {};

TEST_P(TrimCodec, KeepsThePlannedFramesWithTheirPixelsAndPatchesEveryCount) {
  test::TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  const std::string night = dir.file("night");
  const synth::ClipResult clip = writeClip(night, GetParam().codec);
  ASSERT_FALSE(clip.baseName.empty());
  const std::string video = night + "/" + clip.videoFile;
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> before;
  ASSERT_TRUE(test::decodeClipBgr(video, width, height, before));
  const int total = static_cast<int>(before.size());
  ASSERT_EQ(total, clip.frames);
  const std::string originalBytes = test::readFile(video);

  const Trimmed t = trim(home, night, clip.baseName, 1);
  ASSERT_EQ(t.outcome, TrimOutcome::Trimmed) << (t.messages.empty() ? "" : t.messages[0]);
  EXPECT_TRUE(t.messages.empty()) << t.messages[0];
  // Defaults: 15 frames of head and 10 of tail kept of 30 and 30.
  const int first = 30 - 15 + 1, last = total - 30 + 10;
  EXPECT_EQ(t.total, last - first + 1);
  EXPECT_EQ(t.head, 15);
  EXPECT_EQ(t.tail, 10);
  EXPECT_EQ(t.fs, 40 - t.shift);
  EXPECT_EQ(t.fe, 50 - t.shift);

  std::vector<std::vector<uint8_t>> after;
  ASSERT_TRUE(test::decodeClipBgr(video, width, height, after));
  ASSERT_EQ(static_cast<int>(after.size()), t.total);
  for (int i = 0; i < t.total; ++i)
    ASSERT_TRUE(after[i] == before[first - 1 + i]) << "kept frame " << i;

  // The original went to the Trash folder whole; no copy is left behind.
  EXPECT_EQ(test::readFile(night + "/Trash/" + clip.videoFile + ".untrimmed"), originalBytes);
  EXPECT_FALSE(fs::exists(night + "/tmep.avi"));
  EXPECT_FALSE(fs::exists(video + ".untrimmed"));

  const std::string record = test::readFile(night + "/" + clip.baseName + ".xml");
  EXPECT_NE(record.find(" frames=\"" + std::to_string(t.total) + "\""), std::string::npos);
  EXPECT_NE(record.find(" head=\"15\""), std::string::npos);
  EXPECT_NE(record.find(" tail=\"10\""), std::string::npos);
  const std::string log = test::readFile(night + "/C20260812.csv");
  const std::string line = log.substr(FindClipLine(log, clip.baseName));
  EXPECT_EQ(fieldByComma(line, 12), std::to_string(t.total));
  EXPECT_EQ(fieldByComma(line, 25), "15");
  EXPECT_EQ(fieldByComma(line, 26), "10");
  EXPECT_EQ(fieldByComma(line, 4), "2026");  // the rest of the line as it was

  // Trimmed once, there is nothing more to trim.
  const Trimmed again = trim(home, night, clip.baseName, 1);
  EXPECT_EQ(again.outcome, TrimOutcome::NothingToTrim);
}

INSTANTIATE_TEST_SUITE_P(Codecs, TrimCodec,
                         ::testing::Values(CodecCase{synth::VideoCodec::Huffyuv, "huffyuv"},
                                           CodecCase{synth::VideoCodec::Mjpeg, "mjpeg"},
                                           CodecCase{synth::VideoCodec::Rawvideo, "rawvideo"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Mean absolute difference of two frames' bytes.
double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / static_cast<double>(a.size());
}

TEST(TrimXvid, KeepsThePlannedFramesInTheSameCodecCloseToTheOriginal) {
  test::TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  const std::string night = dir.file("night");
  const synth::ClipResult clip = writeClip(night, synth::VideoCodec::Xvid);
  ASSERT_FALSE(clip.baseName.empty());
  const std::string video = night + "/" + clip.videoFile;
  std::string codec;
  std::vector<bool> keys;
  ASSERT_TRUE(test::probeClipStream(video, codec, keys));
  ASSERT_EQ(codec, "mpeg4");
  // The first kept frame (16) is no key frame: no lossless cut there.
  ASSERT_FALSE(keys.at(15));
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> before;
  ASSERT_TRUE(test::decodeClipBgr(video, width, height, before));
  ASSERT_EQ(static_cast<int>(before.size()), clip.frames);

  const Trimmed t = trim(home, night, clip.baseName, 1);
  ASSERT_EQ(t.outcome, TrimOutcome::Trimmed) << (t.messages.empty() ? "" : t.messages[0]);
  const int first = 30 - 15 + 1, last = clip.frames - 30 + 10;
  EXPECT_EQ(t.total, last - first + 1);
  EXPECT_EQ(t.head, 15);
  EXPECT_EQ(t.tail, 10);
  EXPECT_EQ(t.fs, 40 - t.shift);

  std::string fourcc;
  ASSERT_TRUE(test::probeClipStream(video, codec, keys, &fourcc));
  EXPECT_EQ(codec, "mpeg4");
  EXPECT_EQ(fourcc, "XVID");
  ASSERT_FALSE(keys.empty());
  EXPECT_TRUE(keys.front());  // the copy starts on a key frame of its own
  std::vector<std::vector<uint8_t>> after;
  ASSERT_TRUE(test::decodeClipBgr(video, width, height, after));
  ASSERT_EQ(static_cast<int>(after.size()), t.total);
  // Encoded again at the original's quality: each kept frame is nearer to
  // its planned original than to that frame's neighbours (the sky's noise
  // changes every frame), and close to it.
  double sum = 0;
  for (int i = 0; i < t.total; ++i) {
    const int planned = first - 1 + i;
    const double same = meanDifference(after[i], before[planned]);
    const double neighbours = std::min(meanDifference(after[i], before[planned - 1]),
                                       meanDifference(after[i], before[planned + 1]));
    EXPECT_LT(same, neighbours) << "kept frame " << i;
    EXPECT_LT(same, 2.0) << "kept frame " << i;
    sum += same;
  }
  EXPECT_LT(sum / t.total, 1.0);
  EXPECT_FALSE(fs::exists(night + "/tmep.avi"));
  const std::string log = test::readFile(night + "/C20260812.csv");
  EXPECT_EQ(fieldByComma(log.substr(FindClipLine(log, clip.baseName)), 12),
            std::to_string(t.total));
}

TEST(TrimXvid, CutsLosslesslyWhenTheRangeStartsOnAKeyFrame) {
  test::TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  const std::string night = dir.file("night");
  const synth::ClipResult clip = writeClip(night, synth::VideoCodec::Xvid);
  ASSERT_FALSE(clip.baseName.empty());
  const std::string video = night + "/" + clip.videoFile;
  std::string codec;
  std::vector<bool> keys;
  ASSERT_TRUE(test::probeClipStream(video, codec, keys));
  // 18 frames of head kept of 30: the copy starts at frame 13, a key frame.
  const int first = 30 - 18 + 1;
  ASSERT_TRUE(keys.at(first - 1));
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> before;
  ASSERT_TRUE(test::decodeClipBgr(video, width, height, before));

  const Trimmed t = trim(home, night, clip.baseName, 1, 18);
  ASSERT_EQ(t.outcome, TrimOutcome::Trimmed) << (t.messages.empty() ? "" : t.messages[0]);
  EXPECT_EQ(t.head, 18);
  EXPECT_EQ(t.tail, 10);
  ASSERT_TRUE(test::probeClipStream(video, codec, keys));
  EXPECT_EQ(codec, "mpeg4");
  EXPECT_EQ(static_cast<int>(keys.size()), t.total);
  std::vector<std::vector<uint8_t>> after;
  ASSERT_TRUE(test::decodeClipBgr(video, width, height, after));
  ASSERT_EQ(static_cast<int>(after.size()), t.total);
  // Packets copied: every kept frame decodes to the original's pixels.
  for (int i = 0; i < t.total; ++i)
    ASSERT_TRUE(after[i] == before[first - 1 + i]) << "kept frame " << i;
}

TEST(TrimWmv, IsRefusedAndLeftAsItWas) {
  test::TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  const std::string night = dir.file("night");
  const synth::ClipResult clip = writeClip(night, synth::VideoCodec::Wmv2);
  ASSERT_FALSE(clip.baseName.empty());
  const std::string bytes = test::readFile(night + "/" + clip.videoFile);
  const std::string log = test::readFile(night + "/C20260812.csv");
  const Trimmed t = trim(home, night, clip.baseName, 0);
  EXPECT_EQ(t.outcome, TrimOutcome::NotAvi);
  ASSERT_EQ(t.messages.size(), 1u);
  EXPECT_EQ(t.messages[0], "Cannot trim non avi files");
  EXPECT_EQ(test::readFile(night + "/" + clip.videoFile), bytes);
  EXPECT_EQ(test::readFile(night + "/C20260812.csv"), log);
  EXPECT_EQ(t.fs, 40);
}

struct PlanCase {
  int total, head, tail;
  int headOn, tailOn;
  bool trim;
  int first, last;
  int received;  // frames the run counts
  int newTotal, newHead, newTail;
  bool plausible;
};

TEST(TrimPlanTable, FramesKeptAndCountsAfter) {
  const PlanCase cases[] = {
      {100, 30, 20, 1, 1, true, 16, 90, 100, 75, 15, 10, true},
      {100, 10, 20, 1, 1, true, 1, 90, 100, 90, 10, 10, true},   // nothing at the head
      {100, 30, 20, 1, 0, true, 16, -1, 100, 85, 15, 20, true},  // head only
      {25, 20, 3, 1, 1, true, 5, 25, 25, 21, 16, 3, false},      // too little tail left
      {20, 15, 3, 1, 1, false, 1, -1, 0, 0, 0, 0, false},        // too short
      {100, 15, 10, 1, 1, false, 1, -1, 0, 0, 0, 0, false},      // within the limits
  };
  for (const PlanCase& c : cases) {
    Settings s;
    s.u_trimheadON = c.headOn;
    s.u_trimtailON = c.tailOn;
    const TrimPlan plan = planTrim(c.total, c.head, c.tail, s);
    SCOPED_TRACE(testing::Message() << c.total << " " << c.head << " " << c.tail);
    EXPECT_EQ(plan.trim, c.trim);
    if (!plan.trim) continue;
    EXPECT_EQ(plan.first, c.first);
    EXPECT_EQ(plan.last, c.last);
    const TrimCounts counts = trimmedCounts(c.total, c.head, c.tail, plan, c.received);
    EXPECT_EQ(counts.total, c.newTotal);
    EXPECT_EQ(counts.head, c.newHead);
    EXPECT_EQ(counts.tail, c.newTail);
    EXPECT_EQ(plausibleTrim(counts), c.plausible);
  }
}

}  // namespace
}  // namespace kv2
