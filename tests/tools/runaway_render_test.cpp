// A render whose feedback runs away (half feedback at +24 dB, short delays, 4000 grains a
// second, 100 voices, on a full-scale square wave with a few NaN and infinite samples in it)
// writes only finite samples, through float and double pins and files alike.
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
                                      "mix=0.5"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const StereoAudio out = ReadStereo(std::string("out-") + c.bits + ".wav");
    ASSERT_EQ(out.left.size(), square.size() + size_t(0.2 * kRate));
    size_t nonFinite = 0;
    double peak = 0.0;
    for (const auto* channel : {&out.left, &out.right}) {
      for (const double x : *channel) {
        if (!std::isfinite(x)) {
          ++nonFinite;
        } else {
          peak = std::max(peak, std::fabs(x));
        }
      }
    }
    EXPECT_EQ(nonFinite, 0u);
    // The loop did run away: far beyond anything the grains make of the input on their own.
    if (std::string(c.bits) == "double") {
      EXPECT_GT(peak, 1e30);
    }
  }
}

}  // namespace
}  // namespace sparvelune::testing
