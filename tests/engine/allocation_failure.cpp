// An allocation that fails part-way through an operation leaves the instance consistent:
// sizes match the buffers, and later calls neither read nor write freed memory (the sanitizer
// build checks the latter). Start, the rate change and construction let no exception out: the
// instance falls silent until a later Start has the memory. The setters of a single size let
// none out either: they keep the old value and buffers, and the extension reports the failure
// once. The test allocator fails the n-th operator new from a point on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>

#include "engine/sizes.h"
#include "host/host.h"
#include "host/parameter_request.h"
#include "host/pin_buffer.h"
#include "sdk/extension.h"
#include "sdk/parameters.h"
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

// SetParameter as a host calls it, with the value of the parameter's kind.
void SetDirectly(VXEffect* effect, int32_t index, const host::ParameterValue& value) {
  double pair[2] = {value.low, value.high};
  int32_t integer = value.integer;
  void* sent = index == ParamMaxGrains ? static_cast<void*>(&integer) : pair;
  effect->SetParameter(index, sent, 0);
}

// A host that allocates nothing itself, so that every failing allocation is the effect's.
host::HostConfig Quiet() {
  host::HostConfig config;
  config.record = false;
  return config;
}

// Each setter of a size, with its n-th allocation failing for n = 0, 1, ... until it succeeds:
// no exception comes out, the value that sizes the failed buffers is the old one, the sizes
// follow the stored bounds, and the extension reports the failure exactly once (and nothing
// when the change succeeded).
TEST(AllocationFailure, SizeSettersKeepTheOldValueAndReportOnce) {
  struct Request {
    const char* buffers;
    int32_t index;
    host::ParameterValue value;
  };
  const Request requests[] = {
      {"delay line", ParamInputDelayRange, {500, 4000, 0}},
      {"grain buffers", ParamGrainDuration, {20, 400, 0}},
      {"grain buffers through the duration, then the delay line",
       ParamInputDelayRange,
       {30, 3000, 0}},
      {"grain slots", ParamMaxGrains, {0, 0, 60}},
  };
  host::Module module = testing::LinkedModule();
  for (const Request& request : requests) {
    SCOPED_TRACE(request.buffers);
    for (long n = 0;; ++n) {
      SCOPED_TRACE(::testing::Message() << "allocation " << n << " fails");
      host::Host host(module, Quiet());
      host::Instance effect(host);
      EffectExtension* extension = host::ExtensionOf(effect.get());
      ASSERT_NE(nullptr, extension);
      const host::ParameterValue before = host::ReadValue(*effect.get(), request.index);
      bool fired = false;
      {
        const testing::FailNthAllocation failure(n);
        EXPECT_NO_THROW(SetDirectly(effect.get(), request.index, request.value));
        fired = failure.fired();
      }
      EXPECT_EQ(fired, extension->TakeAllocationFailure());
      EXPECT_FALSE(extension->TakeAllocationFailure()) << "reported once";
      const host::ParameterValue stored = host::ReadValue(*effect.get(), request.index);
      if (fired) {
        // A low bound that sizes nothing may have been stored before the failure.
        EXPECT_EQ(before.high, stored.high);
        EXPECT_EQ(before.integer, stored.integer);
      } else {
        EXPECT_EQ(request.value, stored);
      }
      ExpectSizesFollowTheBounds(effect.get());
      ExpectConsistent(effect.get());
      host::Frame frame(host::SampleFormat::Float32, host::SampleFormat::Float32, 512);
      frame.input.Fill(0.25);
      for (int k = 0; k < 4; ++k) frame.Process(effect.get(), 512);
      for (int32_t i = 0; i < 512; ++i) ASSERT_TRUE(std::isfinite(frame.left.Get(i)));
      if (!fired) break;
      ASSERT_LT(n, 1000) << "the setter never completes";
    }
  }
}

// The host library turns the report into std::bad_alloc for its callers (the plug-in core,
// presets, the renderer), and takes no report left by an earlier call for its own.
TEST(AllocationFailure, SendValueThrowsForItsOwnReportedFailureOnly) {
  host::Module module = testing::LinkedModule();
  host::Host host(module, Quiet());
  host::Instance effect(host);
  const int32_t defaultCount = host::ReadValue(*effect.get(), ParamMaxGrains).integer;
  host::ParameterValue grains;
  grains.integer = 60;
  {
    const testing::FailNthAllocation failure(0);
    EXPECT_THROW(host::SendValue(*effect.get(), ParamMaxGrains, grains), std::bad_alloc);
  }
  EXPECT_EQ(defaultCount, host::ReadValue(*effect.get(), ParamMaxGrains).integer);
  {
    const testing::FailNthAllocation failure(0);
    SetDirectly(effect.get(), ParamMaxGrains, grains);  // leaves its report behind
  }
  host::ParameterValue mix;
  mix.low = 0.5;
  EXPECT_NO_THROW(host::SendValue(*effect.get(), ParamMix, mix));
  EXPECT_NO_THROW(host::SendValue(*effect.get(), ParamMaxGrains, grains));
  EXPECT_EQ(60, host::ReadValue(*effect.get(), ParamMaxGrains).integer);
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
