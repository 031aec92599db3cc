// The setters through the host interface: clamps, the two-step range rule with its write-back,
// the couplings of the input delay and the grain duration, the reallocations and the reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include "host/pin_buffer.h"
#include "tests/effect/parameter_fixture.h"

namespace sparvelune {
namespace {

using testing::Changed;
using CallList = std::vector<std::array<int32_t, 2>>;
using Pair = std::array<double, 2>;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

class SetterTest : public testing::ParameterTest {
 protected:
  // Grain buffers all have grainCapacity samples.
  void ExpectGrainBuffersOf(int32_t capacity) {
    EXPECT_EQ(probe().grainCapacity(), capacity);
    for (const GrainVoice& slot : probe().grainSlots()) {
      EXPECT_EQ(slot.buffer().size(), capacity);
      EXPECT_TRUE(slot.IsFree());
    }
  }
};

TEST_F(SetterTest, GainRangeClampsWritesBackAndReportsOnce) {
  EXPECT_EQ(SetRange(ParamGainRange, -30, 30), (Pair{-24, 24}));
  EXPECT_EQ(GetRange(ParamGainRange), (Pair{-24, 24}));
  EXPECT_EQ(Calls(), CallList{Changed(ParamGainRange)});

  // Differs from the stored pair, so it counts, although the clamp gives the same values.
  host.ClearCalls();
  EXPECT_EQ(SetRange(ParamGainRange, -30, 30), (Pair{-24, 24}));
  EXPECT_EQ(Calls(), CallList{Changed(ParamGainRange)});
}

TEST_F(SetterTest, StoredValuesAgainReportNothing) {
  for (int32_t index = 3; index <= 9; ++index) {
    SCOPED_TRACE(index);
    const Pair stored = GetRange(index);
    // The caller's pair is written only where a bound changed.
    EXPECT_EQ(SetRange(index, stored[0], stored[1]), stored);
  }
  for (int32_t index : {1, 2, 10, 14}) SetInt(index, GetInt(index));
  for (int32_t index : {11, 12, 13, 15}) SetDouble(index, GetDouble(index));
  SetDouble(ParamMix, -0.0);  // equal to the stored 0
  EXPECT_TRUE(host.calls().empty());
}

TEST_F(SetterTest, LowBoundIsLimitedByTheOldHighBound) {
  // Pitch (0, 0) to (5, 7): the low bound may not pass the stored high bound 0.
  EXPECT_EQ(SetRange(ParamPitchRange, 5, 7), (Pair{0, 7}));
  EXPECT_EQ(GetRange(ParamPitchRange), (Pair{0, 7}));
  EXPECT_EQ(SetRange(ParamPitchRange, 5, 7), (Pair{5, 7}));
  EXPECT_EQ(GetRange(ParamPitchRange), (Pair{5, 7}));
  EXPECT_EQ(Calls(), (CallList{Changed(ParamPitchRange), Changed(ParamPitchRange)}));
}

TEST_F(SetterTest, RangeRuleCases) {
  struct Case {
    int32_t index;
    Pair request, stored;
  };
  const Case cases[] = {
      // Each bound clamped to its floor and ceiling.
      {3, {-100, 100}, {-24, 24}},    // gain
      {4, {-500, 500}, {-100, 100}},  // pan
      {6, {-13, 13}, {-12, 12}},      // pitch
      {7, {1, 200}, {5, 100}},        // sustain
      {8, {1, 200}, {5, 95}},         // attack/release
      // Inverted requests.
      {3, {10, -10}, {0, 0}},       // low stops at the old high 0, high rises to it
      {4, {-50, -80}, {-50, -50}},  // high below the new low becomes the low
      {8, {60, 50}, {50, 50}},      // low stops at the old high 50, high unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "index " << c.index << " request (" << c.request[0] << ", "
                                      << c.request[1] << ")");
    testing::ParameterEffect effect;
    EXPECT_EQ(effect.SetRange(c.index, c.request[0], c.request[1]), c.stored);
    EXPECT_EQ(effect.GetRange(c.index), c.stored);
    EXPECT_EQ(effect.Calls(), CallList{Changed(c.index)});
  }
}

// Hosts read a range's floor and ceiling from the parameter table instead of probing an
// instance for them (the command's parameter listing does): the widest request on a fresh
// instance must leave exactly those.
TEST(RangeLimitsTest, WidestRequestOnAFreshInstanceKeepsTheTablesFloorAndCeiling) {
  for (const ParameterEntry& entry : kParameters) {
    if (entry.kind != KindRange) continue;
    SCOPED_TRACE(entry.shortName);
    testing::ParameterEffect effect;
    EXPECT_EQ(effect.SetRange(entry.index, -1.0e300, 1.0e300), (Pair{entry.lower, entry.upper}));
    EXPECT_EQ(effect.GetRange(entry.index), (Pair{entry.lower, entry.upper}));
  }
}

TEST_F(SetterTest, GrainDurationHighBoundStaysWithin500AndTheDelayLowBound) {
  // delayMinMs 500: the ceiling is 500 ms, 24000 samples at 48 kHz.
  EXPECT_EQ(SetRange(ParamGrainDuration, 20, 800), (Pair{20, 500}));
  ExpectGrainBuffersOf(24000);
  EXPECT_EQ(Calls(), CallList{Changed(ParamGrainDuration)});

  // delayMinMs 300, set while the duration is still (20, 50): the ceiling is 300 ms.
  testing::ParameterEffect effect;
  effect.SetRange(ParamInputDelayRange, 300, 2000);
  EXPECT_EQ(effect.GetRange(ParamGrainDuration), (Pair{20, 50}));
  EXPECT_EQ(effect.SetRange(ParamGrainDuration, 20, 800), (Pair{20, 300}));
  EXPECT_EQ(PlugInProbe(effect.instance.get()).grainCapacity(), 14400);
}

TEST_F(SetterTest, LowBoundAloneAllocatesNothing) {
  const double* scratch = probe().grainSlots()[0].buffer().data();
  EXPECT_EQ(SetRange(ParamGrainDuration, 30, 50), (Pair{30, 50}));
  EXPECT_EQ(probe().grainSlots()[0].buffer().data(), scratch);
  EXPECT_EQ(Calls(), CallList{Changed(ParamGrainDuration)});
}

TEST_F(SetterTest, InputDelayLowBoundPullsTheGrainDurationDown) {
  struct Case {
    double delayLow;
    Pair duration;
    int32_t capacity;
  };
  const Case cases[] = {
      {30, {20, 30}, 1440},  // high bound follows the delay low bound
      {10, {10, 10}, 480},   // both bounds follow, the low one first
      {50, {20, 50}, 2400},  // equal to the high bound: untouched
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delayLow);
    testing::ParameterEffect effect;
    PlugInProbe p(effect.instance.get());
    const double* scratch = p.grainSlots()[0].buffer().data();
    EXPECT_EQ(effect.SetRange(ParamInputDelayRange, c.delayLow, 2000), (Pair{c.delayLow, 2000}));
    EXPECT_EQ(effect.GetRange(ParamInputDelayRange), (Pair{c.delayLow, 2000}));
    EXPECT_EQ(effect.GetRange(ParamGrainDuration), c.duration);
    EXPECT_EQ(p.grainCapacity(), c.capacity);
    for (const GrainVoice& slot : p.grainSlots()) EXPECT_EQ(slot.buffer().size(), c.capacity);
    if (c.duration[1] != 50) {
      EXPECT_NE(p.grainSlots()[0].buffer().data(), scratch);
      // The duration is reported before the delay, and the delay line is not touched.
      EXPECT_EQ(effect.Calls(),
                (CallList{Changed(ParamGrainDuration), Changed(ParamInputDelayRange)}));
    } else {
      EXPECT_EQ(effect.Calls(), CallList{Changed(ParamInputDelayRange)});
    }
  }
}

