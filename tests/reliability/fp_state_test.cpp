// Process flushes subnormal numbers to zero while it runs and gives the caller back exactly
// the floating-point control state it had (rounding mode, exception masks, flush bits).
#include <gtest/gtest.h>

#include <limits>

#include "engine/denormal_guard.h"
#include "host/host.h"
#include "host/pin_buffer.h"
#include "support/host_settings.h"
#include "support/linked_module.h"

namespace sparvelune {
namespace {

#if defined(SPARVELUNE_HAS_MXCSR)

// A subnormal operand through an operation the compiler cannot fold away.
double TimesOne(double value) {
  volatile double one = 1.0;
  volatile double operand = value;
  return operand * one;
}

TEST(DenormalGuard, FlushesInsideAndRestoresOnExit) {
  const double subnormal = std::numeric_limits<double>::denorm_min() * 1000.0;
  const unsigned before = _mm_getcsr();
  {
    const DenormalGuard guard;
    EXPECT_EQ(0.0, TimesOne(subnormal));
    EXPECT_EQ(0.0, TimesOne(1e-160) * TimesOne(1e-160));  // a subnormal result
  }
  EXPECT_EQ(before, _mm_getcsr());
  EXPECT_EQ(subnormal, TimesOne(subnormal));
}

// Whatever state the host runs with, Process hands it back unchanged, also with grains
// rendering.
TEST(DenormalGuard, ProcessLeavesTheCallersStateAsItWas) {
  host::Module module = testing::LinkedModule();
  host::Host host(module);
  host::Instance effect(host);
  testing::SetDouble(effect.get(), ParamGrainsPerSecond, 2000.0);
  testing::SetDouble(effect.get(), ParamFeedback, 1.0);
  effect->Start();
  host::Frame frame(host::SampleFormat::Float32, host::SampleFormat::Float32, 512);
  frame.input.Fill(0.25);

  const unsigned original = _mm_getcsr();
  constexpr unsigned kRoundTowardZero = 0x6000;
  constexpr unsigned kRoundUp = 0x4000;
  for (unsigned state :
       {original & ~(DenormalGuard::kFlushToZero | DenormalGuard::kDenormalsAreZero),
        original | DenormalGuard::kFlushToZero, (original & ~0x6000u) | kRoundTowardZero,
        (original & ~0x6000u) | kRoundUp}) {
    SCOPED_TRACE(state);
    _mm_setcsr(state);
    for (int32_t k = 0; k < 8; ++k) frame.Process(effect.get(), 512);
    const unsigned after = _mm_getcsr() & ~0x3Fu;  // the sticky exception flags may change
    _mm_setcsr(original);
    EXPECT_EQ(state & ~0x3Fu, after);
  }
}

// The price of the flush: a subnormal input sample (below 1e-308, some 6000 dB under full
// scale) counts as silence once the engine computes with it; normal samples are untouched.
TEST(DenormalGuard, SubnormalInputCountsAsSilence) {
  host::Module module = testing::LinkedModule();
  host::Host host(module);
  host::Instance effect(host);
  testing::SetDouble(effect.get(), ParamMix, 1.0);
  testing::SetDouble(effect.get(), ParamGrainsPerSecond, 0.1);
  effect->Start();
  host::Frame frame(host::SampleFormat::Float64, host::SampleFormat::Float64, 2);
  frame.input.Set(0, 1e-310);
  frame.input.Set(1, 1e-300);
  ASSERT_EQ(1, frame.Process(effect.get(), 2));
  EXPECT_EQ(0.0, frame.left.Get(0));
  EXPECT_EQ(0.5e-300, frame.left.Get(1));
}

#else

TEST(DenormalGuard, NotAvailableOnThisProcessor) { GTEST_SKIP() << "no SSE control register"; }

#endif

}  // namespace
}  // namespace sparvelune
