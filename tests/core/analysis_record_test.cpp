/*
 * Tests the analysis record, the XML file that WriteAnalysisRecord puts in a clip's directory
 * under the clip name plus "A.XML", and the readers that fill the clip and object tables and the
 * frame paths back from it. The ClipStateTest fixture supplies the tables, the state and a
 * recording UI whose messages the tests check. makeClip links object lines into a chain from the
 * clip's oline, and frame derives every field of a FieldObject from its frame number. Most tests
 * write, clear the tables and read back, while others parse hand-made text or break the file or
 * its directory.
 */
#include "core/analysis_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/calibration/photometric_fit.h"
#include "tests/core/clip_state_fixture.h"

namespace kv2 {
namespace {

using test::FatalRaised;
using test::readFile;
using test::writeFile;

class AnalysisRecordTest : public test::ClipStateTest {
 protected:
  // A clip with `count` chained objects, each with a few distinct values.
  int makeClip(int count) {
    const int clip = clips().AppendLine();
    clips().SetText(clip, ClipCol::directory, home.path().c_str());
    clips().SetText(clip, ClipCol::clip_name, "M20100812_231504");
    clips().SetInt(clip, ClipCol::oline, -1);
    clips().SetInt(clip, ClipCol::frames, 150);
    // The quotes, angle bracket and ampersand must be escaped when written and restored when read,
    // which the read-back test checks.
    clips().SetText(clip, ClipCol::kv, "night \"one\" <a&b>");
    // previous holds the last object line: the first object goes into the clip's oline, each later
    // one into its predecessor's olinenext, and the last keeps -1. For count 3 the chain is oline
    // -> L0 -> L1 -> L2 -> -1.
    int previous = -1;
    for (int k = 0; k < count; ++k) {
      const int line = objects().AppendLine();
      objects().SetInt(line, ObjCol::fs, 10 + k);
      objects().SetInt(line, ObjCol::fe, 40 + k);
      // Magnitudes run 1.5, 0.5, -0.5, so the last object is the brightest and supplies the
      // summary checked after reading: sec 0.75, class PER, cdeg 0.03.
      objects().SetFloat(line, ObjCol::mag, 1.5f - k);
      objects().SetFloat(line, ObjCol::sec, 0.25f * (k + 1));
      objects().SetFloat(line, ObjCol::cdeg, 0.01f * (k + 1));
      objects().SetFloat(line, ObjCol::ra1, 123.456f + k);
      objects().SetText(line, ObjCol::class_, k == 0 ? "spo" : "PER");
      objects().SetInt(line, ObjCol::cline, clip);
      objects().SetInt(line, ObjCol::olinenext, -1);
      if (previous < 0)
        clips().SetInt(clip, ClipCol::oline, line);
      else
        objects().SetInt(previous, ObjCol::olinenext, line);
      previous = line;
    }
    // o must match the chain length; FailedWritesLeaveThePreviousRecord sets it to 3 on a chain of
    // 2 to make the write fail.
    clips().SetInt(clip, ClipCol::o, count);
    return clip;
  }

  // For fno 7 this gives b 207, bm 0, az 180.1934567, ra 307.25, dec -12.493, pass 1, x 327.125
  // and y 24.5, the values spelled out in the expected line below.
  FieldObject frame(int fno, double lsum) {
    FieldObject f;
    f.fno = fno;
    f.b = 200 + fno % 50;
    f.bm = fno % 7;
    f.Lsum = lsum;
    f.az = 180.1234567 + fno * 0.01;
    f.ev = 45.5;
    f.ra = 300.25 + fno;
    f.dec = -12.5 + fno * 0.001;
    f.err = 0.0012345;
    f.pass = fno % 2;
    f.xc = 320.125 + fno;
    f.yc = 17.5 + fno;
    return f;
  }

