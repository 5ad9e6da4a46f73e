// The frame filter libkv2f.so, loaded the way the pipeline loads it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/message_ids.h"
#include "video/replay_filter_library.h"

namespace kv2 {
namespace {

// Each test gets a fresh filter and a zeroed block. SetUp binds the block to the filter and
// expects version 200 with the second value 0, and TearDown destroys the filter.
class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A null create pointer means the library's functions were not resolved.
    ASSERT_NE(api().create, nullptr) << "libkv2f.so not found";
    filter = api().create();
    ASSERT_NE(filter, nullptr);
    int32_t version = 0, second = -1;
    // The filter keeps the address of the fixture's block. Tests then change block fields between
    // calls and the filter reads them when frames arrive, while setMediaType writes the frame size
    // and rate back into the block.
    ASSERT_EQ(api().setControlBlock(filter, &block, &version, &second), KV2F_OK);
    EXPECT_EQ(version, 200);
    EXPECT_EQ(second, 0);
  }
  void TearDown() override {
    if (filter) api().destroy(filter);
  }
  static const ReplayFilterApi& api() { return replayFilterApi(); }

  // Builds a packed 24-bit RGB video type. The default 400000 per frame is 25 frames a second.
  static Kv2fMediaType rgbType(int width, int height, int64_t timePerFrame = 400000) {
    Kv2fMediaType type{};
    type.majorType = KV2F_MAJOR_VIDEO;
    type.subtype = KV2F_SUBTYPE_RGB24;
    type.formatType = KV2F_FORMAT_VIDEOINFO;
    type.width = width;
    type.height = height;
    type.planes = 1;
    type.bitCount = 24;
    type.avgTimePerFrame = timePerFrame;
    return type;
  }
  void connect(int width, int height) {
    Kv2fMediaType type = rgbType(width, height);
    ASSERT_EQ(api().setMediaType(filter, &type), KV2F_OK);
  }
  // deliver starts at -1 so that a filter which never writes it shows up. EXPECT rather than
  // ASSERT lets the helper return a value even when the call fails.
  int32_t receive(std::vector<uint8_t>& frame) {
    int32_t deliver = -1;
    EXPECT_EQ(api().receive(filter, frame.data(), static_cast<int64_t>(frame.size()), &deliver),
              KV2F_OK);
    return deliver;
  }

  ReplayControlBlock block{};
  Kv2fFilter* filter = nullptr;
};

// Each pointer is made null on its own, so every refusal comes from one specific argument.
TEST_F(FilterTest, NullArgumentsAreInvalidPointers) {
  int32_t version = 0, second = 0;
  EXPECT_EQ(api().setControlBlock(filter, nullptr, &version, &second), KV2F_E_POINTER);
  EXPECT_EQ(api().setControlBlock(filter, &block, nullptr, &second), KV2F_E_POINTER);
  EXPECT_EQ(api().checkMediaType(filter, nullptr), KV2F_E_POINTER);
  int32_t deliver = 0;
  EXPECT_EQ(api().receive(filter, nullptr, 0, &deliver), KV2F_E_POINTER);
}

