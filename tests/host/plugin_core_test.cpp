// The plug-in core, where the hosted effect can be read: the order in which the values that
// reallocate reach it through the main thread, and the values a coupling held back coming
// back to the host's.
#include "host/plugin_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core_test_values.h"
#include "host/note_values.h"
#include "host/plugin_state.h"
#include "support/core_block.h"

namespace sparvelune::host {
namespace {

class CoreTest : public ::testing::Test, protected testing::CoreBlock {
 protected:
  CoreTest() : CoreBlock(std::vector<float>(kBlock, 0.25f)), core(1, kMainThread) {}

  void Set(int32_t parameter, double low, double high) {
    const size_t position = PositionOf(parameter);
    core.SetValue(position, low);
    if (kParameters[static_cast<size_t>(parameter)].kind == KindRange) {
      core.SetValue(position + 1, high);
    }
  }
  void Set(int32_t parameter, double value) { Set(parameter, value, value); }

  void Blocks(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) core.Process(block, kBlock);
  }
  // Renders until a request reaches the main thread, carries it out and renders on.
  void Settle() {
    Blocks(kSettleBlocks);
    EXPECT_TRUE(core.lent());
    EXPECT_TRUE(core.ServiceMainThread());
    Blocks(1);
    EXPECT_FALSE(core.lent());
  }

  Pair Stored(int32_t parameter) {
    double value[2] = {0.0, 0.0};
    if (kParameters[static_cast<size_t>(parameter)].kind == KindRange) {
      core.effect()->GetParameter(parameter, value);
      return {value[0], value[1]};
    }
    if (kParameters[static_cast<size_t>(parameter)].kind == KindDouble) {
      core.effect()->GetParameter(parameter, value);
      return {value[0], value[0]};
    }
    int32_t whole = 0;
    core.effect()->GetParameter(parameter, &whole);
    return {double(whole), double(whole)};
  }

