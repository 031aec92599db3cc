// Nothing non-finite stays in the effect or leaves it: a NaN or infinity in the input enters
// the delay line as 0, finite samples beyond the line's limit are held at it, a feedback mix
// that is not finite leaves 0, and no float output carries a NaN or an infinity. Runaway
// feedback (a loop gain above 1 with every parameter inside its limits) saturates at the
// line's limit with every sample finite, and the effect recovers as soon as feedback drops,
// without Start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/line_sample.h"
#include "host/host.h"
#include "host/instance_seed.h"
#include "host/pin_buffer.h"
#include "support/host_settings.h"
#include "support/linked_module.h"
#include "support/plug_in_probe.h"

namespace sparvelune {
namespace {

using host::SampleFormat;
using namespace testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMaxDouble = std::numeric_limits<double>::max();
// The line's limit for this host, which reports 16-bit samples: 2^20 full scales of 32768.
constexpr double kLimit = LineSampleLimit(32768.0);

class NonFinite : public ::testing::Test {
 protected:
  NonFinite() : host(module, Config()), effect(host) {
    effect->Start();
    host::SeedInstance(*effect.get(), 777);
  }

  static host::HostConfig Config() {
    host::HostConfig config;
    config.record = false;
    config.frameSize = 64;
    config.streamFrameLength = 64;
    return config;
  }

  PlugInProbe probe() const { return PlugInProbe(effect.get()); }

  // The largest magnitude in the line; NaN if any entry is not finite.
  double LineMagnitude() const {
    double largest = 0.0;
    for (const double x : probe().delayLineInOrder()) {
      if (!std::isfinite(x)) return kNaN;
      largest = std::max(largest, std::fabs(x));
    }
    return largest;
  }

  static bool AllFinite(const host::PinBuffer& pin, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      if (!std::isfinite(pin.Get(i))) return false;
    }
    return true;
  }

  host::Module module = LinkedModule();
  host::Host host;
  host::Instance effect;
};

// Each input sample enters the line finite and within the limit, and the dry path takes a
// non-finite sample as 0; finite samples within the limit are kept exactly.
TEST_F(NonFinite, InputEntersTheLineFiniteAndBounded) {
  struct Case {
    SampleFormat format;
    double input;
    double inLine;
  };
  const Case cases[] = {
      {SampleFormat::Float64, kNaN, 0.0},
      {SampleFormat::Float64, -kNaN, 0.0},
      {SampleFormat::Float64, kInf, 0.0},
      {SampleFormat::Float64, -kInf, 0.0},
      {SampleFormat::Float32, kNaN, 0.0},
      {SampleFormat::Float32, -kInf, 0.0},
      {SampleFormat::Float64, kMaxDouble, kLimit},
      {SampleFormat::Float64, -1e300, -kLimit},
      {SampleFormat::Float64, kLimit, kLimit},
      {SampleFormat::Float64, -3e10, -3e10},
      {SampleFormat::Float32, double(std::numeric_limits<float>::max()), kLimit},
      {SampleFormat::Float32, -0x1p100, -kLimit},
      {SampleFormat::Float64, -0.25, -0.25},
  };
  ASSERT_EQ(probe().lineLimit(), kLimit);
  probe().DisableSpawning();
  SetDouble(effect.get(), ParamMix, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << host::FormatName(c.format) << " " << c.input);
    host::Frame frame(c.format, SampleFormat::Float64, 8);
    frame.input.Fill(c.input);
    frame.Process(effect.get(), 8);
    const std::vector<double> line = probe().delayLineInOrder();
    const auto h = static_cast<size_t>(probe().delayHistory());
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(line[h + i], c.inLine) << i;
    // mix 1, no grain: half the dry sample, which is 0 where the input was not finite
    const double dry = std::isfinite(c.input) ? c.input : 0.0;
    EXPECT_EQ(frame.left.Get(0), dry / 2.0);
    EXPECT_EQ(frame.right.Get(7), dry / 2.0);
  }
}

