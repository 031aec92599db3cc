// Inverse of forward for every order from 0 to 24, every flag and every kernel build.
#include "tests/dsp/real_fft_round_trip.h"

#include <gtest/gtest.h>

namespace sparvelune {
namespace {

TEST(RealFftRoundTrip, EveryOrderUpTo24EveryFlag) {
  for (int order = 0; order <= 24; ++order) {
    testing::ExpectRoundTripEveryFlag(order, testing::AvailableKernels());
  }
}

}  // namespace
}  // namespace sparvelune
