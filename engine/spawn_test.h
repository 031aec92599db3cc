// SpawnTest: whether a grain starts on a sample, decided from that sample's draw r alone.
//
// A grain starts when r × rate / 32767 < grainsPerSecond. The product is exact (|r × rate| is
// below 2^46) and the correctly rounded division keeps its order, so the quotient never falls
// as r grows at a rate of 0 or above, and never rises at a negative rate. The test therefore
// passes exactly for the draws on one side of a threshold, which bisection with the test's
// own arithmetic finds once; each sample then costs one comparison instead of a division.
#pragma once

#include <cstdint>

#include "engine/random_generator.h"

namespace sparvelune {

class SpawnTest {
 public:
  SpawnTest(int32_t sampleRate, double grainsPerSecond) noexcept {
    // The first draw at which the test differs from its value at r = 0 (or kMax + 1).
    const bool atZero = Exact(0, sampleRate, grainsPerSecond);
    int32_t low = 0;
    int32_t high = RandomGenerator::kMax + 1;
    while (low < high) {
      const int32_t middle = low + (high - low) / 2;
      if (Exact(middle, sampleRate, grainsPerSecond) == atZero) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    threshold = low;
    // The side that passes: below the threshold when the test passes at 0, at and above it
    // otherwise (a falling quotient, or a test that never passes: threshold kMax + 1).
    below = atZero;
  }

  // Whether a grain starts for the draw r, 0 .. RandomGenerator::kMax.
  bool Passes(int32_t r) const noexcept { return below ? r < threshold : r >= threshold; }

  // The test as defined.
  static bool Exact(int32_t r, int32_t sampleRate, double grainsPerSecond) noexcept {
    return static_cast<double>(r) * static_cast<double>(sampleRate) /
               static_cast<double>(RandomGenerator::kMax) <
           grainsPerSecond;
  }

 private:
  bool below = false;
  int32_t threshold = 0;
};

}  // namespace sparvelune