// A grain sample that is not finite (a state no parameter leads to): the mean grain output
// fed back is not finite, so the feedback mix leaves 0, and the outputs are 0 too.
TEST_F(NonFinite, AFeedbackMixThatIsNotFiniteLeavesZero) {
  probe().DisableSpawning();
  SetDouble(effect.get(), ParamFeedback, 0.5);
  for (const SampleFormat out : {SampleFormat::Float32, SampleFormat::Float64}) {
    SCOPED_TRACE(host::FormatName(out));
    const double grain[] = {kInf, kNaN, -kInf, 6.0};
    probe().PlaceGrain(0, grain, 4, 0.0);
    host::Frame frame(SampleFormat::Float64, out, 5);
    frame.input.Fill(3.0);
    frame.Process(effect.get(), 5);
    const std::vector<double> line = probe().delayLineInOrder();
    const auto h = static_cast<size_t>(probe().delayHistory());
    // Entry m mixes in the grain output of sample m - 1.
    EXPECT_EQ(line[h + 1], 0.0);
    EXPECT_EQ(line[h + 2], 0.0);
    EXPECT_EQ(line[h + 3], 0.0);
    EXPECT_EQ(line[h + 4], (0.5 * 6.0 + 3.0) / 1.5);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(frame.left.Get(i), 0.0) << i;
      EXPECT_EQ(frame.right.Get(i), 0.0) << i;
    }
    EXPECT_EQ(frame.left.Get(3), 6.0);
  }
}

// Bypass passes finite samples on bit for bit and a NaN or infinity as 0, also converted.
TEST_F(NonFinite, BypassLetsNoNonFiniteSampleOut) {
  SetSwitch(effect.get(), ParamBypass, 1);
  const SampleFormat formats[] = {SampleFormat::Float32, SampleFormat::Float64,
                                  SampleFormat::Int16};
  for (const SampleFormat in : {SampleFormat::Float32, SampleFormat::Float64}) {
    for (const SampleFormat out : formats) {
      SCOPED_TRACE(::testing::Message() << host::FormatName(in) << " to " << host::FormatName(out));
      host::Frame frame(in, out, 5);
      const double samples[] = {kNaN, 1.5, kInf, -kInf, -2.0};
      for (int32_t i = 0; i < 5; ++i) frame.input.Set(i, samples[i]);
      frame.Process(effect.get(), 5);
      const double expected[] = {0.0, out == SampleFormat::Int16 ? 1.0 : 1.5, 0.0, 0.0, -2.0};
      for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(frame.left.Get(i), expected[i]) << i;
        EXPECT_EQ(frame.right.Get(i), expected[i]) << i;
      }
    }
  }
}

// Scattered NaN and infinities in a float input, with full feedback and then freeze: every
// output sample is finite and the line never holds a non-finite value.
TEST_F(NonFinite, BadInputSamplesLeaveNoTraceUnderFeedbackAndFreeze) {
  SetRange(effect.get(), ParamInputDelayRange, 5.0, 50.0);
  SetRange(effect.get(), ParamGrainDuration, 5.0, 40.0);
  SetDouble(effect.get(), ParamGrainsPerSecond, 2000.0);
  SetInteger(effect.get(), ParamMaxGrains, 40);
  SetDouble(effect.get(), ParamFeedback, 1.0);
  SetDouble(effect.get(), ParamMix, 0.5);
  const double bad[] = {kNaN, kInf, -kInf, -kNaN};
  for (const SampleFormat out : {SampleFormat::Float32, SampleFormat::Float64}) {
    SCOPED_TRACE(host::FormatName(out));
    host::Frame frame(SampleFormat::Float32, out, 64);
    int64_t t = 0;
    for (int32_t k = 0; k < 400; ++k) {  // about 0.6 s
      if (k == 200) SetSwitch(effect.get(), ParamFreeze, 1);
      for (int32_t i = 0; i < 64; ++i, ++t) {
        frame.input.Set(i, t % 97 == 0 ? bad[(t / 97) % 4] : std::sin(0.05 * double(t)));
      }
      frame.Process(effect.get(), 64);
      ASSERT_TRUE(AllFinite(frame.left, 64)) << "frame " << k;
      ASSERT_TRUE(AllFinite(frame.right, 64)) << "frame " << k;
      ASSERT_TRUE(std::isfinite(LineMagnitude())) << "frame " << k;
    }
    SetSwitch(effect.get(), ParamFreeze, 0);
  }
}

