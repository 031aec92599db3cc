// The engine's state: derived sizes, Start, rate and frame-size changes, the generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "host/host.h"
#include "host/pin_buffer.h"
#include "support/linked_module.h"
#include "support/plug_in_probe.h"

namespace sparvelune {
namespace {

using host::Host;
using host::HostCall;

// Checks the engine's state through a probe, against a host whose answers each test sets. Create
// writes the rate and frame length into the host's configuration before it loads the effect, so
// construction already sees them. Tests then change the configuration or call the effect, and
// compare the probed sizes, buffer addresses and smoothing memory with the calls the host
// recorded. Create overwrites the effect pointer without unloading, so a test that loads again
// must first unload the old effect.
class EngineState : public ::testing::Test {
 protected:
  VXEffect* Create(int32_t rate, int32_t streamFrameLength = 512) {
    host.config().sampleRate = rate;
    host.config().streamFrameLength = streamFrameLength;
    effect = host.Load();
    return effect;
  }
  ~EngineState() override {
    // This body runs before the members are destroyed, so the host and its module still exist when
    // the effect is unloaded.
    if (effect != nullptr) host.Unload(effect);
  }
  PlugInProbe probe() const { return PlugInProbe(effect); }

  static bool AllZero(const SampleBuffer& buffer) {
    // An empty buffer also passes, which the rows without any history or frame room rely on; a NaN
    // would fail.
    return std::all_of(buffer.begin(), buffer.end(), [](double x) { return x == 0.0; });
  }
  // Sizes always match the buffers.
  void ExpectConsistent() const {
    const PlugInProbe p = probe();
    EXPECT_EQ(p.delayHistory() + p.delayFrameRoom(), p.delayLine().size());
    // The assertion ends only this helper, not the test that called it.
    ASSERT_EQ(p.settings().maxGrains, p.grainSlots().size());
    for (const GrainVoice& slot : p.grainSlots())
      EXPECT_EQ(p.grainCapacity(), slot.buffer().size());
  }