TEST_F(SetterTest, InputDelayHighBoundSizesTheDelayLineForTheFrameTheHostReportsNow) {
  host.config().streamFrameLength = 256;
  EXPECT_EQ(SetRange(ParamInputDelayRange, 500, 20000), (Pair{500, 10000}));
  EXPECT_EQ(GetRange(ParamInputDelayRange), (Pair{500, 10000}));
  EXPECT_EQ(probe().delayHistory(), 480000);
  EXPECT_EQ(probe().delayLine().size(), 480000 + 256);
  for (double x : probe().delayLine()) ASSERT_EQ(x, 0.0);
  EXPECT_EQ(Calls(), (CallList{{GetStreamFormat, 0}, Changed(ParamInputDelayRange)}));
  // The query carries a zeroed record of the effect's own.
  EXPECT_EQ(host.calls()[0].record, std::vector<uint8_t>(sizeof(StreamFormat), 0));

  // 20000 again differs from the stored 10000: the line is built again and reported.
  host.ClearCalls();
  host.config().streamFrameLength = 128;
  EXPECT_EQ(SetRange(ParamInputDelayRange, 500, 20000), (Pair{500, 10000}));
  EXPECT_EQ(probe().delayLine().size(), 480000 + 128);
  EXPECT_EQ(Calls(), (CallList{{GetStreamFormat, 0}, Changed(ParamInputDelayRange)}));
}

