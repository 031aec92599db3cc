// End to end at pitch 0: a grain is an enveloped, delayed copy of the input at its level. The
// grains are rendered whole at spawn, so that a slot's buffer shows all of a new grain; that
// playing renders the same grain hop by hop is shown in just_in_time_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "engine/grain_envelope.h"
#include "host/host.h"
#include "host/instance_seed.h"
#include "host/parameter_request.h"
#include "host/pin_buffer.h"
#include "sdk/parameters.h"
#include "tests/support/linked_module.h"
#include "tests/support/plug_in_probe.h"

namespace sparvelune {
namespace {

// A 440 Hz tone at the 16-bit scale.
double Input(int64_t t) {
  return 10000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * double(t) / 44100.0);
}

// Delay ranges in ms: a long history, and a short one whose ring the windows often straddle.
class GrainRender : public ::testing::TestWithParam<std::pair<double, double>> {};

TEST_P(GrainRender, AtPitchZeroAGrainIsAnEnvelopedDelayedCopy) {
  host::Module module = testing::LinkedModule();
  host::Host host(module);
  host::Instance instance(host);
  host::RequestValue(*instance.get(), ParamInputDelayRange, {GetParam().first, GetParam().second});
  host::RequestValue(*instance.get(), ParamGrainDuration, {5.0, std::min(50.0, GetParam().first)});
  instance->Start();
  EffectExtension* extension = host::ExtensionOf(instance.get());
  extension->SetRandomState(606);
  PlugInProbe probe(instance.get());
  probe.DisableSpawning();
  probe.RenderWholeGrainsAtSpawn();

  host::Frame frame(host::SampleFormat::Int16, host::SampleFormat::Int16, 512);
  int64_t t = 0;
  for (int32_t k = 0; k < 30; ++k) {  // 0.35 s, more than the longest delay
    for (int32_t i = 0; i < 512; ++i) frame.input.Set(i, Input(t + i));
    frame.Process(instance.get(), 512);
    t += 512;
  }
  double rate = 1000.0;
  instance->SetParameter(ParamGrainsPerSecond, &rate, 0);

  int32_t grains = 0, straddling = 0;
  while (grains < 12 && t < 44100) {
    frame.input.Set(0, Input(t));
    frame.Process(instance.get(), 1);
    for (const GrainVoice& slot : probe.grainSlots()) {
      if (slot.position() != 1) continue;
      SCOPED_TRACE(::testing::Message() << "grain at sample " << t);
      // At correlation 0 the smoothing memory holds this grain's values.
      const int32_t length = probe.prevDurationSamples();
      const auto delay = int32_t(std::ceil(probe.prevDelayMs() * 44100.0 / 1000.0));
      const double gain = std::pow(10.0, probe.prevGainDb() / 20.0);
      ASSERT_EQ(slot.length(), length);
      const int32_t start = probe.delayStart() + probe.delayHistory() - delay;
      straddling +=
          start < probe.delayLine().size() && start + length > probe.delayLine().size() ? 1 : 0;
      std::vector<double> expected(static_cast<size_t>(length));
      for (int32_t i = 0; i < length; ++i) expected[size_t(i)] = Input(t - delay + i);
      ApplyGrainEnvelope(expected.data(), length, probe.prevSustain(), probe.prevAttackRelease(),
                         gain);
      double error = 0.0, energy = 0.0, rendered = 0.0;
      for (int32_t i = 0; i < length; ++i) {
        const double e = expected[size_t(i)];
        const double x = slot.buffer()[i];
        error += (x - e) * (x - e);
        energy += e * e;
        rendered += x * x;
      }
      // Measured: errors of 0.1 to 0.5 % and levels within 0.1 %.
      EXPECT_LT(std::sqrt(error / energy), 0.02);
      EXPECT_NEAR(std::sqrt(rendered / energy), 1.0, 0.01);
      ++grains;
    }
    ++t;
  }
  EXPECT_EQ(grains, 12);
  if (GetParam().first < 50.0) {
    EXPECT_GT(straddling, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(DelayRanges, GrainRender,
                         ::testing::Values(std::make_pair(100.0, 200.0),
                                           std::make_pair(20.0, 30.0)));

// An octave up, a grain of the tone holds twice as many zero crossings as the input.
TEST(GrainRenderPitch, AnOctaveUpDoublesTheFrequency) {
  host::Module module = testing::LinkedModule();
  host::Host host(module);
  host::Instance instance(host);
  host::RequestValue(*instance.get(), ParamPitchRange, {12.0, 12.0});
  host::RequestValue(*instance.get(), ParamSustainRange, {100.0, 100.0});
  host::RequestValue(*instance.get(), ParamGrainDuration, {50.0, 50.0});
  instance->Start();
  host::SeedInstance(*instance.get(), 11);
  PlugInProbe probe(instance.get());
  probe.DisableSpawning();
  probe.RenderWholeGrainsAtSpawn();
  host::Frame frame(host::SampleFormat::Float64, host::SampleFormat::Float64, 512);
  int64_t t = 0;
  for (int32_t k = 0; k < 180; ++k) {  // 2.1 s, more than the longest delay
    for (int32_t i = 0; i < 512; ++i) frame.input.Set(i, Input(t + i));
    frame.Process(instance.get(), 512);
    t += 512;
  }
  double rate = 4000.0;
  instance->SetParameter(ParamGrainsPerSecond, &rate, 0);
  const GrainVoice& slot = probe.grainSlots()[0];
  for (int32_t k = 0; k < 100 && slot.IsFree(); ++k) {
    frame.input.Set(0, Input(t++));
    frame.Process(instance.get(), 1);
  }
  ASSERT_FALSE(slot.IsFree());
  ASSERT_EQ(slot.length(), 2205);
  // Zero crossings away from the edges, where the analysis frames see silence.
  int32_t crossings = 0;
  for (int32_t i = 512; i < 1792; ++i) {
    crossings += (slot.buffer()[i] < 0.0) != (slot.buffer()[i + 1] < 0.0) ? 1 : 0;
  }
  const double frequency = crossings / 2.0 / (1280.0 / 44100.0);
  EXPECT_NEAR(frequency, 880.0, 40.0);
}

}  // namespace
}  // namespace sparvelune