  PlugInCore core;
};

TEST_F(CoreTest, ReallocatingValuesWaitForTheMainThreadOthersApplyAtOnce) {
  core.Prepare(kRate, kBlock);
  Set(ParamInputDelayRange, 30.0, 3000.0);
  Set(ParamGrainDuration, 10.0, 20.0);
  Set(ParamMaxGrains, 50.0);
  Set(ParamMix, 0.3);
  Blocks(1);
  EXPECT_EQ(Stored(ParamMix), (Pair{0.3, 0.3}));
  EXPECT_EQ(Stored(ParamInputDelayRange), (Pair{500.0, 2000.0}));  // the old values play on
  EXPECT_EQ(Stored(ParamGrainDuration), (Pair{20.0, 50.0}));
  EXPECT_EQ(Stored(ParamMaxGrains), (Pair{10.0, 10.0}));
  EXPECT_FALSE(core.ServiceMainThread());  // nothing handed over before the settle time
  Settle();
  EXPECT_EQ(Stored(ParamInputDelayRange), (Pair{30.0, 3000.0}));
  EXPECT_EQ(Stored(ParamGrainDuration), (Pair{10.0, 20.0}));
  EXPECT_EQ(Stored(ParamMaxGrains), (Pair{50.0, 50.0}));
  EXPECT_FALSE(core.ServiceMainThread());
}

TEST_F(CoreTest, ASweepIsAppliedOnceWithItsLastValue) {
  core.Prepare(kRate, kBlock);
  int handovers = 0;
  for (int step = 0; step <= 50; ++step) {  // half a second, a step every 10 ms
    Set(ParamInputDelayRange, 500.0, 2000.0 + 20.0 * step);
    Blocks(1);
    handovers += core.ServiceMainThread() ? 1 : 0;
    EXPECT_EQ(Stored(ParamInputDelayRange), (Pair{500.0, 2000.0}));
  }
  Settle();
  EXPECT_EQ(handovers, 0);
  EXPECT_EQ(Stored(ParamInputDelayRange), (Pair{500.0, 3000.0}));
}

// The duration follows the delay's low bound down, and back up to the host's value.
TEST_F(CoreTest, ACoupledValueEndsWhereTheHostSetIt) {
  struct Step {
    Pair delay;
    Pair duration;  // what the host sets
    Pair stored;    // what the effect ends with
  };
  const Step steps[] = {
      {{30, 2000}, {20, 50}, {20, 30}},   // the low delay bound caps the duration
      {{500, 2000}, {20, 50}, {20, 50}},  // raised again: the duration comes back
      {{10, 2000}, {20, 50}, {10, 10}},   // below the duration's low bound as well
      {{3, 2000}, {20, 50}, {5, 3}},  // below the floor: as the effect keeps it, not asked again
      {{400, 2000}, {20, 50}, {20, 50}},
      {{400, 2000}, {300, 450}, {300, 400}},  // the host's value above the delay's bound
      {{600, 2000}, {300, 450}, {300, 450}},
  };
  core.Prepare(kRate, kBlock);
  for (const Step& step : steps) {
    Set(ParamInputDelayRange, step.delay.low, step.delay.high);
    Set(ParamGrainDuration, step.duration.low, step.duration.high);
    Settle();
    EXPECT_EQ(Stored(ParamGrainDuration), step.stored) << step.delay.low;
    Blocks(20);  // settled: nothing more is handed over
    EXPECT_FALSE(core.lent());
  }
}

TEST_F(CoreTest, ARangeMovedAboveItsHighBoundArrivesWhole) {
  core.Prepare(kRate, kBlock);
  Set(ParamPitchRange, 5.0, 7.0);
  Blocks(1);
  EXPECT_EQ(Stored(ParamPitchRange), (Pair{5.0, 7.0}));
  Set(ParamGainRange, 3.0, 9.0);  // wholly above the stored high bound 0
  Blocks(1);
  EXPECT_EQ(Stored(ParamGainRange), (Pair{3.0, 9.0}));
}

// Deactivation finishes what the audio thread handed over; activation brings what it held.
TEST_F(CoreTest, DeactivationAndActivationCarryPendingValues) {
  core.Prepare(kRate, kBlock);
  Set(ParamMaxGrains, 20.0);
  Blocks(kSettleBlocks);
  ASSERT_TRUE(core.lent());
  core.Release();
  EXPECT_EQ(Stored(ParamMaxGrains), (Pair{20.0, 20.0}));
  Set(ParamInputDelayRange, 100.0, 1000.0);  // while inactive
  core.Prepare(kRate, kBlock);
  EXPECT_EQ(Stored(ParamInputDelayRange), (Pair{100.0, 1000.0}));
  EXPECT_EQ(Stored(ParamGrainDuration), (Pair{20.0, 50.0}));
  Set(ParamGrainDuration, 40.0, 80.0);
  Blocks(2);
  core.Release();                   // not handed over yet: applied at the next activation
  core.Prepare(kRate, kBlock * 2);  // another block length: a new effect, every value
  EXPECT_EQ(Stored(ParamGrainDuration), (Pair{40.0, 80.0}));
  EXPECT_EQ(Stored(ParamInputDelayRange), (Pair{100.0, 1000.0}));
  EXPECT_EQ(Stored(ParamMaxGrains), (Pair{20.0, 20.0}));
}

// Synced, the delay and duration ranges are the note values at the tempo (120 BPM until the
// host gives one); a new tempo is applied again through the settle rule, and the millisecond
// values return when sync is switched off.
TEST_F(CoreTest, TempoSyncConvertsNoteValuesAndFollowsTheTempoThroughTheSettleRule) {
  const size_t sync = PositionOf(kSyncParameter), delay = PositionOf(kDelayNoteParameter),
               duration = PositionOf(kDurationNoteParameter);
  core.SetValue(sync, 1.0);
  core.SetValue(delay, FindNoteValue("1/8"));
  core.SetValue(delay + 1, FindNoteValue("1/2"));
  core.SetValue(duration, FindNoteValue("1/64"));
  core.SetValue(duration + 1, FindNoteValue("1/32."));
  core.Prepare(kRate, kBlock);
  EXPECT_EQ(Stored(ParamInputDelayRange), (Pair{250.0, 1000.0}));  // 120 BPM
  EXPECT_EQ(Stored(ParamGrainDuration), (Pair{31.25, 93.75}));
  core.SetTempo(96.0);
  Blocks(2);
  EXPECT_EQ(Stored(ParamInputDelayRange), (Pair{250.0, 1000.0}));  // settling
  Settle();
  EXPECT_EQ(Stored(ParamInputDelayRange), (Pair{312.5, 1250.0}));
  EXPECT_EQ(Stored(ParamGrainDuration), (Pair{39.0625, 117.1875}));
  core.SetTempo(96.0);  // the same tempo again: nothing to apply
  Blocks(kSettleBlocks + 1);
  EXPECT_FALSE(core.lent());
  core.SetTempo(std::nan(""));  // no tempo: 120 BPM
  Settle();
  EXPECT_EQ(Stored(ParamInputDelayRange), (Pair{250.0, 1000.0}));
  core.SetValue(sync, 0.0);
  Settle();
  EXPECT_EQ(Stored(ParamInputDelayRange), (Pair{500.0, 2000.0}));
  EXPECT_EQ(Stored(ParamGrainDuration), (Pair{20.0, 50.0}));
}

// The tempo values go into a state only when one differs from its default, so a state that
// uses no tempo sync holds the 23 entries plug-ins without tempo sync wrote and read.
TEST(PluginState, TempoValuesAreWrittenOnlyWhenUsedAndReadBack) {
  ValueSet values = DefaultValueSet();
  EXPECT_EQ(EncodeState(values).size(), 16u + 23u * 12u + 4u);
  values[PositionOf(kDelayNoteParameter) + 1] = 20.0;
  const std::vector<uint8_t> bytes = EncodeState(values);
  EXPECT_EQ(bytes.size(), 16u + 28u * 12u + 4u);
  size_t at = 0;
  const StateReader read = [&](void* buffer, uint64_t size) -> int64_t {
    const size_t n = std::min<size_t>(size, bytes.size() - at);
    std::memcpy(buffer, bytes.data() + at, n);
    at += n;
    return static_cast<int64_t>(n);
  };
  ValueSet decoded = DefaultValueSet();
  ASSERT_TRUE(DecodeState(read, decoded));
  EXPECT_EQ(decoded, values);
}

TEST(PluginState, AReaderErrorOrAnEarlyEndRefusesTheState) {
  const std::vector<uint8_t> bytes = EncodeState(DefaultValueSet());
  ValueSet values = DefaultValueSet();
  values[0] = 1.0;
  size_t position = 0;
  const StateReader failing = [&](void* buffer, uint64_t size) -> int64_t {
    if (position >= 20) return -1;
    const size_t n = std::min<size_t>(size, 4);
    std::memcpy(buffer, bytes.data() + position, n);
    position += n;
    return static_cast<int64_t>(n);
  };
  EXPECT_FALSE(DecodeState(failing, values));
  EXPECT_EQ(values[0], 1.0);
  const StateReader tooMuch = [&](void*, uint64_t size) -> int64_t {
    return static_cast<int64_t>(size + 1);  // claims more than asked for
  };
  EXPECT_FALSE(DecodeState(tooMuch, values));
}

}  // namespace
}  // namespace sparvelune::host
