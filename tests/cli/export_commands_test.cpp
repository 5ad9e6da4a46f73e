// kv2cli summary, report, ecsv and objcsv over a clip directory with an
// analysis record.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/cli/cli_run.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

using test::CliRun;

// Every run here is judged by run.status, and its messages are read from run.out.
CliRun runCli(const std::string& arguments) { return test::runKv2cli(arguments); }

constexpr const char* kRecord =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<korvane_record version=\"201\" clip_name=\"M20100812_231504\" o=\"2\" y=\"2010\" mo=\"8\" "
    "d=\"12\"\n h=\"23\" m=\"15\" s=\"4.12\" tz=\"32400\" lid=\"Tokyo\" sid=\"TK1\" lng=\"139.7\" "
    "lat=\"35.5\" alt=\"40\"\n cx=\"640\" cy=\"480\" fps=\"29.97\" interlaced=\"1\" yx=\"1\" "
    "vx=\"56\" rstar=\"25\" maxLev=\"255\" maxMag=\"2\" minLev=\"50\" mimMag=\"4\">\n"
    "\t<kv2_objects>\n"
    "<kv2_object class=\"PER\" mag=\"-1.2\" sec=\"0.634\" av=\"18.25\" ra1=\"10.5\" dc1=\"55.25\" "
    "delay=\"0.4\">\n"
    "\t<kv2_objpath>\n"
    "<kv2_fdata2 fno=\" 40\" b=\"200\" bm=\"000\" Lsum=\"  1000.0\" mag=\"+0.00\" az=\"  "
    "60.7500000\" ev=\"  38.5000000\" ra=\"  45.5000000\" dec=\"+52.2500000\" err=\"0.0000000\" "
    "pass=\"1\"></kv2_fdata2>\n"
    "<kv2_fdata2 fno=\" 70\" b=\"200\" bm=\"000\" Lsum=\"   250.0\" mag=\"+0.00\" az=\"  "
    "62.7500000\" ev=\"  36.5000000\" ra=\"  47.5000000\" dec=\"+50.2500000\" err=\"0.0000000\" "
    "pass=\"1\"></kv2_fdata2>\n"
    "\t</kv2_objpath>\n"
    "</kv2_object>\n"
    "<kv2_object class=\"__noise\" mag=\"4.5\" sec=\"0.05\">\n"
    "</kv2_object>\n"
    "\t</kv2_objects>\n"
    "</korvane_record>\n";

