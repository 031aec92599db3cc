// The plug-in core's two threads in the orders that matter, each first forced step by step,
// then run free on two threads (the ThreadSanitizer build, scripts/test.d/35-tsan.sh,
// checks those runs): a hand-over to the main thread while the main thread loads a state, and a
// reset while a value settles.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "core_test_values.h"
#include "host/plugin_core.h"
#include "host/plugin_state.h"
#include "support/core_block.h"

namespace sparvelune::host {
namespace {

std::vector<float> Sine() {
  std::vector<float> signal(kBlock);
  for (uint32_t i = 0; i < kBlock; ++i) signal[i] = float(0.4 * std::sin(0.05 * i));
  return signal;
}

class Audio : public testing::CoreBlock {
 public:
  Audio() : CoreBlock(Sine()) {}
  // One block; true if every sample is finite.
  bool Run(PlugInCore& core) {
    core.Process(block, kBlock);
    for (uint32_t i = 0; i < kBlock; ++i) {
      if (!std::isfinite(left[i]) || !std::isfinite(right[i])) return false;
    }
    return true;
  }
};

Pair Stored(const PlugInCore& core, int32_t parameter) {
  double value[2] = {0.0, 0.0};
  if (Parameter(parameter).kind == KindInteger) {
    int32_t whole = 0;
    core.effect()->GetParameter(parameter, &whole);
    return {double(whole), double(whole)};
  }
  core.effect()->GetParameter(parameter, value);
  return {value[0], value[1]};
}

StateReader ReaderOf(const std::vector<uint8_t>& bytes, size_t& at) {
  return [&bytes, &at](void* buffer, uint64_t size) -> int64_t {
    const size_t n = std::min<size_t>(size, bytes.size() - at);
    std::memcpy(buffer, bytes.data() + at, n);
    at += n;
    return static_cast<int64_t>(n);
  };
}

// A state that sets the delay range and the number of grains.
std::vector<uint8_t> StateWith(double delayLow, double delayHigh, double grains) {
  ValueSet values = DefaultValueSet();
  values[PositionOf(ParamInputDelayRange)] = delayLow;
  values[PositionOf(ParamInputDelayRange) + 1] = delayHigh;
  values[PositionOf(ParamMaxGrains)] = grains;
  return EncodeState(values);
}

// The main thread loads a state while it holds the effect for a hand-over: the hand-over ends
// with the values it carried, and the loaded ones follow through the settle rule.
TEST(PlugInCoreThreads, AStateLoadedDuringAHandOverArrivesAfterIt) {
  PlugInCore core(1, kMainThread);
  Audio audio;
  core.Prepare(kRate, kBlock);
  core.SetValue(PositionOf(ParamMaxGrains), 20.0);
  for (uint32_t k = 0; k < kSettleBlocks && !core.lent(); ++k) ASSERT_TRUE(audio.Run(core));
  ASSERT_TRUE(core.lent());
  const std::vector<uint8_t> state = StateWith(100.0, 900.0, 30.0);
  size_t at = 0;
  ASSERT_TRUE(core.LoadState(ReaderOf(state, at)));  // main thread, effect lent out
  ASSERT_TRUE(core.ServiceMainThread());
  EXPECT_EQ(Stored(core, ParamMaxGrains), (Pair{20.0, 20.0}));  // the hand-over's value
  ASSERT_TRUE(audio.Run(core));  // the effect back: the loaded values start to settle
  ASSERT_FALSE(core.lent());
  for (uint32_t k = 0; k < kSettleBlocks && !core.lent(); ++k) ASSERT_TRUE(audio.Run(core));
  ASSERT_TRUE(core.lent());
  ASSERT_TRUE(core.ServiceMainThread());
  ASSERT_TRUE(audio.Run(core));
  EXPECT_EQ(Stored(core, ParamMaxGrains), (Pair{30.0, 30.0}));
  EXPECT_EQ(Stored(core, ParamInputDelayRange), (Pair{100.0, 900.0}));
}

// A reset while a value settles goes to the main thread at once and takes the settling value
// with it: afterwards the effect plays exactly as one started with that value and the seed.
TEST(PlugInCoreThreads, AResetDuringASettleStartsAfreshWithTheSettlingValue) {
  const auto render = [](PlugInCore& core, Audio& audio) {
    std::vector<float> rendered;
    for (int k = 0; k < 30; ++k) {
      EXPECT_TRUE(audio.Run(core));
      core.ServiceMainThread();
      rendered.insert(rendered.end(), audio.left.begin(), audio.left.end());
    }
    return rendered;
  };
  const auto setUp = [](PlugInCore& core) {
    core.SetValue(PositionOf(ParamInputDelayRange), 10.0);
    core.SetValue(PositionOf(ParamGrainsPerSecond), 800.0);
    core.SetValue(kSeedPosition, 21.0);
  };
  PlugInCore reference(1, kMainThread);
  Audio referenceAudio;
  setUp(reference);
  reference.SetValue(PositionOf(ParamMaxGrains), 40.0);
  reference.Prepare(kRate, kBlock);
  const std::vector<float> expected = render(reference, referenceAudio);

  PlugInCore core(1, kMainThread);
  Audio audio;
  setUp(core);
  core.Prepare(kRate, kBlock);
  for (int k = 0; k < 5; ++k) ASSERT_TRUE(audio.Run(core));
  core.SetValue(PositionOf(ParamMaxGrains), 40.0);
  ASSERT_TRUE(audio.Run(core));  // settling
  ASSERT_FALSE(core.lent());
  core.Reset();
  ASSERT_TRUE(audio.Run(core));  // handed over with the reset: the dry mix
  ASSERT_TRUE(core.lent());
  ASSERT_TRUE(core.ServiceMainThread());
  EXPECT_EQ(Stored(core, ParamMaxGrains), (Pair{40.0, 40.0}));
  EXPECT_EQ(render(core, audio), expected);
}

// Both threads free: the audio thread sweeps values that reallocate and resets now and then,
// the main thread services requests and loads and saves states meanwhile. The outputs stay
// finite, and at the end the values are where the last state put them.
TEST(PlugInCoreThreads, BothThreadsRunFreeOverHandOversStateLoadsAndResets) {
  PlugInCore core(1, kMainThread);
  core.Prepare(kRate, kBlock);
  std::atomic<bool> audioDone{false};
  std::atomic<bool> finite{true};
  std::thread audioThread([&] {
    Audio audio;
    for (int k = 0; k < 600; ++k) {
      if (k % 40 == 0) core.SetValue(PositionOf(ParamInputDelayRange) + 1, 1000.0 + k);
      if (k % 90 == 0) core.Reset();
      if (!audio.Run(core)) finite = false;
    }
    audioDone = true;
  });
  const std::vector<uint8_t> states[2] = {StateWith(50.0, 700.0, 12.0),
                                          StateWith(80.0, 1500.0, 25.0)};
  for (int k = 0; !audioDone; ++k) {
    core.ServiceMainThread();
    if (k % 50 == 0) {
      size_t at = 0;
      core.LoadState(ReaderOf(states[(k / 50) % 2], at));
      EXPECT_FALSE(core.SaveState().empty());
    }
    std::this_thread::yield();
  }
  audioThread.join();
  EXPECT_TRUE(finite);
  // The audio thread has stopped: the rest by hand, as the format's threads would go on.
  size_t at = 0;
  ASSERT_TRUE(core.LoadState(ReaderOf(states[1], at)));
  Audio audio;
  for (int k = 0; k < 40; ++k) {
    ASSERT_TRUE(audio.Run(core));
    core.ServiceMainThread();
  }
  EXPECT_EQ(Stored(core, ParamInputDelayRange), (Pair{80.0, 1500.0}));
  EXPECT_EQ(Stored(core, ParamMaxGrains), (Pair{25.0, 25.0}));
}

}  // namespace
}  // namespace sparvelune::host
