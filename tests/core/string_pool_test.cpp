#include "core/storage/string_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/table_test_support.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::FatalRaised;
using test::ScopedRecordingUi;

using StringPoolTest = test::PoolTest;

TEST_F(StringPoolTest, StoresACopyInSlotsOfEightByteClasses) {
  std::string source = "1234567";
  const char* a = PoolStore("");
  const char* b = PoolStore(source.c_str());
  const char* c = PoolStore("12345678");
  const char* d = PoolStore("x");
  EXPECT_NE(b, source.c_str());
  EXPECT_STREQ(b, "1234567");
  EXPECT_STREQ(c, "12345678");
  // Lengths 0 and 7 take 8 bytes, length 8 takes 16.
  EXPECT_EQ(b - a, 8);
  EXPECT_EQ(c - b, 8);
  EXPECT_EQ(d - c, 16);
  EXPECT_EQ(poolBlockCount(), 1);
}

TEST_F(StringPoolTest, FreeingTheLastSlotMovesTheFillPositionBack) {
  const char* a = PoolStore("abc");
  PoolFree(a);
  const char* b = PoolStore("a longer text of class two");  // any class: the tail is reused
  EXPECT_EQ(a, b);
}

TEST_F(StringPoolTest, FreedSlotsAreReusedPerSizeClass) {
  const char* eight = PoolStore("12345678");  // class 1
  const char* tail = PoolStore("t");          // keeps `eight` off the fill position
  PoolFree(eight);
  const char* small = PoolStore("q");  // class 0: not the freed class-1 slot
  EXPECT_NE(small, eight);
  const char* sameClass = PoolStore("abcdefghijklmno");  // 15 characters, class 1
  EXPECT_EQ(sameClass, eight);
  EXPECT_STREQ(sameClass, "abcdefghijklmno");
  EXPECT_STREQ(tail, "t");
}

TEST_F(StringPoolTest, AcceptsTheLongestTextAndRefusesLonger) {
  ScopedRecordingUi ui;
  const std::string longest(kPoolMaxTextLength, 'a');
  EXPECT_EQ(std::string(PoolStore(longest.c_str())), longest);
  const std::string tooLong(kPoolMaxTextLength + 1, 'a');
  EXPECT_THROW(
      {
        try {
          PoolStore(tooLong.c_str());
        } catch (const FatalRaised& e) {
          EXPECT_STREQ(e.what(), "Too long str to KCBUF");
          throw;
        }
      },
      FatalRaised);
}

TEST_F(StringPoolTest, FreeingATextThePoolDoesNotHoldIsFatal) {
  ScopedRecordingUi ui;
  PoolStore("initial str");
  const char* foreign = "not pooled";
  EXPECT_THROW(PoolFree(foreign), FatalRaised);
  const char* inside = PoolStore("abcdefghijkl");
  EXPECT_THROW(PoolFree(inside + 3), FatalRaised);  // not the start of a slot
}

TEST_F(StringPoolTest, AddsBlocksWhenFullAndStillFillsEarlierBlocks) {
  const std::string text(kPoolMaxTextLength, 'z');
  std::vector<const char*> stored;
  while (poolBlockCount() < 2) stored.push_back(PoolStore(text.c_str()));
  // About a thousand of the longest texts fit in one block.
  EXPECT_GT(stored.size(), 1000u);
  EXPECT_LT(stored.size(), 1030u);
  // A short text still fits into the first block's remaining room.
  const char* small = PoolStore("x");
  const char* firstEnd = stored[stored.size() - 2] + 1024;
  EXPECT_EQ(small, firstEnd);
  for (const char* s : stored) PoolFree(s);
  PoolFree(small);
  EXPECT_EQ(poolBlockCount(), 2);  // blocks are kept until shut-down
  resetStringPool();
  EXPECT_EQ(poolBlockCount(), 0);
}

}  // namespace
}  // namespace kv2