// Runaway feedback on a full-scale square wave, in every pin format: the line saturates at
// its limit of 2^20 full scales, every output sample stays finite and below the bound that
// limit gives, a float output is never zeroed for being large (the dry half keeps every
// output off 0), and once feedback is 0 the output is back at an ordinary level within the
// longest delay plus the longest grain, without Start.
TEST_F(NonFinite, RunawayFeedbackSaturatesAndRecoversWithoutStart) {
  struct Case {
    const char* name;
    double feedback;
    double gainDb;  // every grain's gain
    SampleFormat pins;
    int32_t sampleWidth;  // what the host reports: 2 for a full scale of 2^31 - 256
  };
  const Case cases[] = {
      {"full feedback, float64", 1.0, 0.0, SampleFormat::Float64, 1},
      {"full feedback at +24 dB, float32", 1.0, 24.0, SampleFormat::Float32, 1},
      {"half feedback at +24 dB, float32", 0.5, 24.0, SampleFormat::Float32, 1},
      {"full feedback at +24 dB, int32", 1.0, 24.0, SampleFormat::Int32, 2},
      {"full feedback at +24 dB, int16", 1.0, 24.0, SampleFormat::Int16, 1},
  };
  constexpr int32_t kRate = 22050;  // grains of fewer samples than at 44.1 kHz: a cheaper test
  effect->SampleRateChanged(kRate, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.config().sampleWidth = c.sampleWidth;
    effect->Start();
    const double fullScale = probe().fullScale();
    const double limit = probe().lineLimit();
    ASSERT_EQ(limit, LineSampleLimit(fullScale));
    const double level = c.pins == SampleFormat::Int16   ? 32767.0
                         : c.pins == SampleFormat::Int32 ? 2147483392.0
                                                         : 1.0;
    SetRange(effect.get(), ParamInputDelayRange, 20.0, 60.0);
    SetDouble(effect.get(), ParamGrainsPerSecond, 4000.0);
    SetInteger(effect.get(), ParamMaxGrains, 100);
    SetRange(effect.get(), ParamGainRange, c.gainDb, c.gainDb);
    SetDouble(effect.get(), ParamMix, 0.5);
    SetDouble(effect.get(), ParamFeedback, c.feedback);
    host::Frame frame(c.pins, c.pins, 512);
    const bool isFloat = c.pins == SampleFormat::Float32 || c.pins == SampleFormat::Float64;
    int64_t t = 0;
    int64_t zeros = 0;
    const auto run = [&](double seconds, double& peak) {
      peak = 0.0;
      for (int64_t end = t + int64_t(seconds * kRate); t < end;) {
        for (int32_t i = 0; i < 512; ++i, ++t) {
          frame.input.Set(i, (t / 100) % 2 ? level : -level);
        }
        frame.Process(effect.get(), 512);
        for (int32_t i = 0; i < 512; ++i) {
          const double l = frame.left.Get(i);
          const double r = frame.right.Get(i);
          ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << "sample " << t - 512 + i;
          peak = std::max({peak, std::fabs(l), std::fabs(r)});
          zeros += (l == 0.0) + (r == 0.0);
        }
      }
    };
    double peak = 0.0;
    // Until the line saturates, then a second more at the limit.
    double seconds = 0.0;
    while (LineMagnitude() < limit && seconds < 30.0 && !HasFatalFailure()) {
      run(0.5, peak);
      seconds += 0.5;
    }
    ASSERT_EQ(LineMagnitude(), limit) << "after " << seconds << " s";
    zeros = 0;
    run(1.0, peak);
    ASSERT_EQ(LineMagnitude(), limit);
    if (isFloat) {
      EXPECT_GT(peak, limit);  // it did run away
      EXPECT_LT(peak, kWetOutputBoundFullScales * fullScale);
      EXPECT_EQ(zeros, 0);
    }

    SetDouble(effect.get(), ParamFeedback, 0.0);
    run(0.12, peak);  // the longest delay (60 ms) plus the longest grain (50 ms)
    run(0.5, peak);
    // At most what 100 voices at the grain gain make of a full-scale input, with room for
    // the shifter's overshoot: ordinary levels, some 90 dB below the limit.
    EXPECT_LT(peak, 200.0 * std::pow(10.0, c.gainDb / 20.0) * level);
    EXPECT_LT(LineMagnitude(), 2.0 * level);
  }
}

}  // namespace
}  // namespace sparvelune