  std::string recordPath() { return home.file("M20100812_231504A.XML"); }
};

TEST_F(AnalysisRecordTest, ClipWithoutObjectsHasOnlyTheClipElement) {
  state().currentClip = makeClip(0);
  // 1 means written; a directory that cannot be opened gives 0.
  ASSERT_EQ(WriteAnalysisRecord(state()), 1);
  const std::string text = readFile(recordPath());
  // rfind from position 0 succeeds only at 0, so this checks that the text begins with the header.
  EXPECT_EQ(
      text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<korvane_record version=\"201\"\n",
                 0),
      0u)
      << text;
  EXPECT_EQ(text.find("kv2_object"), std::string::npos);
  // The last 20 characters are the clip element's closing ">", a newline, the end tag and a final
  // newline.
  EXPECT_EQ(text.substr(text.size() - 20), ">\n</korvane_record>\n");
}

TEST_F(AnalysisRecordTest, ObjectsAndFramesReadBackAsWritten) {
  const int clip = makeClip(3);
  state().currentClip = clip;
  std::vector<FieldObject> store;
  store.reserve(8);
  for (int j = 0; j < 4; ++j) store.push_back(frame(100 + j, 1000.0 * (j + 1)));
  store.push_back(frame(7, 0.5));
  FramePaths& paths = state().framePaths;
  // Frames 100 to 103 go to object 0, none to object 1 and frame 7 to object 2.
  for (int j = 0; j < 4; ++j) paths.append(0, &store[j]);
  // Object 1 has no frames, object 2 one frame: its path must stay its own.
  paths.append(2, &store[4]);
  state().settings.profile.p_az = 91.25f;
  ASSERT_EQ(WriteAnalysisRecord(state()), 1);
  const std::string text = readFile(recordPath());
  // The profile in force went into the record.
  EXPECT_NE(text.find(" az=\"91.250000\""), std::string::npos);
  // A light sum below 1 is written with the line's constant.
  const PhotometricLine line = photometricLineOf(state().settings);
  // Lsum is written with one decimal in a field of 8, and x and y keep two decimals. 327.125
  // prints as 327.12, which is why x and y are read back within 0.006 and Lsum within 0.05.
  char expected[512];
  std::snprintf(expected, sizeof expected,
                "<kv2_fdata2 fno=\"  7\" b=\"207\" bm=\"000\" Lsum=\"     0.5\" mag=\"%+5.2f\" "
                "az=\" 180.1934567\" ev=\"  45.5000000\" ra=\" 307.2500000\" dec=\" -12.4930000\" "
                "err=\"0.0012345\" pass=\"1\" x=\"327.12\" y=\"24.50\"></kv2_fdata2>\n",
                line.c);
  const std::size_t at = text.find("<kv2_fdata2 fno=\"  7\"");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.substr(at, text.find('\n', at) + 1 - at), expected);

  // Back into fresh tables, as the directory scan does.
  clips().Clear();
  objects().Clear();
  const int back = clips().AppendLine();
  clips().SetInt(back, ClipCol::oline, -1);
  clips().SetText(back, ClipCol::directory, home.path().c_str());
  // The return value is the number of objects read.
  ASSERT_EQ(ReadAnalysisRecord(clips(), objects(), recordPath(), back), 3);
  EXPECT_EQ(clips().GetInt(back, ClipCol::o), 3);
  EXPECT_EQ(clips().GetInt(back, ClipCol::frames), 150);
  EXPECT_EQ(clips().GetInt(back, ClipCol::drop), 0);
  EXPECT_STREQ(clips().GetTextOrEmpty(back, ClipCol::kv), "night \"one\" <a&b>");
  int object = clips().GetInt(back, ClipCol::oline);
  for (int k = 0; k < 3; ++k) {
    ASSERT_GE(object, 0) << k;
    EXPECT_EQ(objects().GetInt(object, ObjCol::fs), 10 + k);
    EXPECT_EQ(objects().GetInt(object, ObjCol::fe), 40 + k);
    EXPECT_FLOAT_EQ(objects().GetFloat(object, ObjCol::ra1), 123.456f + k);
    EXPECT_EQ(objects().GetInt(object, ObjCol::cline), back);
    EXPECT_EQ(objects().GetInt(object, ObjCol::sN), 0);  // written as 0, read over the -1
    object = objects().GetInt(object, ObjCol::olinenext);
  }
  EXPECT_EQ(object, -1);
  // The summary comes from the brightest object (the last, mag -0.5).
  EXPECT_FLOAT_EQ(clips().GetFloat(back, ClipCol::mag), -0.5f);
  EXPECT_FLOAT_EQ(clips().GetFloat(back, ClipCol::sec), 0.75f);
  EXPECT_STREQ(clips().GetTextOrEmpty(back, ClipCol::class_), "PER");
  EXPECT_FLOAT_EQ(clips().GetFloat(back, ClipCol::cdegmax), 0.03f);