  // The host is built from the module, so the module must be declared first; it is then also
  // destroyed last.
  host::Module module = testing::LinkedModule();
  Host host{module};
  VXEffect* effect = nullptr;
};

TEST_F(EngineState, DerivedSizesFollowTheRateAndTheReportedFrameLength) {
  struct Case {
    int32_t rate, frameLength;
    int32_t capacity, history, line;
  };
  // Capacity is 50 ms of samples and history 2000 ms: at 44100 Hz that is 2205 and 88200. The line
  // adds the frame length when it is positive, 88200 + 512 = 88712.
  const Case cases[] = {
      {44100, 512, 2205, 88200, 88712},
      {48000, 512, 2400, 96000, 96512},
      {48000, 0, 2400, 96000, 96000},    // a host that leaves the record untouched
      {48000, -64, 2400, 96000, 96000},  // a negative length leaves no room
      {0, 512, 0, 0, 512},
      {-44100, 512, 0, 0, 512},  // a negative rate gives empty buffers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rate " << c.rate << ", frame " << c.frameLength);
    Create(c.rate, c.frameLength);
    EXPECT_EQ(c.capacity, probe().grainCapacity());
    EXPECT_EQ(c.history, probe().delayHistory());
    EXPECT_EQ(c.line, probe().delayLine().size());
    // The slot count does not depend on the rate: at rate 0 there are still ten slots, each with
    // an empty buffer.
    EXPECT_EQ(10, probe().grainSlots().size());
    EXPECT_TRUE(AllZero(probe().delayLine()));
    for (const GrainVoice& slot : probe().grainSlots()) EXPECT_TRUE(slot.IsFree());
    ExpectConsistent();
    host.Unload(effect);
    // Without this the fixture's destructor would unload the last row's effect a second time.
    effect = nullptr;
  }
}

// The instance is made, silent: every buffer empty, so every size matches, and silence out.
TEST_F(EngineState, SizesBeyondTheInt32RangeCannotBeAllocated) {
  host.config().sampleRate = 2147483647;  // 2000 ms of history at this rate exceed int32
  effect = host.Load();
  ASSERT_NE(nullptr, effect);
  EXPECT_TRUE(probe().silent());
  EXPECT_EQ(0, probe().delayLine().size());
  EXPECT_EQ(0, probe().grainCapacity());
  for (const GrainVoice& slot : probe().grainSlots()) EXPECT_EQ(0, slot.buffer().size());
  // The rate is unchanged, so another Start must leave the instance silent.
  effect->Start();
  EXPECT_TRUE(probe().silent());
  host::Frame frame(host::SampleFormat::Float64, host::SampleFormat::Float64, 512);
  frame.input.Fill(1000.0);
  // Prefilled with a value other than zero, so the zeros below show that Process wrote the output
  // and did not just skip it.
  frame.left.Fill(1.0);
  frame.Process(effect, 512);
  for (int32_t i = 0; i < 512; ++i) ASSERT_EQ(0.0, frame.left.Get(i));
}

TEST_F(EngineState, StartChoosesFullScaleFromTheSampleWidth) {
  struct Case {
    int32_t width;
    double fullScale;
  };
  Create(44100);
  // Only width 2 selects the large scale, 2^31 - 256; zero, negative and other widths fall back to
  // 32768.
  for (const Case& c : {Case{0, 32768.0}, Case{1, 32768.0}, Case{2, 2147483392.0}, Case{3, 32768.0},
                        Case{-2, 32768.0}}) {
    host.config().sampleWidth = c.width;
    effect->Start();
    EXPECT_EQ(c.fullScale, probe().fullScale()) << "width " << c.width;
    // Compared exactly: 2147483392 is no power of two, so its reciprocal is rounded and must be
    // rounded the same way here.
    EXPECT_EQ(1.0 / c.fullScale, probe().invFullScale());
  }
}

TEST_F(EngineState, SmoothingMemoryStartsAtTheRangeMidpoints) {
  Create(44100);
  // Construction already gives Start's values, so a frame before Start is defined.
  for (bool started : {false, true}) {
    SCOPED_TRACE(started ? "after Start" : "after construction");
    if (started) effect->Start();
    const PlugInProbe p = probe();
    EXPECT_EQ(-6.0, p.prevGainDb());
    EXPECT_EQ(0.0, p.prevPan());
    EXPECT_EQ(0.0, p.prevPitchSemitones());
    EXPECT_EQ(0.5, p.prevSustain());
    EXPECT_EQ(0.5, p.prevAttackRelease());
    // The midpoint is 35 ms, and 35 * 44.1 = 1543.5 samples.
    EXPECT_EQ(1544, p.prevDurationSamples());  // 1543.5 rounded up
    EXPECT_EQ(1250.0, p.prevDelayMs());
    EXPECT_EQ(0.0, p.feedbackSample());
    EXPECT_EQ(32768.0, p.fullScale());
  }
}

TEST_F(EngineState, StartAsksWidthThenStreamFormatAndClearsTheRun) {
  Create(44100);
  // Differs from the 512 used at creation, so Start has to resize the line from 88712 to 88456
  // samples.
  host.config().streamFrameLength = 256;
  host.ClearCalls();
  effect->Start();
  ASSERT_EQ(2u, host.calls().size());
  EXPECT_EQ(GetSampleWidth, host.calls()[0].code);
  EXPECT_EQ(1, host.calls()[0].a);
  EXPECT_EQ(0, host.calls()[0].b);
  EXPECT_EQ(GetStreamFormat, host.calls()[1].code);
  EXPECT_EQ(88200 + 256, probe().delayLine().size()) << "sized for the length reported now";

  // Buffers that still fit are kept and cleared, not built again.
  const double* firstSlot = probe().grainSlots()[0].buffer().data();
  // Both addresses are taken after the first Start, because that one changed the line's size; the
  // second finds the same length.
  const double* line = probe().delayLine().data();
  effect->Start();
  EXPECT_EQ(2205, probe().grainCapacity());
  EXPECT_EQ(88200, probe().delayHistory());
  EXPECT_EQ(firstSlot, probe().grainSlots()[0].buffer().data()) << "slot buffers are kept";
  EXPECT_EQ(line, probe().delayLine().data()) << "the delay line is kept";
  EXPECT_TRUE(AllZero(probe().delayLine()));
  ExpectConsistent();
}

TEST_F(EngineState, StartSeedsTheGeneratorFromTheCalendarTime) {
  Create(44100);
  const auto before = static_cast<uint32_t>(std::time(nullptr));
  effect->Start();
  const auto after = static_cast<uint32_t>(std::time(nullptr));
  // Read before any frame is processed, since each draw advances the state. Taking the time on
  // both sides allows for the second changing during Start.
  const uint32_t seed = host::ExtensionOf(effect)->RandomState();
  EXPECT_LE(before, seed);
  EXPECT_GE(after, seed);
}

TEST(RandomGenerator, KnownSeedGivesTheKnownSequence) {
  RandomGenerator random(1);
  // These are the numbers rand() of the Microsoft C runtime gives after srand(1). One generator
  // makes them all, so their order matters.
  for (int32_t expected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358}) {
    EXPECT_EQ(expected, random.Next());
  }
}

TEST_F(EngineState, SampleRateChangedActsOnlyOnANewRateWithFlagOne) {
  Create(44100);
  const double* line = probe().delayLine().data();
  const double* slot = probe().grainSlots()[0].buffer().data();
  host.ClearCalls();
  // The current rate with flag 1, then a new rate with flags 0 and 2: the flag must equal 1, not
  // merely be nonzero.
  for (auto [rate, flag] : {std::pair{44100, 1}, std::pair{48000, 0}, std::pair{48000, 2}}) {
    effect->SampleRateChanged(rate, flag);
  }
  EXPECT_TRUE(host.calls().empty());
  EXPECT_EQ(44100, probe().sampleRate());
  EXPECT_EQ(line, probe().delayLine().data());
  EXPECT_EQ(slot, probe().grainSlots()[0].buffer().data());

  effect->SampleRateChanged(48000, 1);
  EXPECT_EQ(48000, probe().sampleRate());
  EXPECT_EQ(2400, probe().grainCapacity());
  EXPECT_EQ(96000, probe().delayHistory());
  // Only the stream format is asked for again; the sample width is left to Start.
  ASSERT_EQ(1u, host.calls().size());
  EXPECT_EQ(GetStreamFormat, host.calls()[0].code);
  EXPECT_TRUE(AllZero(probe().delayLine()));
  for (const GrainVoice& s : probe().grainSlots()) EXPECT_TRUE(s.IsFree());
  // The 35 ms midpoint would be 1680 samples at 48000 Hz, but the memory is not rescaled.
  EXPECT_EQ(1544, probe().prevDurationSamples()) << "kept in samples of the old rate";
  ExpectConsistent();
}

TEST_F(EngineState, FrameSizeChangedRecordsANewLengthAndReportsIndexZero) {
  Create(44100);
  const int32_t line = probe().delayLine().size();
  host.ClearCalls();
  effect->FrameSizeChanged(256, 0);
  effect->FrameSizeChanged(512, 1);  // the current size
  EXPECT_TRUE(host.calls().empty());

  effect->FrameSizeChanged(256, 1);
  // The repeat matches the length just recorded, so the host still hears of one change only.
  effect->FrameSizeChanged(256, 1);
  EXPECT_EQ(256, probe().frameSize());
  ASSERT_EQ(1u, host.calls().size());
  EXPECT_EQ(ParameterChanged, host.calls()[0].code);
  EXPECT_EQ(0, host.calls()[0].a);
  EXPECT_EQ(0, host.calls()[0].b);
  EXPECT_EQ(line, probe().delayLine().size()) << "nothing is resized";
}

}  // namespace
}  // namespace sparvelune
