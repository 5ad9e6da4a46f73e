/*
 * These tests cover a clip's still image and mask layer files. loadClipStill picks a still BMP
 * according to the clip's MT flags. rebuildMaskLayer builds the layer from a saved N.BMP or from
 * the still. saveMaskLayer writes N.BMP, sets the N flag and the media mark, and clears
 * maskChanged. deleteMaskLayer removes the file and falls back to the capture mask M.BMP.
 * quickDetectionArea paints and saves in a single step. The fixture resets the global AppState and
 * builds a one-line clip table pointing at a temporary directory; it also makes that clip current,
 * which the save, delete and quick-area calls need.
 */
#include "astro/calibration/mask_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "astro/calibration/bmp_file.h"
#include "astro/calibration/clip_still.h"
#include "astro/calibration/mask_layer.h"
#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

constexpr int kW = 64, kH = 48;
// These are the bits of the clip's MT column that the tests set or expect: S and P select the
// still file, M marks a capture mask, and N is set once a layer is saved.
constexpr unsigned kStillS = 0x20, kStillP = 0x10, kMaskN = 0x1000, kMaskM = 0x2000;

// One clip "M20100812_231504" in a temporary directory, current, with a text
// band on rows 0..3.
class ClipFiles : public testing::Test {
 protected:
  void SetUp() override {
    resetAppState();
    AppState& st = appState();
    st.clips = CreateTable(clipSchema);
    clip = st.clips->AppendLine();
    st.clips->SetText(clip, ClipCol::directory, dir.path().c_str());
    st.clips->SetText(clip, ClipCol::clip_name, "M20100812_231504");
    // After a save the fourth character becomes 'N', and after a delete it returns to a space.
    st.clips->SetText(clip, ClipCol::media, "AB  x   ");
    st.clips->SetInt(clip, ClipCol::sipos, 0);
    // sipos 0 and sisize 4 place the text band on rows 0 to 3 of the layer.
    st.clips->SetInt(clip, ClipCol::sisize, 4);
    st.currentClip = clip;
  }
  void TearDown() override { resetAppState(); }

  std::string path(const std::string& suffix) {
    return dir.file(std::string("M20100812_231504") + suffix);
  }
  // A 24-bit picture of kW x kH whose every pixel is (b, g, r).
  void writePicture(const std::string& file, uint8_t b, uint8_t g, uint8_t r) {
    std::vector<uint8_t> pixels(kW * kH * 3);
    for (int i = 0; i < kW * kH; ++i) {
      pixels[3 * i] = b;
      pixels[3 * i + 1] = g;
      pixels[3 * i + 2] = r;
    }
    ASSERT_EQ(WriteBmp24(pixels.data(), file, kW, kH), 1);
  }
  void setFlags(unsigned mt) { appState().clips->SetUnsigned(clip, ClipCol::MT, mt); }
  unsigned flagsNow() { return appState().clips->GetUnsigned(clip, ClipCol::MT); }
  std::string media() { return appState().clips->GetTextOrEmpty(clip, ClipCol::media); }
  // The layer stores 3 bytes per pixel in rows of kW; byte selects the flag, grey or detection
  // byte.
  uint8_t layerByte(int x, int y, int byte) {
    return appState().maskLayer.pixels[3 * (y * kW + x) + byte];
  }

  test::ScopedRecordingUi ui;
  test::TempDir dir;
  int clip = -1;
};