  // ReadFramePaths locates the file through the clip's name and directory, so the name is set on
  // the fresh line first.
  clips().SetText(back, ClipCol::clip_name, "M20100812_231504");
  state().currentClip = back;
  state().framePaths.clear();
  ASSERT_EQ(ReadFramePaths(state()), 3);
  const FramePaths& read = state().framePaths;
  // The counts 4, 0, 1 show that object 1 stayed empty and object 2's single frame did not join
  // another object's path.
  EXPECT_EQ(read.frameCount[0], 4);
  EXPECT_EQ(read.frameCount[1], 0);
  EXPECT_EQ(read.frameCount[2], 1);
  for (int j = 0; j < 4; ++j) {
    const FieldObject& f = read.frame(0, j);
    EXPECT_EQ(f.fno, store[j].fno);
    EXPECT_EQ(f.b, store[j].b);
    EXPECT_EQ(f.bm, store[j].bm);
    EXPECT_NEAR(f.Lsum, store[j].Lsum, 0.05);
    EXPECT_NEAR(f.az, store[j].az, 1e-7);
    EXPECT_NEAR(f.dec, store[j].dec, 1e-7);
    EXPECT_NEAR(f.err, store[j].err, 1e-7);
    EXPECT_EQ(f.pass, store[j].pass);
    EXPECT_NEAR(f.xc, store[j].xc, 0.006);
    EXPECT_NEAR(f.yc, store[j].yc, 0.006);
  }
  EXPECT_EQ(read.frame(2, 0).fno, 7);
}

// The text is built by hand with no space between fno's closing quote and b. There are
// kMaxPathObjects + 2 objects, and the first has kMaxPathFrames + 5 frames, so the reader must
// stop at both limits.
TEST_F(AnalysisRecordTest, FrameLinesReadWithOtherSpacingAndUpToTheStoreLimits) {
  std::string text = "<korvane_record>\n<kv2_objects>\n";
  for (int k = 0; k < kMaxPathObjects + 2; ++k) {
    text += "<kv2_object fs=\"1\"><kv2_objpath>\n";
    const int frames = k == 0 ? kMaxPathFrames + 5 : 1;
    for (int j = 0; j < frames; ++j) {
      text += "<kv2_fdata2 fno=\"" + std::to_string(j) +
              "\"b=\"9\" bm=\"1\" Lsum=\"2.5\" mag=\"+1.00\" az=\"1\" ev=\"2\" ra=\"3\" "
              "dec=\"-4\" err=\"0.5\" pass=\"1\"></kv2_fdata2>";
    }
    text += "\n</kv2_objpath></kv2_object>\n";
  }
  // A damaged frame line is skipped, the rest of its path still counts.
  text.insert(text.find("<kv2_objpath>", text.find("<kv2_objpath>") + 1) + 13,
              "<kv2_fdata2 fno=\"x\"></kv2_fdata2>");
  FramePaths paths;
  // The two objects beyond the limit are dropped, and the count says so.
  EXPECT_EQ(ReadFramePathsText(text.data(), text.size(), paths), kMaxPathObjects);
  EXPECT_EQ(paths.frameCount[0], kMaxPathFrames);
  EXPECT_EQ(paths.frame(0, kMaxPathFrames - 1).fno, kMaxPathFrames - 1);
  EXPECT_EQ(paths.frameCount[1], 1);
  EXPECT_DOUBLE_EQ(paths.frame(1, 0).dec, -4.0);
  EXPECT_DOUBLE_EQ(paths.frame(1, 0).Lsum, 2.5);
  // Lines without the image position (older records) read it as 0.
  EXPECT_DOUBLE_EQ(paths.frame(1, 0).xc, 0.0);
  EXPECT_DOUBLE_EQ(paths.frame(1, 0).yc, 0.0);
}