TEST_F(SetterTest, InputDelayBothBoundsReportOnceAfterTheDelayLine) {
  EXPECT_EQ(SetRange(ParamInputDelayRange, 40, 1000), (Pair{40, 1000}));
  EXPECT_EQ(GetRange(ParamGrainDuration), (Pair{20, 40}));
  EXPECT_EQ(probe().delayHistory(), 48000);
  EXPECT_EQ(
      Calls(),
      (CallList{Changed(ParamGrainDuration), {GetStreamFormat, 0}, Changed(ParamInputDelayRange)}));
}

TEST_F(SetterTest, MaxGrainsClampsAndReplacesTheSlots) {
  struct Step {
    int32_t request, stored;
    bool reported;
  };
  const Step steps[] = {{0, 1, true},      {500, 100, true},     {500, 100, true},
                        {100, 100, false}, {-7, 1, true},        {37, 37, true},
                        {37, 37, false},   {INT32_MIN, 1, true}, {INT32_MAX, 100, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.request);
    host.ClearCalls();
    const GrainVoice* slots = probe().grainSlots().data();
    SetInt(ParamMaxGrains, step.request);
    EXPECT_EQ(GetInt(ParamMaxGrains), step.stored);
    EXPECT_EQ(probe().grainSlots().size(), step.stored);
    for (const GrainVoice& slot : probe().grainSlots()) {
      EXPECT_EQ(slot.buffer().size(), probe().grainCapacity());
      EXPECT_TRUE(slot.IsFree());
    }
    // A reported change has replaced the slot array, also when the count stayed.
    EXPECT_EQ(probe().grainSlots().data() != slots, step.reported);
    EXPECT_EQ(Calls(), step.reported ? CallList{Changed(ParamMaxGrains)} : CallList{});
  }
}

TEST_F(SetterTest, ScalarsClampAndLeaveTheCallersValue) {
  struct Case {
    int32_t index;
    double request, stored;
  };
  const Case cases[] = {
      {11, 1.5, 1},     {11, -0.2, 0},  {11, 0.25, 0.25}, {12, 7, 1},         {12, kInf, 1},
      {13, -kInf, 0},   {13, 0.5, 0.5}, {15, 0, 0.1},     {15, 10000, 4000},  {15, -kInf, 0.1},
      {15, kInf, 4000}, {15, 0.1, 0.1}, {12, -1e-300, 0}, {15, 4000.5, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "index " << c.index << " request " << c.request);
    testing::ParameterEffect effect;
    double value = c.request;
    effect.instance->SetParameter(c.index, &value, 0);
    EXPECT_EQ(effect.GetDouble(c.index), c.stored);
    EXPECT_EQ(std::memcmp(&value, &c.request, sizeof value), 0);
    EXPECT_EQ(effect.Calls(), CallList{Changed(c.index)});
  }
}

