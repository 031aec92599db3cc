// The output level: --gain after the effect, --normalize to a peak, --limit keeping every
// sample below full scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "command_fixture.h"

namespace sparvelune::testing {
namespace {

double PeakDb(const StereoAudio& audio) {
  double peak = 0.0;
  for (const auto* channel : {&audio.left, &audio.right}) {
    for (double sample : *channel) peak = std::max(peak, std::fabs(sample));
  }
  return 20.0 * std::log10(peak);
}

TEST_F(CommandTest, GainNormalizeAndLimitSetTheLevel) {
  // Dry only (mix 1 halves the dry signal): the input's peak -6 dBFS comes out at -12 dBFS.
  WriteAudio("in.wav", {SineBurst(440.0, 0.5, 0.5, 0.5)});
  const std::vector<std::string> dry = {"--set", "mix=1", "--tail", "0", "--seed", "1"};
  const struct {
    std::vector<std::string> level;
    const char* bits;
    double peakDb;
    double tolerance;
  } cases[] = {
      {{}, "24", -12.04, 0.01},
      {{"--gain", "-6"}, "24", -18.04, 0.01},
      {{"--normalize"}, "24", -1.0, 0.01},
      {{"--normalize=-0.1"}, "16", -0.1, 0.01},
      {{"--gain", "30", "--normalize=-20"}, "float", -20.0, 0.01},
      // +30 dB takes the peak to 7.9 times full scale; the limiter keeps it at -0.1 dBFS.
      {{"--gain", "30", "--limit"}, "float", -0.1, 0.001},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"render",  "in.wav", "-o",  "out.wav",
                                     "--force", "--bits", c.bits};
    args.insert(args.end(), dry.begin(), dry.end());
    args.insert(args.end(), c.level.begin(), c.level.end());
    SCOPED_TRACE(args.back());
    const CommandResult result = Run(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const StereoAudio out = ReadStereo("out.wav");
    EXPECT_NEAR(PeakDb(out), c.peakDb, c.tolerance);
    EXPECT_LT(PeakDb(out), 0.0);
  }
}

}  // namespace
}  // namespace sparvelune::testing
