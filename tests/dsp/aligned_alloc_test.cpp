// AlignedAlloc: 64-byte aligned, writable blocks with the heap's address in the word before;
// null for sizes of 0 or less; AlignedFree ignores null.
#include "dsp/aligned_alloc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace sparvelune {
namespace {

TEST(AlignedAlloc, AlignedWritableBlocks) {
  for (const int64_t size : {1, 7, 64, 65, 1000, 1 << 20}) {
    auto* block = static_cast<uint8_t*>(AlignedAlloc(size));
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    std::memset(block, 0xAB, static_cast<size_t>(size));  // the sanitizer checks the extent
    // The heap's own address sits in the pointer-sized word before the block, at most 64 bytes
    // plus that word below it.
    void* heap;
    std::memcpy(&heap, block - sizeof(void*), sizeof heap);
    const uintptr_t gap = reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(heap);
    EXPECT_GE(gap, sizeof(void*));
    EXPECT_LT(gap, 64 + sizeof(void*));
    AlignedFree(block);
  }
}

TEST(AlignedAlloc, NoBlockForSizesOfZeroOrLess) {
  EXPECT_EQ(AlignedAlloc(0), nullptr);
  EXPECT_EQ(AlignedAlloc(-1), nullptr);
  EXPECT_EQ(AlignedAlloc(INT64_MIN), nullptr);
  AlignedFree(nullptr);
}

}  // namespace
}  // namespace sparvelune
