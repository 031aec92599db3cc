// An allocation that fails part-way through an operation leaves the instance consistent:
// sizes match the buffers, and later calls neither read nor write freed memory (the sanitizer
// build checks the latter). The test allocator fails the n-th operator new from a point on.
#include <gtest/gtest.h>

#include <functional>
#include <new>

#include "engine/sizes.h"
#include "host/host.h"
#include "support/counting_allocator.h"
#include "support/linked_module.h"
#include "support/plug_in_probe.h"

namespace sparvelune {
namespace {

void ExpectConsistent(VXEffect* effect) {
  const PlugInProbe p(effect);
  EXPECT_EQ(p.delayHistory() + p.delayFrameRoom(), p.delayLine().size());
  ASSERT_EQ(p.maxGrains(), p.grainSlots().size());
  for (const GrainSlot& slot : p.grainSlots()) {
    EXPECT_EQ(p.grainCapacity(), slot.buffer.size());
    EXPECT_NE(nullptr, slot.buffer.data());
  }
  EXPECT_NE(nullptr, p.pitchShifter());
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
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    ExpectConsistent(effect.get());
    effect->Start();
    ExpectConsistent(effect.get());
    if (!failed) break;
    ASSERT_LT(n, 1000) << "the operation never completes";
  }
}

TEST(AllocationFailure, StartLeavesTheInstanceConsistent) {
  FailEachAllocationOf([](VXEffect* effect) { effect->Start(); });
}

TEST(AllocationFailure, SampleRateChangeLeavesTheInstanceConsistent) {
  FailEachAllocationOf([](VXEffect* effect) { effect->SampleRateChanged(48000, 1); });
}

// The setters that size buffers build them before storing the value, so after a failure
// the stored bounds still match the sizes (44100 Hz, the host's default rate).
void ExpectSizesFollowTheBounds(VXEffect* effect) {
  const PlugInProbe p(effect);
  EXPECT_EQ(p.grainCapacity(), BufferSizeForMs(p.durationMaxMs(), p.sampleRate()));
  EXPECT_EQ(p.delayHistory(), BufferSizeForMs(p.delayMaxMs(), p.sampleRate()));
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
