// The engine on its own, with no host: driven directly on doubles, it plays exactly what an
// instance plays through the host interface with the same values and seed.
#include "engine/grain_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "host/host.h"
#include "host/instance_seed.h"
#include "host/parameter_request.h"
#include "host/pin_buffer.h"
#include "sdk/parameters.h"
#include "tests/support/linked_module.h"

namespace sparvelune {
namespace {

// 150 frames of 480 samples are 72000 samples, or 1.5 s at this rate. The longest delay set below,
// 200 ms, is 9600 samples or 20 frames, so most of the run plays with a filled delay line.
constexpr int32_t kRate = 48000;
constexpr int32_t kFrame = 480;
constexpr int32_t kFrames = 150;
constexpr uint32_t kSeed = 8080;

// The amplitude stays within 20000 + 3000 = 23000. The sample index runs on across frames, so the
// signal has no jump at a frame boundary.
double Input(int32_t t) {
  return 20000.0 * std::sin(0.013 * t) * std::sin(0.00021 * t) + 3000.0 * std::sin(0.31 * t);
}

// Feedback, a dry mix, every pitch and many short grains.
EngineSettings Settings() {
  EngineSettings settings;
  settings.maxGrains = 24;
  settings.gainDb = {-12.0, 0.0};
  settings.panPercent = {-100.0, 100.0};
  settings.pitchSemitones = {-12.0, 12.0};
  settings.sustainPercent = {20.0, 80.0};
  settings.attackReleasePercent = {10.0, 90.0};
  // At 48 kHz these are 480 to 1920 samples, so a grain lasts one to four frames and many are
  // still sounding when a frame ends.
  settings.durationMs = {10.0, 40.0};
  settings.delayMs = {40.0, 200.0};
  settings.correlation = 0.3;
  settings.feedback = 0.4;
  settings.mix = 0.25;
  settings.grainsPerSecond = 300.0;
  return settings;
}

// The same values through the host interface.
void Apply(VXEffect& effect, const EngineSettings& s) {
  // The integer goes in the third place of the value, while ranges fill the first two and single
  // doubles the first.
  host::RequestValue(effect, ParamMaxGrains, {0.0, 0.0, s.maxGrains});
  host::RequestValue(effect, ParamGainRange, {s.gainDb.low, s.gainDb.high});
  host::RequestValue(effect, ParamPanRange, {s.panPercent.low, s.panPercent.high});
  host::RequestValue(effect, ParamPitchRange, {s.pitchSemitones.low, s.pitchSemitones.high});
  host::RequestValue(effect, ParamSustainRange, {s.sustainPercent.low, s.sustainPercent.high});
  host::RequestValue(effect, ParamAttackReleaseRange,
                     {s.attackReleasePercent.low, s.attackReleasePercent.high});
  host::RequestValue(effect, ParamInputDelayRange, {s.delayMs.low, s.delayMs.high});
  host::RequestValue(effect, ParamGrainDuration, {s.durationMs.low, s.durationMs.high});
  host::RequestValue(effect, ParamCorrelation, {s.correlation});
  host::RequestValue(effect, ParamFeedback, {s.feedback});
  host::RequestValue(effect, ParamMix, {s.mix});
  host::RequestValue(effect, ParamGrainsPerSecond, {s.grainsPerSecond});
}

// Two separate engines get equal settings, seed and input, and are compared frame by frame. A
// setting added to Settings() must also be added to Apply(), or the two sides may play different
// values.
TEST(GrainEngine, PlaysOnItsOwnWhatTheInstancePlaysThroughTheHost) {
  GrainEngine engine(Settings());
  engine.Prepare(kRate, kFrame);
  engine.Start(32768.0, kSeed, kFrame);
  std::vector<double> left(kFrame), right(kFrame), input(kFrame);

  const host::Module module = testing::LinkedModule();
  host::HostConfig config;
  config.sampleRate = kRate;
  config.frameSize = kFrame;
  config.streamFrameLength = kFrame;
  host::Host host(module, config);
  // Doubles on both pins keep the samples from being rounded to an integer format, which the exact
  // comparison below relies on.
  VXEffect* effect = host::LoadWithPinFormat(host, SampleFloat64, kFrame);
  Apply(*effect, Settings());
  effect->Start();
  // The engine took its seed as an argument of Start; the instance gets the same one after its
  // Start and before its first frame, so both begin from the same random state.
  ASSERT_TRUE(host::SeedInstance(*effect, kSeed));
  host::Frame frame(host::SampleFormat::Float64, host::SampleFormat::Float64, kFrame);

  double peak = 0.0;
  for (int32_t k = 0; k < kFrames; ++k) {
    for (int32_t i = 0; i < kFrame; ++i) {
      input[size_t(i)] = Input(k * kFrame + i);
      frame.input.Set(i, input[size_t(i)]);
    }
    engine.Process(input.data(), left.data(), right.data(), kFrame);
    frame.Process(effect, kFrame);
    for (int32_t i = 0; i < kFrame; ++i) {
      // Equality is exact, without tolerance. Feedback carries a difference into later frames, so
      // stopping at the first one points to where it arose.
      ASSERT_EQ(left[size_t(i)], frame.left.Get(i)) << "frame " << k << " sample " << i;
      ASSERT_EQ(right[size_t(i)], frame.right.Get(i)) << "frame " << k << " sample " << i;
      // Takes off 0.2 of the input as the dry share. With an input near 23000 that share alone
      // comes to about 4600 and would pass the bound of 1000 below.
      peak = std::max(peak, std::fabs(left[size_t(i)] - 0.2 * input[size_t(i)]));
    }
  }
  EXPECT_GT(peak, 1000.0);  // the grains were heard, not only the dry mix
  // Equal states also catch a random draw that one side made and the other did not, even if no
  // output sample shows it.
  EXPECT_EQ(engine.RandomState(), host::ExtensionOf(effect)->RandomState());
  host.Unload(effect);
}

// Bypass passes the input on (a sample that is not finite as 0), mute gives silence, and a
// frame three times the largest plays as three frames of the largest.
TEST(GrainEngine, BypassMuteAndFramesLongerThanTheLargest) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> input = {1.0, -2.5, std::nan(""), inf, 1e300, -0.0};
  std::vector<double> left(input.size()), right(input.size());
  // Each pass switches on exactly one of the two: mute 0 sets bypass to 1, and mute 1 sets bypass
  // to 0. A new engine per pass keeps the first case from affecting the second.
  for (const int32_t mute : {0, 1}) {
    GrainEngine engine(Settings());
    ASSERT_TRUE(engine.Prepare(kRate, kFrame));
    ASSERT_TRUE(engine.Start(32768.0, kSeed, kFrame));
    // The change starts from the engine's current settings because SetValues takes a whole
    // EngineSettings, not a single value.
    EngineSettings settings = engine.settings();
    settings.bypass = 1 - mute;
    settings.mute = mute;
    engine.SetValues(settings);
    engine.Process(input.data(), left.data(), right.data(), int32_t(input.size()));
    // 1e300 is finite, so bypass must pass it on unlimited. The comparison would fail on a NaN
    // left in the output, as NaN equals nothing, but it treats -0.0 and 0.0 as equal.
    const std::vector<double> expected =
        mute ? std::vector<double>(input.size(), 0.0)
             : std::vector<double>{1.0, -2.5, 0.0, 0.0, 1e300, -0.0};
    EXPECT_EQ(left, expected) << "mute " << mute;
    EXPECT_EQ(right, expected) << "mute " << mute;
  }