// rangeMode switches the accepted set. At 0 only 24-bit RGB video passes. At 1 RGB is refused and
// only I420, YV12, IYUV, YUY2 and UYVY video pass; NV12 and any audio type are refused.
TEST_F(FilterTest, MediaTypeRules) {
  struct Case {
    int rangeMode;
    uint32_t major;
    uint32_t subtype;
    uint16_t bits;
    int32_t expected;
  };
  const Case cases[] = {
      {0, KV2F_MAJOR_VIDEO, KV2F_SUBTYPE_RGB24, 24, KV2F_OK},
      {0, KV2F_MAJOR_VIDEO, KV2F_SUBTYPE_RGB24, 32, KV2F_E_TYPE_NOT_ACCEPTED},
      {0, KV2F_MAJOR_VIDEO, KV2F_SUBTYPE_YUY2, 16, KV2F_E_TYPE_NOT_ACCEPTED},
      {0, KV2F_MAJOR_AUDIO, KV2F_SUBTYPE_RGB24, 24, KV2F_E_TYPE_NOT_ACCEPTED},
      {1, KV2F_MAJOR_VIDEO, KV2F_SUBTYPE_RGB24, 24, KV2F_E_TYPE_NOT_ACCEPTED},
      {1, KV2F_MAJOR_VIDEO, KV2F_SUBTYPE_I420, 12, KV2F_OK},
      {1, KV2F_MAJOR_VIDEO, KV2F_SUBTYPE_YV12, 12, KV2F_OK},
      {1, KV2F_MAJOR_VIDEO, KV2F_SUBTYPE_IYUV, 12, KV2F_OK},
      {1, KV2F_MAJOR_VIDEO, KV2F_SUBTYPE_YUY2, 16, KV2F_OK},
      {1, KV2F_MAJOR_VIDEO, KV2F_SUBTYPE_UYVY, 16, KV2F_OK},
      {1, KV2F_MAJOR_AUDIO, KV2F_SUBTYPE_I420, 12, KV2F_E_TYPE_NOT_ACCEPTED},
      {1, KV2F_MAJOR_VIDEO, KV2F_FOURCC('N', 'V', '1', '2'), 12, KV2F_E_TYPE_NOT_ACCEPTED},
  };
  for (const Case& c : cases) {
    // Set just before each check, which shows that checkMediaType reads rangeMode at the time of
    // the call.
    block.rangeMode = c.rangeMode;
    Kv2fMediaType type = rgbType(640, 480);
    type.majorType = c.major;
    type.subtype = c.subtype;
    type.bitCount = c.bits;
    EXPECT_EQ(api().checkMediaType(filter, &type), c.expected)
        << "range " << c.rangeMode << " subtype " << std::hex << c.subtype;
  }
}

TEST_F(FilterTest, SetMediaTypePublishesSizeAndRate) {
  struct Case {
    int32_t height;
    int64_t timePerFrame;
    double fps;
  };
  // A time per frame of 10000 (1 ms) is the smallest one used as given, and 1e7 / 10000 gives 1000
  // fps. A value of 0 or 9999 falls back to 333667, which is about 29.97 fps.
  const Case cases[] = {
      {480, 400000, 25.0},
      {-480, 333667, 1e7 / 333667},  // top-down header: the height is made positive
      {480, 0, 1e7 / 333667},        // no rate: 29.97
      {480, 9999, 1e7 / 333667},     // below 1 ms: 29.97
      {480, 10000, 1000.0},
  };
  // Reconnecting the same filter overwrites the published values. Width 640 and height 480 always
  // give 307200 pixels and 921600 snapshot bytes.
  for (const Case& c : cases) {
    Kv2fMediaType type = rgbType(640, c.height, c.timePerFrame);
    ASSERT_EQ(api().setMediaType(filter, &type), KV2F_OK);
    EXPECT_EQ(block.width, 640);
    EXPECT_EQ(block.height, 480);
    EXPECT_EQ(block.pixelCount, 640 * 480);
    EXPECT_EQ(block.snapshotBytes, 640 * 480 * 3);
    EXPECT_DOUBLE_EQ(block.framesPerSecond, c.fps) << c.timePerFrame;
  }
}

TEST_F(FilterTest, SetMediaTypeRefusesFormatsWithoutBitmapHeaderAndHugeFrames) {
  Kv2fMediaType type = rgbType(640, 480);
  type.formatType = KV2F_FORMAT_NONE;
  EXPECT_EQ(api().setMediaType(filter, &type), KV2F_E_TYPE_NOT_ACCEPTED);
  // 100000 x 100000 at 3 bytes a pixel would need 3e10 bytes, so it is refused, and so is width 0.
  type = rgbType(100000, 100000);
  EXPECT_EQ(api().setMediaType(filter, &type), KV2F_E_TYPE_NOT_ACCEPTED);
  type = rgbType(0, 480);
  EXPECT_EQ(api().setMediaType(filter, &type), KV2F_E_TYPE_NOT_ACCEPTED);
  // Not connected: frames are refused.
  std::vector<uint8_t> frame(16);
  int32_t deliver = 0;
  // Every setMediaType call above was refused, so the filter never became connected.
  EXPECT_EQ(api().receive(filter, frame.data(), 16, &deliver), KV2F_E_NOT_CONNECTED);
}

