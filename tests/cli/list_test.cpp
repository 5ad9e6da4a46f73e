// kv2cli list: the clip table of fixture and synthetic clip directories.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/cli/cli_run.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::TempDir;
using test::writeFile;

using test::CliRun;

// runKv2cli's default mergeErrors is used here; the check at 151 finds an error message in out.
CliRun runCli(const std::string& arguments) { return test::runKv2cli(arguments); }

// Each search restarts one character after the last match, not after its full length, so
// overlapping matches are all counted: "aa" occurs twice in "aaa".
int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(CliList, ShowsEachClipOnceWithItsMediaText) {
  TempDir dir;
  const std::string d = dir.path();
  // The video is exactly 2 * 1048576 bytes; the row checked at 122 expects 2.00 in that column.
  writeFile(d + "/M20100812_231504.avi", std::string(2 * 1048576, 'a'));
  writeFile(d + "/M20100812_231504P.bmp", "b");
  writeFile(d + "/M20100812_231504.xml", "<halcyra_record frames=\"100\"></halcyra_record>");
  // The analysis record's s="4.25" shows up as the .25 of the time, and its single object gives
  // the "1 PER -2.50" at the end of the row.
  writeFile(d + "/M20100812_231504A.XML",
            "<korvane_record o=\"1\" s=\"4.25\"><kv2_objects><kv2_object mag=\"-2.5\" "
            "class=\"PER\" sec=\"0.5\"></kv2_object></kv2_objects></korvane_record>");
  writeFile(d + "/M20100813_010203.wmv", "w");
  writeFile(d + "/M20100813_010203_clicks.csv", "c");
  // A clip inside the Trash subdirectory must not be listed (checked at 129).
  std::filesystem::create_directories(d + "/Trash");
  writeFile(d + "/Trash/M20100813_020000.avi", "t");

  CliRun run = runCli("list '" + d + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  // "M20100812_231504 " is counted with its trailing space, so the clip's four files must be
  // merged into one row and not listed as four.
  EXPECT_EQ(occurrences(run.out, "M20100812_231504 "), 1) << run.out;
  EXPECT_NE(run.out.find("M20100812_231504         AB  xX    2010-08-12 23:15:04.25     2.00"
                         "    1 PER       -2.50\n"),
            std::string::npos)
      << run.out;
  // The second clip has only a video file and a _clicks.csv file, and its row shows just W in the
  // media field.
  EXPECT_NE(run.out.find("M20100813_010203         W      *  2010-08-13 01:02:03.00"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("M20100813_020000"), std::string::npos);
  EXPECT_NE(run.out.find("\n2 clips\n"), std::string::npos);

  // In the JSON form the media field keeps its fixed width with spaces, the same as in the table.
  run = runCli("list --json '" + d + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("\"name\": \"M20100812_231504\", \"directory\": \"" + d +
                         "\", \"media\": \"AB  xX  \""),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"objects\": 1, \"class\": \"PER\", \"mag\": -2.50, \"MT\": 196625, "
                         "\"capture_record\": true}"),
            std::string::npos)
      << run.out;

  // Listing starts at 00 hours on 2010-08-13 and covers one day, so only the clip from that date
  // remains.
  run = runCli("list --from 2010-08-13-00 --days 1 '" + d + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.find("M20100812_231504"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("M20100813_010203"), std::string::npos) << run.out;

  // A missing directory argument and a --from value that is not a date are both usage errors with
  // status 2.
  EXPECT_EQ(runCli("list").status, 2);
  EXPECT_EQ(runCli("list --from yesterday '" + d + "'").status, 2);
  // A directory that cannot be read is reported in the output, and the listing still ends by
  // printing 0 clips.
  run = runCli("list '" + d + "/none'");
  EXPECT_NE(run.out.find("Cannot read directory " + d + "/none"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("0 clips"), std::string::npos);
}

// Names in another character set still give valid JSON: each byte that is
// not UTF-8 becomes U+FFFD; UTF-8 names pass unchanged.
TEST(CliList, JsonIsValidUtf8WhateverTheDirectoryNames) {
  TempDir dir;
  const std::string d = dir.path() +
                        "/N\xe4"
                        "cht \xc3\xa4 \xed\xa0\x80 \xf0\x9f\x8c\xa0";
  std::filesystem::create_directories(d);
  writeFile(d + "/M20100812_231504.avi", "a");
  // The path contains spaces, so it is single-quoted for the shell.
  const CliRun run = runCli("list --json '" + d + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  // U+FFFD is "\xef\xbf\xbd" in UTF-8.
  EXPECT_NE(run.out.find("/N\xef\xbf\xbd"
                         "cht \xc3\xa4 \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd \xf0\x9f\x8c\xa0\""),
            std::string::npos)
      << run.out;
  const std::string json = dir.path() + "/list.json";
  writeFile(json, run.out);
  // The output is saved to a file and loaded with python3's json module as UTF-8. The status is 0
  // only if parsing succeeds, so this check also needs python3 on the PATH.
  EXPECT_EQ(std::system(("python3 -c 'import json,sys; json.load(open(sys.argv[1], "
                         "encoding=\"utf-8\"))' '" +
                         json + "'")
                            .c_str()),
            0);
}

TEST(CliList, ListsTheSyntheticNightAsTheGeneratorWroteIt) {
  TempDir dir;
  const std::string night = dir.path() + "/night";
  // The number of .avi files the generator wrote is the number of clips the JSON listing must
  // name, once each.
  CliRun made = runCli("synth '" + night + "' --preset test --quiet");
  ASSERT_EQ(made.status, 0) << made.out;
  int clips = 0;
  for (const auto& entry : std::filesystem::directory_iterator(night))
    if (entry.path().extension() == ".avi") ++clips;
  ASSERT_GT(clips, 0);

  CliRun run = runCli("list --json '" + night + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(occurrences(run.out, "\"name\": "), clips) << run.out;
  // Video, peak-hold image, capture mask and capture record for every clip.
  EXPECT_EQ(occurrences(run.out, "\"media\": \"ABM x   \""), clips) << run.out;
}

}  // namespace
}  // namespace kv2
