/*
 * These tests cover loadMapMarksFile, which reads lines of the form "MA01,kind,lng,lat". The
 * return value counts entries, and the earlier contents are replaced rather than added to. A line
 * that does not parse still takes an entry, with kind 0, and both CRLF line ends and a missing
 * final newline are accepted.
 */
#include "astro/map_marks.h"

#include <gtest/gtest.h>

#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

TEST(MapMarks, MarkLinesAndOtherLines) {
  test::TempDir dir;
  test::writeFile(dir.file("marks.csv"),
                  "MA01,2,136.5,35.1\n"
                  "# a comment takes an entry\r\n"
                  "MA01,1,-0.25,51.5\r\n"
                  "MA01,oops\n"
                  "MA01,1,140.0,36.0");  // no final line feed
  MapMarks marks;
  // Ten stale entries are here, yet the count comes back as 5, so the load replaces what was
  // there.
  marks.entries.assign(10, MapMark{2, 1, 1});  // left from an earlier file
  ASSERT_EQ(loadMapMarksFile(dir.file("marks.csv"), &marks), 5);
  EXPECT_EQ(marks.entries[0].kind, 2);
  EXPECT_NEAR(marks.entries[0].lng, 136.5, 1e-5);
  EXPECT_NEAR(marks.entries[0].lat, 35.1, 1e-5);
  EXPECT_EQ(marks.entries[1].kind, 0);
  EXPECT_EQ(marks.entries[2].kind, 1);
  EXPECT_NEAR(marks.entries[2].lng, -0.25, 1e-6);
  EXPECT_EQ(marks.entries[3].kind, 0);
  EXPECT_EQ(marks.entries[4].kind, 1);
}

TEST(MapMarks, LongLinesAreCutAndTheCountIsCapped) {
  test::TempDir dir;
  // The 400 spaces push "MA01,2,3,4" past the point where the line is cut, so it never becomes an
  // entry of kind 2. Entry 1 is the next line instead, and 100005 more lines run past the cap.
  std::string content = "MA01,1,10,20" + std::string(400, ' ') + "MA01,2,3,4\n";
  for (int i = 0; i < 100005; ++i) content += "MA01,1,1,1\n";
  test::writeFile(dir.file("big.csv"), content);
  MapMarks marks;
  ASSERT_EQ(loadMapMarksFile(dir.file("big.csv"), &marks), MapMarks::kMaxEntries);
  EXPECT_EQ(marks.entries[0].kind, 1);
  EXPECT_EQ(marks.entries[1].kind, 1);
}

TEST(MapMarks, UnopenableFileLeavesNoMarks) {
  test::ScopedRecordingUi ui;
  MapMarks marks;
  marks.entries.assign(3, MapMark{1, 0, 0});
  // Failing to open the file clears the old entries and reports the path.
  EXPECT_EQ(loadMapMarksFile("/nonexistent/marks.csv", &marks), 0);
  EXPECT_TRUE(marks.entries.empty());
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "Cannot Open Add Map /nonexistent/marks.csv");
}

}  // namespace
}  // namespace kv2
