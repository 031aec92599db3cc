// Inverse of forward for every order from 0 to 24 and every flag: every kernel build up to
// order 16 (all code paths, the tiled large-order one from order 13), then the kernel that
// RealFftInit chooses.
#include "tests/dsp/real_fft_round_trip.h"

#include <gtest/gtest.h>

namespace sparvelune {
namespace {

TEST(RealFftRoundTrip, EveryOrderUpTo24EveryFlag) {
  for (int order = 0; order <= 16; ++order) {
    testing::ExpectRoundTripEveryFlag(order, testing::AvailableKernels());
  }
  for (int order = 17; order <= 24; ++order) {
    testing::SpecHolder probe(order, 2);
    testing::ExpectRoundTripEveryFlag(order, {probe.plan->transforms});
  }
}

}  // namespace
}  // namespace sparvelune