// The record and object attributes oline, MT, directory, cline and olinenext are not taken from
// the file; the reader links the chain and sets the owner itself.
TEST_F(AnalysisRecordTest, ForeignAttributesCannotMoveTheChain) {
  const int clip = clips().AppendLine();
  clips().SetInt(clip, ClipCol::oline, -1);
  const int other = objects().AppendLine();  // belongs to another clip
  std::string text =
      "<korvane_record oline=\"0\" MT=\"5\" directory=\"/etc\">"
      "<kv2_objects><kv2_object cline=\"9\" olinenext=\"0\" mag=\"2\"></kv2_object>"
      "</kv2_objects></korvane_record>";
  ASSERT_EQ(ReadAnalysisRecordText(text, clips(), objects(), clip, "x"), 1);
  const int first = clips().GetInt(clip, ClipCol::oline);
  EXPECT_NE(first, other);
  EXPECT_EQ(objects().GetInt(first, ObjCol::olinenext), -1);
  EXPECT_EQ(objects().GetInt(first, ObjCol::cline), clip);
  EXPECT_EQ(clips().GetUnsigned(clip, ClipCol::MT), 0u);
  EXPECT_EQ(clips().GetText(clip, ClipCol::directory), nullptr);
  // Reading again replaces the clip's objects instead of adding to them.
  std::string again =
      "<korvane_record><kv2_objects><kv2_object mag=\"3\"></kv2_object>"
      "<kv2_object mag=\"4\"></kv2_object></kv2_objects></korvane_record>";
  // A second read removes the clip's earlier object and returns the two new ones.
  ASSERT_EQ(ReadAnalysisRecordText(again, clips(), objects(), clip, "x"), 2);
  int present = 0;
  for (int l = 0; l < objects().lineCount(); ++l) present += objects().IsLinePresent(l) ? 1 : 0;
  EXPECT_EQ(present, 3);  // the other clip's object and the two read
  EXPECT_TRUE(objects().IsLinePresent(other));
}

TEST_F(AnalysisRecordTest, BrokenAndOversizedRecordsAreReported) {
  const int clip = clips().AppendLine();
  clips().SetInt(clip, ClipCol::oline, -1);
  // An unclosed tag gives "file broken", 500000 spaces give "file too big", and a missing file
  // returns -1 without a message, so only two messages are recorded.
  writeFile(recordPath(), "<korvane_record frames= \"3\">");
  EXPECT_EQ(ReadAnalysisRecord(clips(), objects(), recordPath(), clip), -1);
  writeFile(recordPath(), std::string(500000, ' '));
  EXPECT_EQ(ReadAnalysisRecord(clips(), objects(), recordPath(), clip), -1);
  EXPECT_EQ(ReadAnalysisRecord(clips(), objects(), home.file("none"), clip), -1);
  ASSERT_EQ(ui.ui.messages.size(), 2u);
  EXPECT_EQ(ui.ui.messages[0], "readXML: file broken\n" + recordPath());
  EXPECT_EQ(ui.ui.messages[1], "readXML: file too big\n" + recordPath());
}

TEST_F(AnalysisRecordTest, FailedWritesLeaveThePreviousRecord) {
  const int clip = makeClip(2);
  state().currentClip = clip;
  writeFile(recordPath(), "previous");
  // A chain shorter than o is found before the file is touched.
  clips().SetInt(clip, ClipCol::o, 3);
  EXPECT_THROW(WriteAnalysisRecord(state()), FatalRaised);
  EXPECT_EQ(readFile(recordPath()), "previous");

  clips().SetInt(clip, ClipCol::o, 2);
  const std::string gone = home.file("gone");
  // With a directory that does not exist the write returns 0, creates nothing and reports the path
  // twice.
  clips().SetText(clip, ClipCol::directory, gone.c_str());
  EXPECT_EQ(WriteAnalysisRecord(state()), 0);
  EXPECT_FALSE(std::filesystem::exists(gone));
  ASSERT_EQ(ui.ui.messages.size(), 2u);
  EXPECT_EQ(ui.ui.messages[0], "saveXML: cannot open " + gone + "/M20100812_231504A.XML");
  EXPECT_EQ(ui.ui.messages[1], "Cannot open " + gone + "/M20100812_231504A.XML");
}

}  // namespace
}  // namespace kv2