// The filter offers exactly one output type. Index 0 is plain VIDEOINFO RGB24 with a positive
// height, even when the input was VIDEOINFO2 and top-down. Index 1 gives no more items, and a
// negative index is an invalid argument.
TEST_F(FilterTest, OutputOffersPlainVideoInfoWithPositiveHeight) {
  Kv2fMediaType out{};
  EXPECT_EQ(api().getOutputMediaType(filter, 0, &out), KV2F_E_NOT_CONNECTED);
  Kv2fMediaType type = rgbType(640, -480);
  type.formatType = KV2F_FORMAT_VIDEOINFO2;
  ASSERT_EQ(api().setMediaType(filter, &type), KV2F_OK);
  ASSERT_EQ(api().getOutputMediaType(filter, 0, &out), KV2F_OK);
  EXPECT_EQ(out.formatType, KV2F_FORMAT_VIDEOINFO);
  EXPECT_EQ(out.subtype, KV2F_SUBTYPE_RGB24);
  EXPECT_EQ(out.height, 480);
  EXPECT_EQ(out.imageSize, 640u * 480 * 3);
  EXPECT_EQ(out.sampleSize, out.imageSize);
  EXPECT_EQ(out.avgTimePerFrame, 400000);
  EXPECT_EQ(api().getOutputMediaType(filter, 1, &out), KV2F_S_NO_MORE_ITEMS);
  EXPECT_EQ(api().getOutputMediaType(filter, -1, &out), KV2F_E_INVALIDARG);
}

// Every byte of row y holds the value of row(y).
std::vector<uint8_t> rowsFrame(int width, int height, uint8_t (*row)(int)) {
  // Rows are packed at width * 3 bytes with no padding, the same layout the filter is given.
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    std::fill_n(frame.begin() + static_cast<size_t>(y) * width * 3, width * 3, row(y));
  return frame;
}

TEST_F(FilterTest, FieldRebuildReplacesTheChosenRowsByTheMeanOfTheirNeighbours) {
  const int width = 640, height = 480;
  connect(width, height);
  // Taking y * 37 modulo 251 makes neighbouring rows differ, so a rebuilt row can be told from a
  // copied one.
  auto rowValue = [](int y) { return static_cast<uint8_t>((y * 37) % 251); };
  for (int fieldSelect : {0, 1}) {
    block.deinterlace = 1;
    block.fieldSelect = fieldSelect;
    auto frame = rowsFrame(width, height, rowValue);
    receive(frame);
    for (int y = 0; y < height; ++y) {
      // At 480 rows, fieldSelect 0 rebuilds even rows 2 to 478 and fieldSelect 1 rebuilds odd rows
      // 3 to 477; rows 0 and 1 and the last row are always kept. For example, row 2 becomes (37 +
      // 111) / 2 = 74.
      const bool rebuilt = fieldSelect == 0 ? (y >= 2 && y <= 478 && y % 2 == 0)
                                            : (y >= 3 && y <= 477 && y % 2 == 1);
      const uint8_t expected =
          rebuilt ? static_cast<uint8_t>((rowValue(y - 1) + rowValue(y + 1)) / 2) : rowValue(y);
      const uint8_t* row = &frame[static_cast<size_t>(y) * width * 3];
      ASSERT_EQ(row[0], expected) << "fieldSelect " << fieldSelect << " row " << y;
      // Checking the first and the last byte shows that the whole row was rewritten, not just its
      // start.
      ASSERT_EQ(row[width * 3 - 1], expected) << "fieldSelect " << fieldSelect << " row " << y;
    }
  }
}

TEST_F(FilterTest, AveragesTruncate) {
  connect(4, 4);
  block.deinterlace = 1;
  block.fieldSelect = 0;
  // Rows are 12 bytes wide. Row 2 is rebuilt from row 1 (255) and row 3 (0), and its first byte is
  // at offset 24.
  auto mixed = rowsFrame(4, 4, [](int y) -> uint8_t { return y == 1 ? 255 : 0; });
  receive(mixed);
  // Integer division gives 127; rounding would have given 128.
  EXPECT_EQ(mixed[2 * 12], 127);  // (255 + 0) / 2
}

