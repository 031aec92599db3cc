// A render whose feedback runs away (half feedback at +24 dB, short delays, 4000 grains a
// second, 100 voices, on a full-scale square wave with a few NaN and infinite samples in it)
// writes only finite samples, through float and double pins and files alike: it saturates at
// the delay line's limit (2^20 full scales of 32768, 2^35), below the bound that limit gives
// (2^43 full scales, about 2.9e17), with no sample zeroed for being large, and is back at an
// ordinary level soon after feedback drops at 2 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "command_fixture.h"

namespace sparvelune::testing {
namespace {

TEST_F(CommandTest, RunawayFeedbackRendersOnlyFiniteSamples) {
  constexpr int32_t kRate = 22050;  // grains of fewer samples than at 44.1 kHz: a cheaper test
  std::vector<double> square(3 * kRate);
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 100) % 2 ? 1.0 : -1.0;
  for (const size_t i : {1000u, 20000u, 45000u}) {
    square[i] = std::numeric_limits<double>::quiet_NaN();
    square[i + 7] = std::numeric_limits<double>::infinity();
  }
  WriteAudio("square.wav", {square}, kRate);
  struct Case {
    const char* pins;
    const char* bits;
  };
  for (const Case c : {Case{"float32", "float"}, Case{"float64", "double"}}) {
    SCOPED_TRACE(c.pins);
    const CommandResult result = Run({"render",
                                      "square.wav",
                                      "-o",
                                      std::string("out-") + c.bits + ".wav",
                                      "--force",
                                      "--pin-format",
                                      c.pins,
                                      "--bits",
                                      c.bits,
                                      "--seed",
                                      "5",
                                      "--tail",
                                      "0.2",
                                      "--set",
                                      "feedback=0.5",
                                      "--set",
                                      "gain=24:24",
                                      "--set",
                                      "delay=20:60",
                                      "--set",
                                      "grains-per-second=4000",
                                      "--set",
                                      "max-grains=100",
                                      "--set",
                                      "mix=0.5",
                                      "--set",
                                      "feedback=0@2"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const StereoAudio out = ReadStereo(std::string("out-") + c.bits + ".wav");
    ASSERT_EQ(out.left.size(), square.size() + size_t(0.2 * kRate));
    size_t nonFinite = 0;
    size_t zerosWhileRunaway = 0;
    double peak = 0.0;   // before feedback drops
    double after = 0.0;  // from 0.25 s after it dropped on
    for (const auto* channel : {&out.left, &out.right}) {
      for (size_t i = 0; i < channel->size(); ++i) {
        const double x = (*channel)[i];
        if (!std::isfinite(x)) {
          ++nonFinite;
        } else if (i < size_t(2 * kRate)) {
          zerosWhileRunaway += peak > 0x1p35 && x == 0.0;
          peak = std::max(peak, std::fabs(x));
        } else if (i > size_t(2.25 * kRate)) {
          after = std::max(after, std::fabs(x));
        }
      }
    }
    EXPECT_EQ(nonFinite, 0u);
    // The loop did run away: far beyond anything the grains make of the input on their own.
    EXPECT_GT(peak, 0x1p35);
    EXPECT_LT(peak, 0x1p43 * 32768.0);
    EXPECT_EQ(zerosWhileRunaway, 0u);
    EXPECT_LT(after, 200.0 * 15.85);  // 100 voices at +24 dB of a full-scale input
  }
}

}  // namespace
}  // namespace sparvelune::testing
