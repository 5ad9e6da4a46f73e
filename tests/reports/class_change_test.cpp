// A class the user gives an object by hand (the Change Class dialog and the
// Class page's E-class list) is in the object's line, in the analysis record
// on disk, in the tables read back from it, and in the exports that show
// classes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "analysis/classification_ops.h"
#include "core/analysis_driver.h"
#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/engine_slots.h"
#include "reports/period_summary.h"
#include "reports/report_xml.h"
#include "tests/reports/report_fixture.h"

namespace kv2::test {
namespace {

class ClassChangeTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    buildNight();
    AppState& s = appState();
    s.eClasses = CreateTable(eClassSchema);
    for (const char* name : {"_plane", "_bird"}) {
      const int line = s.eClasses->AppendLine();
      s.eClasses->SetText(line, EClassCol::e_class, name);
    }
    installEngineSlots(analysisDriver());  // the analysis record is written by its slot
    clip = 0;                              // M20100812_231504: a Perseid and noise
    meteor = clips().GetInt(clip, ClipCol::oline);
    ASSERT_STREQ(objects().GetTextOrEmpty(meteor, ObjCol::class_), "PER");
  }

  std::string summaryRows() {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    writePeriodSummaryRows(out, appState(), 0, false);
    std::fclose(out);
    std::string rows(text, size);
    std::free(text);
    return rows;
  }
  std::string report() {
    ReportCounts counts;
    countReport(appState(), counts);
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    writeReportXml(out, appState(), counts, true);
    std::fclose(out);
    std::string xml(text, size);
    std::free(text);
    return xml;
  }

  int clip = -1;
  int meteor = -1;
};

TEST_F(ClassChangeTest, AnEClassGivenByHandIsInTheRecordAndTheExports) {
  EXPECT_EQ(summaryRows().find("_bird"), std::string::npos);
  EXPECT_EQ(report().find("_bird"), std::string::npos);

  AppState& s = appState();
  s.currentClip = clip;
  s.currentObject = meteor;
  ASSERT_EQ(chooseEClass(s, 1), 1);
  EXPECT_STREQ(objects().GetTextOrEmpty(meteor, ObjCol::class_), "_bird");
  EXPECT_EQ(objects().GetUnsigned(meteor, ObjCol::m), 1u);
  // The clip's summary follows its brightest object.
  EXPECT_STREQ(clips().GetTextOrEmpty(clip, ClipCol::class_), "_bird");

  // Read back from disk over the clip's line: the chain is replaced by the
  // record's objects.
  ASSERT_EQ(ReadAnalysisRecord(clips(), objects(), analysisRecordPath(clips(), clip), clip), 2);
  const int first = clips().GetInt(clip, ClipCol::oline);
  EXPECT_STREQ(objects().GetTextOrEmpty(first, ObjCol::class_), "_bird");
  EXPECT_EQ(objects().GetUnsigned(first, ObjCol::m), 1u);
  const int second = objects().GetInt(first, ObjCol::olinenext);
  EXPECT_STREQ(objects().GetTextOrEmpty(second, ObjCol::class_), "__noise");

  const std::string rows = summaryRows();
  EXPECT_NE(rows.find("_bird"), std::string::npos) << rows;
  const std::string xml = report();
  EXPECT_NE(xml.find("_bird"), std::string::npos);
  EXPECT_EQ(ui.ui.messages.size(), 0u);
}

TEST_F(ClassChangeTest, WithoutACurrentObjectOrWithABadRowNothingChanges) {
  AppState& s = appState();
  s.currentClip = clip;
  s.currentObject = -1;
  EXPECT_EQ(chooseEClass(s, 1), 0);
  s.currentObject = meteor;
  EXPECT_EQ(chooseEClass(s, 7), 0);
  EXPECT_STREQ(objects().GetTextOrEmpty(meteor, ObjCol::class_), "PER");
  EXPECT_FALSE(std::ifstream(analysisRecordPath(clips(), clip)).good());
}

}  // namespace
}  // namespace kv2::test
