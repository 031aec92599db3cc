// An allocation that fails part-way through an operation leaves the instance consistent:
// sizes match the buffers, and later calls neither read nor write freed memory (the sanitizer
// build checks the latter). Start, the rate change and construction let no exception out: the
// instance falls silent until a later Start has the memory. The setters of a single size let
// std::bad_alloc pass with the old value and buffers. The test allocator fails the n-th
// operator new from a point on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>

#include "engine/sizes.h"
#include "host/host.h"
#include "host/pin_buffer.h"
#include "support/counting_allocator.h"
#include "support/linked_module.h"
#include "support/plug_in_probe.h"

namespace sparvelune {
namespace {

// A silent instance holds no delay line and no grain buffers, and writes silence.
void ExpectConsistent(VXEffect* effect) {
  const PlugInProbe p(effect);
  EXPECT_EQ(p.delayHistory() + p.delayFrameRoom(), p.delayLine().size());
  EXPECT_NE(nullptr, p.pitchShifter());
  if (p.silent()) {
    EXPECT_EQ(0, p.delayLine().size());
    EXPECT_EQ(0, p.grainCapacity());
    for (const GrainVoice& slot : p.grainSlots()) EXPECT_EQ(0, slot.buffer().size());
    host::Frame frame(host::SampleFormat::Int16, host::SampleFormat::Int16, 512);
    frame.input.Fill(1000.0);
    frame.left.Fill(7.0);
    frame.Process(effect, 512);
    for (int32_t i = 0; i < 512; ++i) ASSERT_EQ(0.0, frame.left.Get(i)) << "silent";
    return;
  }
  ASSERT_EQ(p.settings().maxGrains, p.grainSlots().size());
  for (const GrainVoice& slot : p.grainSlots()) {
    EXPECT_EQ(p.grainCapacity(), slot.buffer().size());
    EXPECT_NE(nullptr, slot.buffer().data());
  }
}

// Runs operation with the n-th allocation failing, for n = 0, 1, ... until it succeeds;
// after each failure the instance must be consistent and usable.
void FailEachAllocationOf(const std::function<void(VXEffect*)>& operation) {
  host::Module module = testing::LinkedModule();
  for (long n = 0;; ++n) {
    SCOPED_TRACE(::testing::Message() << "allocation " << n << " fails");
    host::Host host(module);
    host::Instance effect(host);
    bool failed = false;
    try {
      const testing::FailNthAllocation failure(n);
      operation(effect.get());
      failed = failure.fired();
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    ExpectConsistent(effect.get());
    effect->Start();
    EXPECT_FALSE(PlugInProbe(effect.get()).silent()) << "a Start with memory plays again";
    ExpectConsistent(effect.get());
    if (!failed) break;
    ASSERT_LT(n, 1000) << "the operation never completes";
  }
}

// Start keeps the buffers that still fit: it allocates nothing, so it cannot fail. After a
// change that lets them no longer fit (a new rate) it releases each before building anew.
TEST(AllocationFailure, StartLeavesTheInstanceConsistent) {
  host::Module module = testing::LinkedModule();
  host::HostConfig quiet;
  quiet.record = false;  // the host itself allocates nothing then
  host::Host host(module, quiet);
  host::Instance instance(host);
  instance->Start();
  {
    const testing::CountAllocations counted;
    instance->Start();
    EXPECT_EQ(0u, counted.count());
  }
  FailEachAllocationOf([](VXEffect* effect) { effect->Start(); });
}

// At a host rate of 1e8 Hz the default buffers take about 2 GB, so in the 32-bit build a second
// copy of them cannot fit. Start keeps the ones it holds and lets nothing out; construction
// gives an instance or, without the memory, none.
TEST(AllocationFailure, StartAtAHundredMegahertzKeepsItsBuffers) {
  if (sizeof(void*) != 4) GTEST_SKIP() << "the 32-bit build's case (2 GB of buffers)";
  host::Module module = testing::LinkedModule();
  host::HostConfig config;
  config.sampleRate = 100000000;
  host::Host host(module, config);
  VXEffect* effect = host.Load();
  if (effect == nullptr) GTEST_SKIP() << "no memory for the instance";
  const double* line = PlugInProbe(effect).delayLine().data();
  effect->Start();
  ExpectConsistent(effect);
  EXPECT_EQ(line, PlugInProbe(effect).delayLine().data());
  host::Frame frame(host::SampleFormat::Float32, host::SampleFormat::Float32, 512);
  frame.input.Fill(1000.0);
  for (int k = 0; k < 4; ++k) frame.Process(effect, 512);
  for (int32_t i = 0; i < 512; ++i) ASSERT_TRUE(std::isfinite(frame.left.Get(i)));
  host.Unload(effect);
}

TEST(AllocationFailure, SampleRateChangeLeavesTheInstanceConsistent) {
  FailEachAllocationOf([](VXEffect* effect) { effect->SampleRateChanged(48000, 1); });
}

// The setters that size buffers build them before storing the value, so after a failure
// the stored bounds still match the sizes (44100 Hz, the host's default rate).
void ExpectSizesFollowTheBounds(VXEffect* effect) {
  const PlugInProbe p(effect);
  EXPECT_EQ(p.grainCapacity(), BufferSizeForMs(p.settings().durationMs.high, p.sampleRate()));
  EXPECT_EQ(p.delayHistory(), BufferSizeForMs(p.settings().delayMs.high, p.sampleRate()));
}

TEST(AllocationFailure, ParameterSettersLeaveTheInstanceConsistent) {
  struct Request {
    int32_t index;
    double value[2];
  };
  const Request requests[] = {
      {ParamInputDelayRange, {500, 4000}},  // delay line
      {ParamGrainDuration, {20, 400}},      // grain buffers
      {ParamInputDelayRange,
       {30, 3000}},  // grain buffers through the duration, then the delay line
  };
  for (const Request& request : requests) {
    SCOPED_TRACE(request.index);
    FailEachAllocationOf([&](VXEffect* effect) {
      double pair[2] = {request.value[0], request.value[1]};
      try {
        effect->SetParameter(request.index, pair, 0);
      } catch (const std::bad_alloc&) {
        ExpectSizesFollowTheBounds(effect);
        throw;
      }
      ExpectSizesFollowTheBounds(effect);
    });
  }
  FailEachAllocationOf([](VXEffect* effect) {
    int32_t count = 60;
    effect->SetParameter(ParamMaxGrains, &count, 0);
  });
}

TEST(AllocationFailure, FailedConstructionReleasesEverything) {
  host::Module module = testing::LinkedModule();
  host::Host host(module);
  for (long n = 0;; ++n) {
    VXEffect* effect = nullptr;
    try {
      const testing::FailNthAllocation failure(n);
      effect = host.Load();
    } catch (const std::bad_alloc&) {
    }
    if (effect != nullptr) {
      host.Unload(effect);
      break;
    }
    ASSERT_LT(n, 1000);
  }
}

}  // namespace
}  // namespace sparvelune
