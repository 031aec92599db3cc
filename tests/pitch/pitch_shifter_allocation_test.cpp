// A PitchShifter whose construction fails at any of its allocations throws std::bad_alloc and
// leaves nothing allocated (the sanitizer build's leak check also covers the transform's
// block, which comes from the C heap). The test allocator fails the n-th operator new from a
// point on and counts the blocks operator new holds.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "pitch/pitch_shifter.h"
#include "support/counting_allocator.h"
#include "tests/support/single_voice_shifter.h"

namespace sparvelune {
namespace {

TEST(PitchShifterAllocation, FailedConstructionThrowsAndLeavesNothingAllocated) {
  std::vector<double> hop(PitchShifter::kHopLength, 0.25);
  for (long n = 0;; ++n) {
    SCOPED_TRACE(::testing::Message() << "allocation " << n << " fails");
    const int64_t before = testing::LiveNewBlocks();
    SingleVoiceShifter* shifter = nullptr;
    bool failed = false;
    try {
      const testing::FailNthAllocation failure(n);
      shifter = new SingleVoiceShifter();
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    if (failed) {
      EXPECT_EQ(testing::LiveNewBlocks(), before);
      ASSERT_LT(n, 100) << "construction never completes";
      continue;
    }
    // The first construction that succeeds works and releases everything it took.
    shifter->ProcessHop(hop.data(), hop.data(), 48000.0, 1.0, 1.0);
    delete shifter;
    EXPECT_EQ(testing::LiveNewBlocks(), before);
    EXPECT_GE(n, 13) << "every array is allocated by construction";
    break;
  }
}

}  // namespace
}  // namespace sparvelune
