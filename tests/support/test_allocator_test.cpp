// The test allocator itself: counts on every thread or on this one only, holds the count of
// operator new's live blocks, and fails exactly the n-th operator new of a scope.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <thread>

#include "support/counting_allocator.h"

namespace sparvelune::testing {
namespace {

// Kept where the optimiser cannot drop the allocations.
void* volatile escaped = nullptr;

// The allocations a scope counts while another thread makes one.
uint64_t AllocationsOfAnotherThread(CountedThreads threads) {
  std::atomic<int> stage{0};
  std::thread other([&stage] {
    while (stage.load() != 1) std::this_thread::yield();
    escaped = new int(2);
    stage = 2;
  });
  uint64_t counted = 0;
  {
    const CountAllocations scope(threads);
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
    counted = scope.count();
  }
  other.join();
  delete static_cast<int*>(escaped);
  return counted;
}

TEST(TestAllocator, CountsEveryThreadOrThisOneOnly) {
  {
    const CountAllocations scope(CountedThreads::ThisThread);
    escaped = new int(3);
    EXPECT_EQ(scope.count(), 1u);
    delete static_cast<int*>(escaped);
  }
  // At least the one (a sanitizer's runtime may allocate for the thread as well).
  EXPECT_GE(AllocationsOfAnotherThread(CountedThreads::All), 1u);
  EXPECT_EQ(AllocationsOfAnotherThread(CountedThreads::ThisThread), 0u);
}

TEST(TestAllocator, FailsTheNthNewOnlyAndKeepsTheLiveBlocks) {
  const int64_t before = LiveNewBlocks();
  std::unique_ptr<int> first, second;
  bool failed = false;
  {
    const FailNthAllocation failure(1);
    first = std::make_unique<int>(1);
    try {
      second = std::make_unique<int>(2);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    second = std::make_unique<int>(3);  // only the n-th fails
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(LiveNewBlocks(), before + 2);
  first.reset();
  second.reset();
  EXPECT_EQ(LiveNewBlocks(), before);
}

}  // namespace
}  // namespace sparvelune::testing