  GrainEngine whole(Settings()), parts(Settings());
  for (GrainEngine* engine : {&whole, &parts}) {
    ASSERT_TRUE(engine->Prepare(kRate, kFrame));
    ASSERT_TRUE(engine->Start(32768.0, kSeed, kFrame));
  }
  std::vector<double> long3(3 * kFrame), outWhole(3 * kFrame), outParts(3 * kFrame);
  // Takes the right channel of both engines, which is not compared; each call overwrites it.
  std::vector<double> spare(3 * kFrame);
  for (int32_t k = 0; k < 20; ++k) {
    // The 20 rounds of 1440 samples make 28800 samples, or 0.6 s, three times the longest delay,
    // so delayed grains and feedback are part of the comparison.
    for (int32_t i = 0; i < 3 * kFrame; ++i) long3[size_t(i)] = Input(k * 3 * kFrame + i);
    whole.Process(long3.data(), outWhole.data(), spare.data(), 3 * kFrame);
    for (int32_t part = 0; part < 3; ++part) {
      // The parts start at samples 0, 480 and 960 and must be played in this order, since each
      // call continues from the state the last one left.
      parts.Process(long3.data() + part * kFrame, outParts.data() + part * kFrame, spare.data(),
                    kFrame);
    }
    ASSERT_EQ(outWhole, outParts) << "frame " << k;
  }
}

// Sizes beyond the int32 range cannot be allocated: the engine falls silent, consistent, and
// plays again once a rate change finds buffers it can build.
TEST(GrainEngine, FallsSilentWithoutMemoryAndPlaysAgainAfterARebuild) {
  EngineSettings settings = Settings();
  // 2 s at 2147483647 Hz are 4294967294 samples, about twice the int32 limit; at 48000 Hz the same
  // delay is only 96000 samples, which is why the later rate change can succeed.
  settings.delayMs.high = 2000.0;  // beyond 2^31 samples at 2^31 - 1 Hz
  GrainEngine engine(settings);
  EXPECT_FALSE(engine.Prepare(2147483647, kFrame));
  EXPECT_TRUE(engine.isSilent());
  EXPECT_EQ(engine.largestFrame(), 0);
  // The outputs start at 1.0 so that the zeros checked below must have been written by Process,
  // and the input is not zero so that any of it passed on would show.
  std::vector<double> input(kFrame, 5000.0), left(kFrame, 1.0), right(kFrame, 1.0);
  // The call asks for 480 samples although largestFrame() is 0: a silent engine still has to fill
  // the whole frame.
  engine.Process(input.data(), left.data(), right.data(), kFrame);
  EXPECT_EQ(left, std::vector<double>(kFrame, 0.0));
  EXPECT_EQ(right, std::vector<double>(kFrame, 0.0));

  // The settings stay as they were and only the rate changes. No Start or second Prepare follows,
  // so this call alone has to bring the engine back to playing.
  EXPECT_TRUE(engine.ChangeSampleRate(kRate, kFrame));
  EXPECT_FALSE(engine.isSilent());
  EXPECT_EQ(engine.largestFrame(), kFrame);
  double peak = 0.0;
  for (int32_t k = 0; k < 40; ++k) {
    for (int32_t i = 0; i < kFrame; ++i) input[size_t(i)] = Input(k * kFrame + i);
    engine.Process(input.data(), left.data(), right.data(), kFrame);
    for (double x : left) peak = std::max(peak, std::fabs(x));
  }
  EXPECT_GT(peak, 1000.0);
}

}  // namespace
}  // namespace sparvelune
