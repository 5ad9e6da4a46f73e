/*
 * Checks how classifyClipFile turns a file name into a clip-file kind and a base name, how
 * markMedia folds kinds into an eight-slot media string, and how clipFileFlag maps each kind to a
 * bit. The tables pin exact spellings: the letter case of extensions and suffix letters, the
 * leading M, which extensions count, and which mark wins when several kinds share a slot. The
 * media strings and flag values checked here are the ones the scan tests expect in a clip's media
 * and MT columns.
 */
#include "core/storage/clip_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv2 {
namespace {

// One row of the classification table holds the name, whether it should be accepted, and the
// expected kind and base name. The kind and base of a rejected row are never checked.
struct KindCase {
  const char* name;
  bool clip;
  ClipFileKind kind;
  const char* base;
};

TEST(ClipFiles, KindAndBaseNameOfEveryFileKind) {
  // The extension's case is ignored for most kinds, but a suffix letter must be upper case: a
  // lower-case 'p' stays in the base. A name must begin with M, and a lone M is a valid base.
  // Names ending in L.csv and unknown extensions are refused, and '.ts' counts as a video while
  // '.s' does not.
  const KindCase cases[] = {
      {"M20100812_231504.avi", true, ClipFileKind::Avi, "M20100812_231504"},
      {"M20100812_231504.AVI", true, ClipFileKind::Avi, "M20100812_231504"},
      {"M20100812_231504.wmv", true, ClipFileKind::Wmv, "M20100812_231504"},
      {"M20100812_231504P.bmp", true, ClipFileKind::PeakBmp, "M20100812_231504"},
      {"M20100812_231504S.BMP", true, ClipFileKind::StillBmp, "M20100812_231504"},
      {"M20100812_231504P.jpg", true, ClipFileKind::PeakJpg, "M20100812_231504"},
      {"M20100812_231504S.JPG", true, ClipFileKind::StillJpg, "M20100812_231504"},
      {"M20100812_231504.bmp", true, ClipFileKind::PlainBmp, "M20100812_231504"},
      {"M20100812_231504.jpg", true, ClipFileKind::PlainJpg, "M20100812_231504"},
      {"M20100812_231504C.BMP", true, ClipFileKind::CompBmp, "M20100812_231504"},
      {"M20100812_231504N.BMP", true, ClipFileKind::MaskLayer, "M20100812_231504"},
      {"M20100812_231504M.BMP", true, ClipFileKind::CaptureMask, "M20100812_231504"},
      {"M20100812_231504.xml", true, ClipFileKind::CaptureRecord, "M20100812_231504"},
      {"M20100812_231504A.XML", true, ClipFileKind::AnalysisRecord, "M20100812_231504"},
      {"M20100812_231504T.jpg", true, ClipFileKind::Thumbnail, "M20100812_231504"},
      {"M20100812_231504.txt", true, ClipFileKind::Other, "M20100812_231504"},
      {"M20100812_231504_clicks.csv", true, ClipFileKind::Other, "M20100812_231504"},
      {"M20100812_231504_click.csv", true, ClipFileKind::Other, "M20100812_231504"},
      // Exact case where it matters: an upper-case capture record is "other",
      // a lower-case A.xml is the capture record of another base name.
      {"M20100812_231504.XML", true, ClipFileKind::Other, "M20100812_231504"},
      {"M20100812_231504A.xml", true, ClipFileKind::CaptureRecord, "M20100812_231504A"},
      {"M20100812_231504p.bmp", true, ClipFileKind::PlainBmp, "M20100812_231504p"},
      {"M_test.avi", true, ClipFileKind::Avi, "M_test"},
      {"M20100812L.csv", false, ClipFileKind::Other, ""},
      {"C20100812.csv", false, ClipFileKind::Other, ""},
      {"M.avi", true, ClipFileKind::Avi, "M"},
      {"Mavi", false, ClipFileKind::Other, ""},
      {"M20100812_231504.json", false, ClipFileKind::Other, ""},
      // Videos of other containers, two-letter extensions among them.
      {"M20100812_231504.mp4", true, ClipFileKind::OtherVideo, "M20100812_231504"},
      {"M20100812_231504.MKV", true, ClipFileKind::OtherVideo, "M20100812_231504"},
      {"M20100812_231504.mov", true, ClipFileKind::OtherVideo, "M20100812_231504"},
      {"M20100812_231504.flv", true, ClipFileKind::OtherVideo, "M20100812_231504"},
      {"M20100812_231504.mpg", true, ClipFileKind::OtherVideo, "M20100812_231504"},
      {"M20100812_231504.ts", true, ClipFileKind::OtherVideo, "M20100812_231504"},
      {"M20100812_231504.s", false, ClipFileKind::Other, ""},
      {"cam1.mp4", false, ClipFileKind::Other, ""},
  };
  for (const KindCase& c : cases) {
    ClipFile file;
    // ASSERT ends the test at the first wrong accept or reject, so the checks below never read a
    // ClipFile the call did not fill. Streaming the name shows which row failed.
    ASSERT_EQ(classifyClipFile(c.name, &file), c.clip) << c.name;
    if (!c.clip) continue;
    EXPECT_EQ(file.kind, c.kind) << c.name;
    EXPECT_EQ(file.baseName, c.base) << c.name;
  }
}

std::string mediaOf(const std::vector<ClipFileKind>& kinds) {
  // Eight blank slots plus the terminator. markMedia writes single letters into slots, so a slot
  // left blank means no kind for it was passed.
  char media[9] = "        ";
  for (ClipFileKind kind : kinds) markMedia(kind, media);
  return media;
}

// Slot 0 holds the video mark, with A over W over V. In slot 1, upper-case B or J beats lower-case
// b or j, B beats J, and b beats j: PlainBmp with PeakJpg gives J, and CompBmp gives way to
// PlainJpg's j. The remaining kinds each own one of slots 2 to 7, so they never compete.
TEST(ClipFiles, MediaMarksKeepTheirPrecedenceWhateverTheOrder) {
  using K = ClipFileKind;
  EXPECT_EQ(mediaOf({K::Avi, K::PeakBmp}), "AB      ");
  EXPECT_EQ(mediaOf({K::Wmv, K::Avi}), "A       ");
  EXPECT_EQ(mediaOf({K::Avi, K::Wmv}), "A       ");
  EXPECT_EQ(mediaOf({K::Wmv}), "W       ");
  EXPECT_EQ(mediaOf({K::OtherVideo}), "V       ");
  EXPECT_EQ(mediaOf({K::OtherVideo, K::Wmv}), "W       ");
  EXPECT_EQ(mediaOf({K::Avi, K::OtherVideo}), "A       ");
  EXPECT_EQ(mediaOf({K::StillJpg, K::PeakBmp}), " B      ");
  EXPECT_EQ(mediaOf({K::PeakBmp, K::StillJpg}), " B      ");
  EXPECT_EQ(mediaOf({K::CompBmp, K::PlainJpg}), " j      ");
  EXPECT_EQ(mediaOf({K::PlainJpg, K::PlainBmp}), " b      ");
  EXPECT_EQ(mediaOf({K::PlainBmp, K::CompBmp}), " b      ");
  EXPECT_EQ(mediaOf({K::PlainBmp, K::PeakJpg}), " J      ");
  EXPECT_EQ(mediaOf({K::CaptureMask, K::MaskLayer, K::CaptureRecord, K::AnalysisRecord,
                     K::Thumbnail, K::Other}),
            "  MNxXt*");
}

// Each kind owns its own bit, so the flags of several kinds OR together without clashing. Avi with
// PeakBmp gives 0x11, the MT value the scan expects for a video with a peak image.
TEST(ClipFiles, FlagsFollowTheKinds) {
  EXPECT_EQ(clipFileFlag(ClipFileKind::Avi) | clipFileFlag(ClipFileKind::PeakBmp), 0x11u);
  EXPECT_EQ(clipFileFlag(ClipFileKind::CompBmp), 0x400u);
  EXPECT_EQ(clipFileFlag(ClipFileKind::AnalysisRecord), 0x20000u);
  EXPECT_EQ(clipFileFlag(ClipFileKind::Other), 0x80000u);
  EXPECT_EQ(clipFileFlag(ClipFileKind::OtherVideo), 0x4u);
}

}  // namespace
}  // namespace kv2
