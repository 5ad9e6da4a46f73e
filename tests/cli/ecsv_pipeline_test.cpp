// The road a network's measurements take: synthetic clips, kv2cli analyze,
// kv2cli ecsv, and astropy reading the files. Every object's file holds one
// row per frame of its analysis record, and those rows lie on the object's
// great circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_run.h"
#include "tests/support/astropy_ecsv.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

namespace fs = std::filesystem;

// An object of an analysis record: its great circle's pole and the frame
// lines of its path.
struct RecordObject {
  double raP = 0, dcP = 0;
  int frames = 0;
};

double attribute(const std::string& element, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = element.find(key);
  return at == std::string::npos ? NAN : std::atof(element.c_str() + at + key.size());
}

std::vector<RecordObject> recordObjects(const std::string& text) {
  std::vector<RecordObject> objects;
  for (size_t at = text.find("<kv2_object"); at != std::string::npos;
       at = text.find("<kv2_object", at + 1)) {
    if (text.compare(at, 12, "<kv2_objects") == 0) continue;
    const size_t end = text.find("</kv2_object>", at);
    const std::string element = text.substr(at, end - at);
    RecordObject o;
    o.raP = attribute(element.substr(0, element.find('>')), "raP");
    o.dcP = attribute(element.substr(0, element.find('>')), "dcP");
    for (size_t f = element.find("<kv2_fdata2"); f != std::string::npos;
         f = element.find("<kv2_fdata2", f + 1))
      ++o.frames;
    objects.push_back(o);
  }
  return objects;
}

// Angle of (raDeg, decDeg) from the great circle with pole (raP, dcP), degrees.
double offCircle(double raDeg, double decDeg, double raP, double dcP) {
  const double r = M_PI / 180;
  const double cosine = std::sin(decDeg * r) * std::sin(dcP * r) +
                        std::cos(decDeg * r) * std::cos(dcP * r) * std::cos((raDeg - raP) * r);
  return std::fabs(std::asin(std::clamp(cosine, -1.0, 1.0)) / r);
}

TEST(EcsvPipeline, AnalysedClipsExportOneRowPerMeasuredFrameOnTheObjectsGreatCircle) {
  test::TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  // The station and camera the exports name: set in the program directory,
  // as the synthetic capture records leave them empty.
  ASSERT_EQ(test::runKv2cli("settings --home '" + home +
                            "' AP.p_lid=Tokyo AP.p_sid=TK1 AP.p_oname=Ito")
                .status,
            0);
  // One clip per directory, so each export directory holds one clip's files.
  const std::vector<std::string> makes = {"--kind shower --stream PER",
                                          "--kind sporadic --time 2026-08-12T22:10:00"};
  for (size_t i = 0; i < makes.size(); ++i) {
    const std::string night = dir.file("night" + std::to_string(i));
    ASSERT_EQ(test::runKv2cli("synth '" + night + "' " + makes[i] + " --quiet").status, 0);
    const test::CliRun analyze = test::runKv2cli("analyze --quiet --home '" + home + "' '" +
                                                 night + "'");
    ASSERT_EQ(analyze.status, 0) << analyze.out;
    std::string record;
    for (const auto& e : fs::directory_iterator(night))
      if (e.path().string().ends_with("A.XML")) record = test::readFile(e.path().string());
    const std::vector<RecordObject> objects = recordObjects(record);
    ASSERT_FALSE(objects.empty()) << record;

    const std::string out = dir.file("ecsv" + std::to_string(i));
    const test::CliRun ecsv =
        test::runKv2cli("ecsv --quiet --home '" + home + "' --out '" + out + "' '" + night + "'");
    ASSERT_EQ(ecsv.status, 0) << ecsv.out;
    int files = 0;
    for (const auto& e : fs::directory_iterator(out)) {
      ++files;
      const auto got = test::readWithAstropy(e.path().string());
      ASSERT_EQ(test::one(got, "status"), "0") << test::one(got, "Traceback");
      EXPECT_TRUE(e.path().string().ends_with("_KV2_Tokyo_TK1.ecsv")) << e.path();
      EXPECT_EQ(test::one(got, "meta camera_id"), "Tokyo_TK1");
      EXPECT_EQ(test::one(got, "meta observer"), "Ito");
      const std::vector<std::string> rows = test::all(got, "row");
      // The file belongs to the object whose path has as many frames and
      // whose great circle its rows follow.
      bool matched = false;
      for (const RecordObject& o : objects) {
        if (o.frames != static_cast<int>(rows.size())) continue;
        double worst = 0;
        for (const std::string& row : rows) {
          double ra = 0, dec = 0;
          ASSERT_EQ(std::sscanf(row.c_str(), "%*[^,],%lf,%lf", &ra, &dec), 2) << row;
          worst = std::max(worst, offCircle(ra, dec, o.raP, o.dcP));
        }
        matched = matched || worst < 0.05;
      }
      EXPECT_TRUE(matched) << e.path() << ": " << rows.size() << " rows";
    }
    EXPECT_EQ(files, static_cast<int>(objects.size()));
    // A meteor crosses the frame over many frames; a file of a few rows
    // means the path was cut short.
    EXPECT_GE(objects.front().frames, 10);
  }
}

}  // namespace
}  // namespace kv2

namespace kv2 {
namespace {

TEST(SettingsCommand, SetsKnownKeysAndWritesNothingForABadOne) {
  test::TempDir dir;
  const std::string home = dir.path();
  const std::string file = home + "/KV2_PARAM.KVS";
  for (const char* bad : {"AP.p_nokey=1", "AP.p_lid", "AP.p_head=many", "AP.p_tme=nan"}) {
    const test::CliRun run = test::runKv2cli("settings --home '" + home + "' " + bad);
    EXPECT_EQ(run.status, 2) << bad << run.out;
    EXPECT_FALSE(fs::exists(file)) << bad;
  }
  const std::string tooLong(300, 'x');
  EXPECT_EQ(test::runKv2cli("settings --home '" + home + "' AP.p_lid=" + tooLong).status, 2);
  ASSERT_EQ(test::runKv2cli("settings --home '" + home + "' AP.p_lid=Tokyo AP.p_head=12").status,
            0);
  // A second run keeps what the first set.
  ASSERT_EQ(test::runKv2cli("settings --home '" + home + "' AP.p_sid=TK1").status, 0);
  const std::string text = test::readFile(file);
  EXPECT_NE(text.find("Tokyo"), std::string::npos);
  EXPECT_NE(text.find("TK1"), std::string::npos);
}

}  // namespace
}  // namespace kv2