TEST_F(SetterTest, SwitchesStoreAnyValue) {
  for (int32_t index : {1, 2, 14}) {
    SCOPED_TRACE(index);
    for (int32_t value : {5, -1, INT32_MIN, 1, 0}) {
      host.ClearCalls();
      SetInt(index, value);
      EXPECT_EQ(GetInt(index), value);
      EXPECT_EQ(Calls(), CallList{Changed(index)});
    }
  }
  // Stored unchanged: the sample loop treats any nonzero value as on.
  SetInt(ParamBypass, 5);
  EXPECT_EQ(probe().settings().bypass, 5);
}

TEST_F(SetterTest, NaNRequestsAreIgnored) {
  for (int32_t index : {11, 12, 13, 15}) {
    SCOPED_TRACE(index);
    const double before = GetDouble(index);
    SetDouble(index, kNaN);
    SetDouble(index, -kNaN);
    EXPECT_EQ(GetDouble(index), before);
  }
  for (int32_t index = 3; index <= 9; ++index) {
    SCOPED_TRACE(index);
    const Pair before = GetRange(index);
    const Pair pair = SetRange(index, kNaN, kNaN);
    EXPECT_TRUE(std::isnan(pair[0]) && std::isnan(pair[1]));
    EXPECT_EQ(GetRange(index), before);
  }
  EXPECT_TRUE(host.calls().empty());

  // A NaN bound is ignored; the other bound of the same request still counts.
  const Pair high = SetRange(ParamGainRange, kNaN, 10);
  EXPECT_TRUE(std::isnan(high[0]));
  EXPECT_EQ(high[1], 10);
  EXPECT_EQ(GetRange(ParamGainRange), (Pair{-12, 10}));
  const Pair low = SetRange(ParamGainRange, -5, kNaN);
  EXPECT_EQ(low[0], -5);
  EXPECT_TRUE(std::isnan(low[1]));
  EXPECT_EQ(GetRange(ParamGainRange), (Pair{-5, 10}));
  EXPECT_EQ(Calls(), (CallList{Changed(ParamGainRange), Changed(ParamGainRange)}));

  // No NaN reaches a derived size.
  host.ClearCalls();
  SetRange(ParamGrainDuration, kNaN, 40);
  EXPECT_EQ(probe().grainCapacity(), 1920);
  SetRange(ParamInputDelayRange, kNaN, 1000);
  EXPECT_EQ(probe().delayHistory(), 48000);
  EXPECT_EQ(
      Calls(),
      (CallList{Changed(ParamGrainDuration), {GetStreamFormat, 0}, Changed(ParamInputDelayRange)}));
}

TEST_F(SetterTest, InfiniteBoundsClampLikeOtherValues) {
  EXPECT_EQ(SetRange(ParamGainRange, -kInf, kInf), (Pair{-24, 24}));
  EXPECT_EQ(SetRange(ParamPanRange, kInf, -kInf), (Pair{100, 100}));
  EXPECT_EQ(SetRange(ParamInputDelayRange, -kInf, kInf), (Pair{0, 10000}));
  EXPECT_EQ(probe().delayHistory(), 480000);
  EXPECT_EQ(SetRange(ParamGrainDuration, -kInf, kInf),
            (Pair{0, 0}));  // capped by the delay low bound 0
}