TEST_F(ClipFiles, StillImageFollowsThePreferredOrderOfTheFilesPresent) {
  AppState& st = appState();
  writePicture(path("S.BMP"), 1, 2, 3);
  writePicture(path("P.bmp"), 4, 5, 6);  // on disk in lower case
  setFlags(kStillS | kStillP);
  // S wins over P when both flags are set; P.bmp is still found when only P is set, although its
  // extension is lower case.
  ASSERT_EQ(loadClipStill(st, clip), 1);
  EXPECT_EQ(st.stillImage.pixels[1], 2);
  EXPECT_EQ(st.settings.cx, kW);
  EXPECT_EQ(st.settings.cy, kH);
  setFlags(kStillP);
  ASSERT_EQ(loadClipStill(st, clip), 1);
  EXPECT_EQ(st.stillImage.pixels[1], 5);
  setFlags(0);
  // With no still flag the load returns 0 but leaves a black picture of the same size, and shows
  // no message.
  EXPECT_EQ(loadClipStill(st, clip), 0);
  EXPECT_EQ(st.stillImage.header.biWidth, kW);
  EXPECT_EQ(st.stillImage.pixels[1], 0);  // black
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(ClipFiles, LayerComesFromTheStillImageWithTheTextBand) {
  AppState& st = appState();
  writePicture(path("P.BMP"), 10, 77, 30);
  setFlags(kStillP);
  loadClipStill(st, clip);
  // A return of 0 means the layer came from the still: the grey byte takes the green value 77, and
  // the text band rows are marked optional.
  EXPECT_EQ(rebuildMaskLayer(st, clip), 0);
  EXPECT_EQ(layerByte(5, 10, kMaskGreyByte), 77);
  EXPECT_EQ(layerByte(5, 10, kMaskFlagByte), 0);
  EXPECT_EQ(layerByte(5, 3, kMaskFlagByte), kMaskOptional);
  EXPECT_EQ(layerByte(5, 4, kMaskFlagByte), 0);
}

TEST_F(ClipFiles, SavedLayerIsReadBackAndDeletingFallsBackToTheCaptureMask) {
  AppState& st = appState();
  // In BGR order the flag byte is 255 and the grey byte is 9; importing the capture mask turns
  // flag 255 into 240.
  writePicture(path("M.BMP"), 255, 9, 0);  // a capture mask: every flag 255
  setFlags(kStillP | kMaskM);
  sizeLayer(&st.maskLayer, kW, kH);
  paintDot(&st.maskLayer, 20, 20, maskPaintValues(kKindArea, false), 1);
  st.maskChanged = 1;
  ASSERT_EQ(saveMaskLayer(st), 1);
  EXPECT_TRUE(std::filesystem::exists(path("N.BMP")));
  EXPECT_EQ(flagsNow(), kStillP | kMaskM | kMaskN);
  EXPECT_EQ(media(), "AB Nx   ");
  EXPECT_EQ(st.maskChanged, 0);

  // The layer is emptied first, so the painted dot can only come back from N.BMP, which the return
  // value 1 confirms.
  sizeLayer(&st.maskLayer, kW, kH);
  EXPECT_EQ(rebuildMaskLayer(st, clip), 1);  // from N.BMP, no text band added
  EXPECT_EQ(layerByte(20, 20, kMaskFlagByte), kMaskArea);
  EXPECT_EQ(layerByte(5, 0, kMaskFlagByte), 0);

  // Deleting clears the N flag and the media mark, then re-imports M.BMP into the layer.
  ASSERT_EQ(deleteMaskLayer(st), 1);
  EXPECT_FALSE(std::filesystem::exists(path("N.BMP")));
  EXPECT_EQ(flagsNow(), kStillP | kMaskM);
  EXPECT_EQ(media(), "AB  x   ");
  EXPECT_EQ(layerByte(20, 20, kMaskFlagByte), 240);  // imported from M.BMP
  EXPECT_EQ(layerByte(20, 20, kMaskGreyByte), 9);
  EXPECT_EQ(deleteMaskLayer(st), 1);  // a missing file is no error
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(ClipFiles, QuickDetectionAreaExcludesTheRestAndSaves) {
  AppState& st = appState();
  sizeLayer(&st.maskLayer, kW, kH);
  // The rectangle is inclusive from (10,10) to (19,14): those pixels are cleared and every other
  // pixel becomes optional, and the call also saves N.BMP.
  ASSERT_EQ(quickDetectionArea(st, false, 10, 10, 19, 14, 1), 1);
  EXPECT_EQ(layerByte(10, 10, kMaskFlagByte), 0);
  EXPECT_EQ(layerByte(19, 14, kMaskFlagByte), 0);
  EXPECT_EQ(layerByte(20, 14, kMaskFlagByte), kMaskOptional);
  EXPECT_TRUE(std::filesystem::exists(path("N.BMP")));
  EXPECT_EQ(media(), "AB Nx   ");

  // In line mode a brush of diameter 2 clears rows 30 and 31, and the new area replaces the
  // earlier rectangle.
  ASSERT_EQ(quickDetectionArea(st, true, 0, 30, 63, 30, 2), 1);  // a line along row 30
  EXPECT_EQ(layerByte(40, 30, kMaskFlagByte), 0);
  EXPECT_EQ(layerByte(40, 31, kMaskFlagByte), 0);  // the brush of diameter 2
  EXPECT_EQ(layerByte(40, 32, kMaskFlagByte), kMaskOptional);
  EXPECT_EQ(layerByte(15, 12, kMaskFlagByte), kMaskOptional);  // the earlier area is gone
}

TEST_F(ClipFiles, FailedSaveLeavesTheMediaMarksAlone) {
  AppState& st = appState();
  // The directory does not exist, so writing N.BMP fails: the flags, media and maskChanged stay as
  // they were, and one message is shown.
  st.clips->SetText(clip, ClipCol::directory, dir.file("gone").c_str());
  sizeLayer(&st.maskLayer, kW, kH);
  st.maskChanged = 1;
  EXPECT_EQ(saveMaskLayer(st), 0);
  EXPECT_EQ(flagsNow(), 0u);
  EXPECT_EQ(media(), "AB  x   ");
  EXPECT_EQ(st.maskChanged, 1);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  // With no current clip, save, delete and quick area each return 0 without adding a message.
  st.currentClip = -1;
  EXPECT_EQ(saveMaskLayer(st), 0);  // no clip: nothing happens
  EXPECT_EQ(deleteMaskLayer(st), 0);
  EXPECT_EQ(quickDetectionArea(st, false, 0, 0, 5, 5, 1), 0);
  EXPECT_EQ(ui.ui.messages.size(), 1u);
}

}  // namespace
}  // namespace kv2