TEST_F(FilterTest, SmallFramesLeaveTheEdgeRowsAlone) {
  struct Case {
    int height;
    int fieldSelect;
  };
  // For these heights the rebuild rule finds no row with a neighbour on both sides: odd rows start
  // at 3 and stop at height - 3, and even rows start at 2 and stop at height - 2. The frame must
  // therefore come back unchanged.
  for (const Case c : {Case{5, 1}, Case{2, 0}, Case{3, 0}, Case{1, 0}, Case{1, 1}}) {
    connect(8, c.height);
    block.deinterlace = 1;
    block.fieldSelect = c.fieldSelect;
    auto rowValue = [](int y) { return static_cast<uint8_t>(y * 50); };
    auto frame = rowsFrame(8, c.height, rowValue);
    const auto before = frame;
    receive(frame);
    EXPECT_EQ(frame, before) << "height " << c.height << " fieldSelect " << c.fieldSelect;
  }
}

TEST_F(FilterTest, RangeModeCountsEveryFrameAndDeliversTheRange) {
  struct Case {
    int first;
    int last;
    std::vector<int> delivered;  // 1-based frame numbers out of 10
  };
  // Frame numbers are 1-based and inclusive. A last of -1 runs to the end, so 5 delivers 5 to 10.
  // A first of 12 lies past the 10 frames received, so nothing is delivered.
  const Case cases[] = {
      {5, -1, {5, 6, 7, 8, 9, 10}},
      {3, 6, {3, 4, 5, 6}},
      {1, 1, {1}},
      {12, -1, {}},
  };
  for (const Case& c : cases) {
    block.rangeMode = 1;
    Kv2fMediaType type = rgbType(16, 16);
    type.subtype = KV2F_SUBTYPE_I420;
    type.bitCount = 12;
    ASSERT_EQ(api().setMediaType(filter, &type), KV2F_OK);
    // The block outlives each case, so the test resets the counter itself.
    block.frameCounter = 0;
    block.firstFrame = c.first;
    block.lastFrame = c.last;
    std::vector<int> delivered;
    // 12 bits a pixel: 16 * 16 * 3 / 2 = 384 bytes.
    std::vector<uint8_t> frame(16 * 16 * 3 / 2);
    for (int n = 1; n <= 10; ++n)
      if (receive(frame)) delivered.push_back(n);
    EXPECT_EQ(delivered, c.delivered) << c.first << ".." << c.last;
    EXPECT_EQ(block.frameCounter, 10);
  }
}

TEST_F(FilterTest, WithoutSnapshotAndNotificationItIsAPassThrough) {
  connect(8, 6);
  auto frame = rowsFrame(8, 6, [](int y) { return static_cast<uint8_t>(y * 9 + 1); });
  const auto before = frame;
  EXPECT_EQ(receive(frame), 1);
  EXPECT_EQ(frame, before);
  // rangeMode is 0 in the zeroed block, and without range mode the counter does not move.
  EXPECT_EQ(block.frameCounter, 0);
}

struct Notes {
  int count = 0;
  uint32_t number = 0;
};
// Has the shape of the notify callback. It counts calls and keeps the last message number,
// ignoring the other two arguments.
void note(void* context, uint32_t number, uintptr_t, intptr_t) {
  auto* notes = static_cast<Notes*>(context);
  ++notes->count;
  notes->number = number;
}

TEST_F(FilterTest, CopiesIntoTheSnapshotAndNotifiesOncePerFrame) {
  connect(8, 6);
  // Sized from the snapshotBytes that connect published: 8 * 6 * 3 = 144.
  std::vector<uint8_t> snapshot(block.snapshotBytes, 0);
  Notes notes;
  block.snapshot = snapshot.data();
  block.notify = &note;
  block.notifyContext = &notes;
  auto frame = rowsFrame(8, 6, [](int y) { return static_cast<uint8_t>(y + 100); });
  receive(frame);
  EXPECT_EQ(snapshot, frame);
  receive(frame);
  // One notification per received frame, each carrying WM_FRAME_READY.
  EXPECT_EQ(notes.count, 2);
  EXPECT_EQ(notes.number, WM_FRAME_READY);
  // A sample shorter than the block says is neither rebuilt nor read past.
  block.deinterlace = 1;
  std::vector<uint8_t> shortFrame(10, 7);
  receive(shortFrame);
  EXPECT_EQ(std::vector<uint8_t>(snapshot.begin(), snapshot.begin() + 10),
            std::vector<uint8_t>(10, 7));
  // Both pointers are cleared because the block stays bound to the filter until TearDown, while
  // snapshot and notes go out of scope first.
  block.snapshot = nullptr;
  block.notify = nullptr;
}

}  // namespace
}  // namespace kv2