// The input delay's low bound below the grain duration's 5 ms floor leaves the stored
// duration inverted (low above high). The values stay as the setters make them; the grain
// buffers are sized by the high bound, which the grain engine limits each grain to.
TEST_F(SetterTest, DelayLowBoundBelowTheDurationFloorLeavesAnInvertedDuration) {
  struct Case {
    double delayLow;
    Pair duration;
    int32_t capacity;
  };
  const Case cases[] = {{2, {5, 2}, 96}, {0, {5, 0}, 0}, {4.99, {5, 4.99}, 240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delayLow);
    testing::ParameterEffect effect;
    PlugInProbe p(effect.instance.get());
    effect.SetRange(ParamInputDelayRange, c.delayLow, 2000);
    EXPECT_EQ(effect.GetRange(ParamGrainDuration), c.duration);
    EXPECT_EQ(p.grainCapacity(), c.capacity);
    EXPECT_EQ(p.grainSlots()[0].buffer().size(), c.capacity);
    EXPECT_EQ(effect.Calls(),
              (CallList{Changed(ParamGrainDuration), Changed(ParamInputDelayRange)}));

    // A later request cannot lift the high bound above the delay low bound; its low bound
    // stops at that old high bound.
    EXPECT_EQ(effect.SetRange(ParamGrainDuration, 20, 50), (Pair{c.delayLow, c.delayLow}));
  }
}

// At each report the host can already read the new value, with the buffers sized for it.
TEST_F(SetterTest, ReportsComeAfterTheValueAndItsBuffers) {
  std::vector<std::string> seen;
  host.SetObserver([&](const host::HostCall& call) {
    if (call.code != ParameterChanged) return;
    PlugInProbe p(instance.get());
    std::ostringstream state;
    state << call.a << ": duration " << p.settings().durationMs.low << ".."
          << p.settings().durationMs.high << " capacity " << p.grainCapacity() << "/"
          << p.grainSlots()[0].buffer().size() << ", delay " << p.settings().delayMs.low << ".."
          << p.settings().delayMs.high << " history " << p.delayHistory() << "/"
          << p.delayLine().size() << ", grains " << p.settings().maxGrains << "/"
          << p.grainSlots().size();
    seen.push_back(state.str());
  });
  SetRange(ParamInputDelayRange, 30, 3000);
  SetInt(ParamMaxGrains, 4);
  host.SetObserver(nullptr);
  const std::vector<std::string> expected = {
      "9: duration 20..30 capacity 1440/1440, delay 30..2000 history 96000/96512, grains 10/10",
      "5: duration 20..30 capacity 1440/1440, delay 30..3000 history 144000/144512, grains 10/10",
      "10: duration 20..30 capacity 1440/1440, delay 30..3000 history 144000/144512, grains 4/4",
  };
  EXPECT_EQ(seen, expected);
}

// The same settings played: whatever grains the engine makes of an inverted duration with
// grain buffers of 96 or 0 samples, the frames stay finite (and clean under the sanitizers).
TEST_F(SetterTest, InvertedDurationPlaysSafely) {
  for (const double delayLow : {2.0, 0.0}) {
    SCOPED_TRACE(delayLow);
    testing::ParameterEffect effect;
    effect.SetRange(ParamInputDelayRange, delayLow, 20);
    effect.SetDouble(ParamGrainsPerSecond, 4000);
    effect.SetInt(ParamMaxGrains, 100);
    effect.SetDouble(ParamFeedback, 0.5);
    effect.instance->Start();
    host::Frame frame(host::SampleFormat::Float64, host::SampleFormat::Float64, 512);
    for (int32_t i = 0; i < 512; ++i) frame.input.Set(i, (i % 32) * 1000.0 - 16000.0);
    for (int n = 0; n < 20; ++n) {
      ASSERT_EQ(frame.Process(effect.instance.get(), 512), 1);
      for (int32_t i = 0; i < 512; ++i) {
        ASSERT_TRUE(std::isfinite(frame.left.Get(i)) && std::isfinite(frame.right.Get(i)));
      }
    }
  }
}

}  // namespace
}  // namespace sparvelune