TEST(CliExports, EachCommandWritesItsFileUnderTheProposedNameOrTheGivenOne) {
  TempDir dir;
  const std::string d = dir.path();
  std::filesystem::create_directories(d + "/clips");
  std::filesystem::create_directories(d + "/home");
  std::filesystem::create_directories(d + "/out");
  // report places this stylesheet beside its output, which is checked below, so it has to be in
  // the home directory first.
  std::filesystem::copy_file(KV2_SOURCE_DIR "/data/zyn_report.xsl", d + "/home/zyn_report.xsl");
  writeFile(d + "/clips/M20100812_231504A.XML", kRecord);
  const std::string common = " --quiet --home '" + d + "/home' ";
  const std::string clips = " '" + d + "/clips'";

  // -o names a directory here, so the file takes the proposed name; the report below gets a file
  // name and uses it as given.
  CliRun run = runCli("summary" + common + "-o '" + d + "/out'" + clips);
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string summary = readFile(d + "/out/M20100812_23_000_Tokyo_TK1.csv");
  // The PER row carries 9.0 hours for tz=32400 and the time 14:15:4.120 in UTC; the __noise object
  // gets no row.
  EXPECT_NE(summary.find("\nR05B26, PER,20100812_231504,-1.2,0.634,18.250, Tokyo_TK1, 9.0,"
                         "2010,08,12,14,15,4.120,"),
            std::string::npos)
      << summary;
  EXPECT_EQ(summary.find("__noise"), std::string::npos);

  run = runCli("report" + common + "-o '" + d + "/out/night.xml'" + clips);
  ASSERT_EQ(run.status, 0) << run.out;
  // meteors counts the PER object alone, while total counts both objects of the record.
  EXPECT_NE(readFile(d + "/out/night.xml")
                .find("<zyn_system id=\"Tokyo_TK1\" meteors=\"1\" "
                      "e-class=\"1\" total=\"2\"/>"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(d + "/out/zyn_report.xsl"));

  run = runCli("ecsv" + common + "--out '" + d + "/out/ecsv'" + clips);
  ASSERT_EQ(run.status, 0) << run.out;
  // The first row is at s + delay = 4.12 + 0.4 = 4.52 s, which the name shows as second 05. With
  // Lsum 1000 the magnitude is -7.5 + 2 + 6.02 ≈ 0.52.
  const std::string ecsv = readFile(d + "/out/ecsv/2010-08-12T14_15_05_KV2_Tokyo_TK1.ecsv");
  // The photometric line of the record: -2.5 log10(L) + 2 + 2.5 log10(255).
  EXPECT_NE(ecsv.find("\n2010-08-12T14:15:4.520,45.500000,52.250000,60.750000,38.500000,0.52,"
                      "0.00,0.00\n2010-08-12T14:15:5.02"),
            std::string::npos)
      << ecsv;

  run = runCli("objcsv" + common + "-o '" + d + "/out'" + clips);
  ASSERT_EQ(run.status, 0) << run.out;
  // rfind at position 0 matches only at the start, so this checks that the file opens with its
  // header.
  EXPECT_EQ(readFile(d + "/out/OBJ20100812.csv").rfind(" clip_name,o, class,", 0), 0u);
}

// The same station's clips of two nights' directories share a folder of
// ECSV files: exporting one directory again leaves the other clip's file of
// the same name and second as it was, and replaces its own.
TEST(CliExports, EcsvOfOneDirectoryAgainKeepsAnotherClipsFileOfTheSameSecond) {
  TempDir dir;
  const std::string d = dir.path();
  for (const char* sub : {"/a", "/b", "/home", "/shared"})
    std::filesystem::create_directories(d + sub);
  writeFile(d + "/a/M20100812_231504A.XML", kRecord);
  std::string other = kRecord;  // starts 5.1 s into the minute: the same file name
  other.replace(other.find("M20100812_231504"), 16, "M20100812_231505");
  other.replace(other.find("s=\"4.12\""), 8, "s=\"5.00\"");
  // Changing s and delay together moves the first row to 5.00 + 0.1 = 5.1 s, in the same second 05
  // as a's 4.52 s.
  other.replace(other.find("delay=\"0.4\""), 11, "delay=\"0.1\"");
  writeFile(d + "/b/M20100812_231505A.XML", other);
  // -o here and --out in the first test both set ecsv's output directory.
  const std::string export_ = "ecsv --home '" + d + "/home' -o '" + d + "/shared' ";
  const std::string name = d + "/shared/2010-08-12T14_15_05_KV2_Tokyo_TK1";

  auto files = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(d + "/shared"))
      n += e.is_regular_file();
    return n;
  };

  // Each record has two objects, both of b's and one of a's in second 05.
  CliRun run = runCli(export_ + "'" + d + "/a' '" + d + "/b'");
  ASSERT_EQ(run.status, 0) << run.out;
  // There are four files, two per record: a's clip, listed first, holds the plain name, and one of
  // b's objects holds the _2 name.
  ASSERT_EQ(files(), 4);
  const std::string ofA = readFile(name + ".ecsv");
  ASSERT_NE(ofA.find("M20100812_231504.AVI"), std::string::npos);
  ASSERT_NE(readFile(name + "_2.ecsv").find("M20100812_231505.AVI"), std::string::npos);

  run = runCli(export_ + "'" + d + "/b'");
  ASSERT_EQ(run.status, 0) << run.out;
  // Comparing the whole text shows that a's file was not rewritten by exporting b alone.
  EXPECT_EQ(readFile(name + ".ecsv"), ofA);
  EXPECT_NE(readFile(name + "_2.ecsv").find("M20100812_231505.AVI"), std::string::npos);
  EXPECT_EQ(files(), 4);  // no file more: each of b's objects found its own again
  // The run's output names the file it replaced, the _2 one.
  EXPECT_NE(run.out.find(name + "_2.ecsv"), std::string::npos) << run.out;
}

TEST(CliExports, NeedClipDirectoriesAndSomethingToWrite) {
  TempDir dir;
  // Without a clip directory, each command stops with status 2, a usage error.
  for (const char* command : {"summary", "report", "ecsv", "objcsv"}) {
    CliRun run = runCli(std::string(command) + " --home '" + dir.path() + "'");
    EXPECT_EQ(run.status, 2) << command << run.out;
  }
  std::filesystem::create_directories(dir.path() + "/empty");
  // An empty directory is not a usage error: report runs, finds nothing and exits 1.
  CliRun run = runCli("report --quiet --home '" + dir.path() + "' '" + dir.path() + "/empty'");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("No object to report"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace kv2
