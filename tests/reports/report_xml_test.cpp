/*
 * Tests the XML report. countReport gathers per-class, per-site and per-bin counts. writeReportXml
 * renders them, and WriteReport chooses the name, asks questions through the UI hooks and writes
 * the file beside the stylesheet. The fixture night is compared with a golden file, checked with
 * xmllint and rendered with xsltproc, so both tools must be on the path. Other tests cover the
 * bins, the sections left out, site ids, escaping, the large-report question and the cases that
 * write nothing.
 */
#include "reports/report_xml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/app_state.h"
#include "tests/reports/report_fixture.h"

namespace kv2::test {
namespace {

class ReportXmlTest : public ReportTest {
 protected:
  std::string reportText(bool withObjects = true) {
    ReportCounts counts;
    // writeReportXml needs counts that countReport filled successfully, so the write follows only
    // after that check.
    EXPECT_EQ(countReport(appState(), counts), 1);
    std::FILE* out = std::tmpfile();
    writeReportXml(out, appState(), counts, withObjects);
    std::rewind(out);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, n);
    std::fclose(out);
    return text;
  }
};

// Returns the std::system status; 0 means the command ran and succeeded. Paths are wrapped in
// single quotes for the shell.
int run(const std::string& command) { return std::system(command.c_str()); }

TEST_F(ReportXmlTest, FixtureNightMatchesTheGoldenFileIsWellFormedAndRenders) {
  buildNight();
  ASSERT_EQ(WriteReport(appState()), 1);
  const std::string path = dir.file("M20100812_23_001_Tokyo_TK1R.xml");
  ASSERT_TRUE(std::filesystem::exists(path));
  // KV2_UPDATE_GOLDEN=1 rewrites the golden file after a deliberate format change.
  if (std::getenv("KV2_UPDATE_GOLDEN"))
    writeFile(goldenPath("M20100812_23_001_Tokyo_TK1R.xml"), readFile(path));
  EXPECT_EQ(readFile(path), readFile(goldenPath("M20100812_23_001_Tokyo_TK1R.xml")));
  // The stylesheet was copied beside it, and a browser's XSLT renders it.
  ASSERT_TRUE(std::filesystem::exists(dir.file("zyn_report.xsl")));
  EXPECT_EQ(run("xmllint --noout '" + path + "'"), 0);
  const std::string html = dir.file("report.html");
  ASSERT_EQ(run("xsltproc -o '" + html + "' '" + dir.file("zyn_report.xsl") + "' '" + path + "'"),
            0);
  const std::string rendered = readFile(html);
  EXPECT_NE(rendered.find("Tokyo_TK1"), std::string::npos);
  EXPECT_NE(rendered.find("PER"), std::string::npos);
}

TEST_F(ReportXmlTest, MagnitudeAndHourBins) {
  struct Case {
    double mag;
    int bin;
  } mags[] = {{-0.5, 9}, {0.4, 10}, {-12.3, 0}, {11, 20}, {0.5, 11}, {-1.49, 9}};
  for (const Case& c : mags) EXPECT_EQ(reportMagnitudeBin(c.mag), c.bin) << c.mag;
  // Hour bins start at noon: 12 maps to 0, 0 to 12, 11 to 23, and -1 wraps to 11.
  EXPECT_EQ(reportHourBin(12), 0);
  EXPECT_EQ(reportHourBin(11), 23);
  EXPECT_EQ(reportHourBin(0), 12);
  EXPECT_EQ(reportHourBin(-1), 11);  // a damaged hour stays inside the bins
}

TEST_F(ReportXmlTest, OnlyEClassesLeaveOutTheMeteorSections) {
  const int clip = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.0f);
  // A lone _plane counts as e-class. No meteor section appears, yet both class tables still give a
  // total of 1.
  addObject(clip, {"_plane", 0.5f, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const std::string text = reportText();
  EXPECT_EQ(text.find("_meteor>"), std::string::npos);
  EXPECT_NE(text.find("<zyn_class_time_count_e-class>"), std::string::npos);
  EXPECT_NE(text.find("<zyn_class_time_count class=\"Total\" count=\"1\""), std::string::npos);
  EXPECT_NE(text.find("<zyn_class_mag_count class=\"Total\" count=\"1\""), std::string::npos);
}

TEST_F(ReportXmlTest, TwoStationsGiveTwoSitesAndANameWithoutStation) {
  const int a = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.0f, "TK1");
  const int b = addClip("M20100812_231505", 2010, 8, 12, 23, 15, 5.0f, "TK2");
  addObject(a, {"spo", 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  addObject(b, {"spo", 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ReportCounts counts;
  ASSERT_EQ(countReport(appState(), counts), 1);
  // Two stations at one location drop the station from the name, and the same minute gives span
  // _000.
  EXPECT_EQ(reportFileName(appState(), counts), "M20100812_23_000_TokyoR.xml");
  const std::string text = reportText();
  // Each site id joins the location and the station.
  EXPECT_NE(text.find("id=\"Tokyo_TK1\" meteors=\"1\" e-class=\"0\" total=\"1\""),
            std::string::npos);
  EXPECT_NE(text.find("id=\"Tokyo_TK2\""), std::string::npos);
}

TEST_F(ReportXmlTest, MarkupInNamesIsEscaped) {
  const int a = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.0f, "A&B");
  // An ampersand in the station and quotes and angle brackets in the class reach the output;
  // xmllint fails unless they are escaped.
  addObject(a, {"x<\"y\">", 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const std::string path = dir.file("escaped.xml");
  writeFile(path, reportText());
  EXPECT_EQ(run("xmllint --noout '" + path + "'"), 0);
}

TEST_F(ReportXmlTest, AsksBeforeAddingMoreThanAThousandObjects) {
  const int clip = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.0f);
  // Exactly 1000 objects are still written without a question.
  for (int i = 0; i < 1000; ++i) addObject(clip, {"spo", 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(WriteReport(appState()), 1);
  EXPECT_TRUE(ui.ui.questions.empty());
  addObject(clip, {"spo", 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ui.ui.setDefaultAnswer(Answer::No);
  ui.ui.queueChoice(dir.file("big.xml"));
  // The 1001st object triggers the question. Answering No still writes the report to the queued
  // path and returns 1, but without the objects section.
  ASSERT_EQ(WriteReport(appState()), 1);
  ASSERT_EQ(ui.ui.questions.size(), 1u);
  EXPECT_EQ(ui.ui.questions[0],
            "Objects > 1000 \n Add objects info to report?\n OK to add, cancel to skip");
  EXPECT_EQ(readFile(dir.file("big.xml")).find("<zyn_objects>"), std::string::npos);
}

TEST_F(ReportXmlTest, NothingToReportAndTooManySitesWriteNoFile) {
  const int clip = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.0f);
  // An object with an empty class counts as nothing to report.
  addObject(clip, {"", 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(WriteReport(appState()), 0);
  EXPECT_EQ(ui.ui.messages, (std::vector<std::string>{"No object to report"}));
  for (int i = 0; i < 100; ++i) {
    const int c = addClip("M", 2010, 8, 12, 23, 15, 4.0f, std::to_string(i).c_str());
    addObject(c, {"spo", 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  }
  // A hundred more distinct station ids overflow the site table, so the write returns 0 with a
  // message.
  EXPECT_EQ(WriteReport(appState()), 0);
  EXPECT_EQ(ui.ui.messages.back(), "report site overflow");
  // Neither failure may leave a file or the stylesheet in the output directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            0);
}

}  // namespace
}  // namespace kv2::test
