// What a render produces: its length and channels, grain energy that arrives after the input
// delay, reproducibility with --seed, agreement across pin formats, parallel renders, channel
// selection and mixdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "command_fixture.h"

namespace sparvelune::testing {
namespace {

constexpr int32_t kRate = 44100;

// Grains only (mix 0), taken 300 to 400 ms back, from a 0.2 s burst: nothing can sound before
// 300 ms, and grains of the burst keep coming until 600 ms.
const std::vector<std::string> kDelayedGrains = {
    "--set", "delay=300:400", "--set", "duration=20:50", "--set",  "grains-per-second=400",
    "--set", "max-grains=40", "--set", "mix=0",          "--tail", "0.5"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST_F(CommandTest, RenderIsStereoOfInputPlusTailWithDelayedGrainEnergy) {
  WriteAudio("burst.wav", {SineBurst(440.0, 0.5, 0.2, 0.7)});
  const CommandResult result = Run(With(
      {"render", "burst.wav", "-o", "out.wav", "--bits", "float", "--seed", "3"}, kDelayedGrains));
  ASSERT_EQ(result.exitCode, 0) << result.err;

  const StereoAudio out = ReadStereo("out.wav");
  EXPECT_EQ(out.sampleRate, kRate);
  ASSERT_EQ(out.left.size(), static_cast<size_t>(0.7 * kRate) + static_cast<size_t>(0.5 * kRate));
  const auto at = [](double seconds) { return static_cast<size_t>(seconds * kRate); };
  // Before the shortest delay has passed there is nothing to take grains from.
  EXPECT_EQ(Rms(out.left, 0, at(0.29)), 0.0);
  EXPECT_EQ(Rms(out.right, 0, at(0.29)), 0.0);
  // While the delayed burst is under the grains, both sides sound.
  EXPECT_GT(Rms(out.left, at(0.35), at(0.55)), 0.01);
  EXPECT_GT(Rms(out.right, at(0.35), at(0.55)), 0.01);
  // Once the longest delay and grain have passed the burst's end, the grains are silent again.
  EXPECT_LT(Rms(out.left, at(0.7), at(1.2)), 1e-6);
}

TEST_F(CommandTest, SeedMakesARenderReproducible) {
  WriteAudio("burst.wav", {SineBurst(330.0, 0.4, 0.3, 0.6)});
  const auto render = [&](const std::string& output, const std::string& seed) {
    return Run(With({"render", "burst.wav", "-o", output, "--seed", seed}, kDelayedGrains));
  };
  ASSERT_EQ(render("a.wav", "11").exitCode, 0);
  ASSERT_EQ(render("b.wav", "11").exitCode, 0);
  ASSERT_EQ(render("c.wav", "12").exitCode, 0);
  EXPECT_TRUE(ReadBytes("a.wav") == ReadBytes("b.wav"));
  EXPECT_TRUE(ReadBytes("a.wav") != ReadBytes("c.wav"));
}

// The same seed draws the same grains whatever crosses the pins; the outputs differ only by the
// quantisation of the pins' samples.
TEST_F(CommandTest, PinFormatsAgreeWithinTheirQuantisation) {
  WriteAudio("burst.wav", {SineBurst(523.0, 0.05, 0.3, 0.5)});
  const auto render = [&](const std::string& format) {
    const std::string output = format + ".wav";
    const CommandResult result = Run(With(With({"render", "burst.wav", "-o", output, "--bits",
                                                "double", "--seed", "5", "--pin-format", format},
                                               kDelayedGrains),
                                          {"--set", "mix=0.5"}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return ReadStereo(output);
  };
  const StereoAudio reference = render("float64");
  ASSERT_GT(Rms(reference.left, 0, reference.left.size()), 0.001);
  // A few quanta of each format: the input's rounding onto the pins, then the output's, both
  // carried through grains that overlap.
  const struct {
    const char* format;
    double tolerance;  // largest difference from float64 pins, full scale 1
  } cases[] = {{"float32", 8 * 0.1 * 0x1p-24}, {"int32", 8 * 0x1p-31}, {"int16", 8 * 0x1p-15}};
  for (const auto& pin : cases) {
    SCOPED_TRACE(pin.format);
    const StereoAudio out = render(pin.format);
    ASSERT_EQ(out.left.size(), reference.left.size());
    double largest = 0.0;
    for (size_t i = 0; i < out.left.size(); ++i) {
      largest = std::max({largest, std::fabs(out.left[i] - reference.left[i]),
                          std::fabs(out.right[i] - reference.right[i])});
    }
    EXPECT_LT(largest, pin.tolerance);
    EXPECT_GT(largest, 0.0) << "the pins should quantise";
  }
}

// Instances share nothing: inputs rendered side by side come out as they do one at a time.
TEST_F(CommandTest, ParallelRendersEqualSingleRenders) {
  WriteAudio("one.wav", {SineBurst(220.0, 0.3, 0.25, 0.5)});
  WriteAudio("two.wav", {SineBurst(660.0, 0.3, 0.25, 0.5)});
  std::filesystem::create_directory(Path("single"));
  std::filesystem::create_directory(Path("parallel"));
  ASSERT_EQ(Run(With({"render", "one.wav", "two.wav", "--output-dir", "single", "--seed", "9"},
                     kDelayedGrains))
                .exitCode,
            0);
  ASSERT_EQ(Run(With({"render", "one.wav", "two.wav", "--output-dir", "parallel", "--seed", "9",
                      "-j", "2"},
                     kDelayedGrains))
                .exitCode,
            0);
  for (const char* name : {"one-sparvelune.wav", "two-sparvelune.wav"}) {
    EXPECT_TRUE(ReadBytes(std::string("single/") + name) ==
                ReadBytes(std::string("parallel/") + name))
        << name;
  }
}

// A stereo input is mixed down to its mean; --channel takes one channel instead.
TEST_F(CommandTest, ChannelsAreMixedDownOrSelected) {
  std::vector<double> left = SineBurst(440.0, 0.3, 0.3, 0.3), right = left;
  for (double& sample : right) sample = -sample;
  WriteAudio("stereo.flac", {left, right});
  const std::vector<std::string> dry = {"--set", "mix=1", "--tail", "0", "--bits", "float"};
  ASSERT_EQ(Run(With({"render", "stereo.flac", "-o", "mean.wav"}, dry)).exitCode, 0);
  ASSERT_EQ(Run(With({"render", "stereo.flac", "-o", "first.wav", "--channel", "1"}, dry)).exitCode,
            0);
  const StereoAudio mean = ReadStereo("mean.wav"), first = ReadStereo("first.wav");
  EXPECT_EQ(Rms(mean.left, 0, mean.left.size()), 0.0);
  EXPECT_NEAR(Rms(first.left, 0, first.left.size()), 0.5 * 0.3 / std::sqrt(2.0), 0.01);
}

// Without --tail the render goes on for the longest delay plus the longest grain, and once more
// for every feedback pass until the feedback has fallen by 40 dB: the longest and strongest that
// the settings start with or the automation reaches.
TEST_F(CommandTest, DefaultTailFollowsDelayDurationAndFeedback) {
  WriteAudio("in.wav", {SineBurst(440.0, 0.2, 0.1, 0.1)});
  const struct {
    std::vector<std::string> settings;
    double tail;  // seconds
  } cases[] = {
      {{"--set", "feedback=0"}, 0.25},   // one pass of 200 + 50 ms
      {{"--set", "feedback=0.5"}, 1.5},  // each pass keeps a third: 5 more passes reach -40 dB
      {{"--set", "feedback=1"}, 2.0},    // each pass keeps a half: 7 more passes
      {{"--set", "feedback=0.5@0.05"}, 1.5},
      {{"--set", "feedback=0.5@0.05", "--set", "feedback=0@0.08"}, 1.5},
      {{"--set", "delay=100:400@0.05"}, 0.45},
      {{"--set", "duration=20:80@0.05"}, 0.28},
      {{"--set", "delay=100:20000@0.02"}, 10.05},  // the delay's limit, 10 s
      {{"--set", "delay=100:300@0.02", "--set", "feedback=0.5@0.09"}, 2.1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"render", "in.wav",        "-o",    "out.wav",       "--force",
                                     "--set",  "delay=100:200", "--set", "duration=20:50"};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    SCOPED_TRACE(c.settings.back());
    ASSERT_EQ(Run(args).exitCode, 0);
    EXPECT_EQ(ReadStereo("out.wav").left.size(),
              static_cast<size_t>(0.1 * kRate) + static_cast<size_t>(std::ceil(c.tail * kRate)));
  }
}

TEST_F(CommandTest, DemoWritesItsAudioAndPicture) {
  const CommandResult result = Run({"render", "--seed", "1", "--quiet"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(Files(), (std::vector<std::string>{"sparvelune-demo.png", "sparvelune-demo.wav"}));
  const StereoAudio demo = ReadStereo("sparvelune-demo.wav");
  EXPECT_GT(demo.left.size(), static_cast<size_t>(6 * kRate));
  EXPECT_GT(Rms(demo.left, 0, demo.left.size()), 0.01);
  EXPECT_EQ(ReadBytes("sparvelune-demo.png").substr(1, 3), "PNG");
}

}  // namespace
}  // namespace sparvelune::testing
