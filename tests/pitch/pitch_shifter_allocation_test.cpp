// A PitchShifter whose construction fails at any of its allocations throws std::bad_alloc and
// leaves nothing allocated (the sanitizer build's leak check also covers the transform's
// block, which comes from the C heap). Every allocation of this program goes through the
// counting operator new below, which can be told to fail the n-th allocation from now.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "pitch/pitch_shifter.h"

namespace {

std::atomic<long> allocationsUntilFailure{-1};  // negative: never fail
std::atomic<long> liveAllocations{0};

void* Allocate(std::size_t size) {
  if (allocationsUntilFailure.load() >= 0 && allocationsUntilFailure.fetch_sub(1) == 0) {
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(size != 0 ? size : 1)) {
    ++liveAllocations;
    return block;
  }
  throw std::bad_alloc();
}

void Release(void* block) {
  if (block == nullptr) return;
  --liveAllocations;
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }

namespace sparvelune {
namespace {

TEST(PitchShifterAllocation, FailedConstructionThrowsAndLeavesNothingAllocated) {
  std::vector<double> hop(PitchShifter::kHopLength, 0.25);
  for (long n = 0;; ++n) {
    SCOPED_TRACE(::testing::Message() << "allocation " << n << " fails");
    const long before = liveAllocations.load();
    allocationsUntilFailure = n;
    PitchShifter* shifter = nullptr;
    bool failed = false;
    try {
      shifter = new PitchShifter();
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    allocationsUntilFailure = -1;
    if (failed) {
      EXPECT_EQ(liveAllocations.load(), before);
      ASSERT_LT(n, 100) << "construction never completes";
      continue;
    }
    // The first construction that succeeds works and releases everything it took.
    shifter->ProcessHop(hop.data(), hop.data(), 48000.0, 1.0, 1.0);
    delete shifter;
    EXPECT_EQ(liveAllocations.load(), before);
    EXPECT_GE(n, 13) << "every array is allocated by construction";
    break;
  }
}

}  // namespace
}  // namespace sparvelune
