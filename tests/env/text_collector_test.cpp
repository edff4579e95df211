/*
 * Checks the one shared text block that gathers a text arriving in pieces. A block is allocated
 * first, StartCollecting clears it, and repeated CollectText calls append to it, growing it when
 * the heap allows. One byte of the capacity stays free for an end marker, so a block that can't
 * grow holds one byte less than its size. The block and the heap budget are shared by the whole
 * process, and the fixture therefore resets both after each test.
 */
#include "env/text_collector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/heap.h"

namespace {

std::vector<uint8_t> Pattern(uint32_t n) {
  std::vector<uint8_t> bytes(n);
  // The bytes run from A to W and are never 0, so text can be told from cleared memory. The period
  // of 23 divides none of the piece sizes used here, so a piece stored at the wrong place is
  // likely to show.
  for (uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>('A' + i % 23);
  return bytes;
}

// Collects bytes in pieces of `piece` bytes; false when any piece was cut.
bool CollectInPieces(const std::vector<uint8_t>& bytes, uint32_t piece) {
  bool ok = true;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    const auto n = static_cast<uint32_t>(std::min<size_t>(piece, bytes.size() - at));
    // CollectText stands on the left of && so that it still runs after a piece was cut; the other
    // way round the remaining pieces would be skipped.
    ok = env::CollectText(bytes.data() + at, n) && ok;
  }
  return ok;
}

class TextCollectorTest : public ::testing::Test {
 protected:
  void TearDown() override {
    env::ReleaseTextBlock();
    host::SetHeapBudget(SIZE_MAX);
  }
};

TEST_F(TextCollectorTest, CapacityLeavesTheHeapReserve) {
  struct Case {
    size_t budget;
    bool allocated;
    uint32_t capacity;
  };
  // The capacity is the budget less a reserve of 64000, at most 64000 and at least 4096. A budget
  // of 100000 leaves 36000, 68096 leaves just 4096, and 68095 would leave 4095, so nothing is
  // allocated.
  const Case kCases[] = {
      {SIZE_MAX, true, 64000}, {200000, true, 64000},  {128001, true, 64000},
      {100000, true, 36000},   {68096, true, 4096},    {68095, false, 0},
      {64000, false, 0},       {1000, false, 0},
  };
  for (const Case& c : kCases) {
    host::SetHeapBudget(c.budget);
    EXPECT_EQ(env::AllocateTextBlock(), c.allocated) << c.budget;
    EXPECT_EQ(env::TheTextBlock().capacity, c.capacity) << c.budget;
    EXPECT_EQ(env::TheTextBlock().data != nullptr, c.allocated) << c.budget;
    env::ReleaseTextBlock();
  }
}

TEST_F(TextCollectorTest, CapacityMinusOneBytesFitWithoutGrowing) {
  host::SetHeapBudget(100000);
  ASSERT_TRUE(env::AllocateTextBlock());
  const uint32_t capacity = env::TheTextBlock().capacity;
  env::StartCollecting();
  // The budget of 100000 gives a capacity of 36000, so 35999 bytes are the most that fit beside
  // the marker.
  const std::vector<uint8_t> text = Pattern(capacity - 1);
  EXPECT_TRUE(CollectInPieces(text, 1000));
  EXPECT_EQ(env::CollectedBytes(), capacity - 1);
  EXPECT_EQ(env::TheTextBlock().capacity, capacity);
  EXPECT_EQ(std::vector<uint8_t>(env::TheTextBlock().data, env::TheTextBlock().data + capacity - 1),
            text);
  EXPECT_EQ(env::TheTextBlock().data[capacity - 1], 0);  // free for the end marker
  EXPECT_FALSE(env::CollectorOverflowed());
}

TEST_F(TextCollectorTest, GrowsToHoldTheWholeText) {
  ASSERT_TRUE(env::AllocateTextBlock());
  env::StartCollecting();
  const std::vector<uint8_t> text = Pattern(300000);
  EXPECT_TRUE(CollectInPieces(text, 4096));
  ASSERT_EQ(env::CollectedBytes(), text.size());
  // A reference to the shared record, not a copy, so the checks after the restart see its current
  // pointer and size.
  const env::TextBlock& block = env::TheTextBlock();
  ASSERT_GT(block.capacity, text.size());
  EXPECT_EQ(std::vector<uint8_t>(block.data, block.data + text.size()), text);
  EXPECT_EQ(block.data[text.size()], 0);

  // A new text starts from a cleared block of the grown size.
  env::StartCollecting();
  EXPECT_EQ(env::CollectedBytes(), 0u);
  EXPECT_EQ(block.data[0], 0);
}

TEST_F(TextCollectorTest, WithoutHeapForGrowthKeepsCapacityMinusOneBytes) {
  host::SetHeapBudget(100000);
  ASSERT_TRUE(env::AllocateTextBlock());
  const uint32_t capacity = env::TheTextBlock().capacity;
  env::StartCollecting();
  // Capacity 36000 holds 35999 bytes. After 51 pieces of 700 there are 35700, so of the next piece
  // only 299 bytes are kept and the last piece of 100 is refused.
  const std::vector<uint8_t> text = Pattern(capacity + 500);
  EXPECT_FALSE(CollectInPieces(text, 700));
  EXPECT_TRUE(env::CollectorOverflowed());
  EXPECT_EQ(env::CollectedBytes(), capacity - 1);
  EXPECT_EQ(env::TheTextBlock().capacity, capacity);
  EXPECT_EQ(std::vector<uint8_t>(env::TheTextBlock().data, env::TheTextBlock().data + capacity - 1),
            std::vector<uint8_t>(text.begin(), text.begin() + capacity - 1));
  EXPECT_EQ(env::TheTextBlock().data[capacity - 1], 0);

  // The overflow mark belongs to one text, and starting the next must clear it.
  env::StartCollecting();
  EXPECT_FALSE(env::CollectorOverflowed());
}

TEST_F(TextCollectorTest, EnsureCapacityUpToTheSnippetLimit) {
  ASSERT_TRUE(env::AllocateTextBlock());
  // One byte over the limit is refused and leaves the block as it was; the limit itself is still
  // granted and takes the block to its greatest size.
  EXPECT_FALSE(env::EnsureTextCapacity(env::kMaxSnippetBytes + 1));
  EXPECT_EQ(env::TheTextBlock().capacity, env::kInitialTextBlockBytes);
  EXPECT_TRUE(env::EnsureTextCapacity(env::kMaxSnippetBytes));
  EXPECT_EQ(env::TheTextBlock().capacity, env::kMaxTextBlockBytes);

  // Growth that would eat into the heap reserve is refused, block unchanged.
  env::ReleaseTextBlock();
  // On its own a request of 80000 plus the reserve of 64000 would fit. Together with the 64000
  // bytes already held it comes to 208000, more than the budget.
  host::SetHeapBudget(200000);
  ASSERT_TRUE(env::AllocateTextBlock());
  EXPECT_FALSE(env::EnsureTextCapacity(80000));
  EXPECT_EQ(env::TheTextBlock().capacity, env::kInitialTextBlockBytes);
}

TEST_F(TextCollectorTest, NoBlockStoresNothing) {
  const uint8_t byte = 'x';
  // Starting without a block is permitted; the refusal comes from CollectText, which must not
  // write through a null pointer.
  env::StartCollecting();
  EXPECT_FALSE(env::CollectText(&byte, 1));
  EXPECT_EQ(env::CollectedBytes(), 0u);
  EXPECT_FALSE(env::EnsureTextCapacity(10));
}

}  // namespace
