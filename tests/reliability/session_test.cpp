// A short session through the built module, as a host runs it: load, create, register, set
// every parameter, start, process frames in every pair of sample formats (and without sample
// data), destroy. It is quick enough to run under valgrind (scripts/test.d/70-valgrind.sh),
// which then checks every access and that nothing leaks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/host.h"
#include "host/pin_buffer.h"
#include "support/host_settings.h"

namespace sparvelune {
namespace {

using host::SampleFormat;
using namespace testing;

constexpr SampleFormat kFormats[] = {SampleFormat::Int16, SampleFormat::Int32,
                                     SampleFormat::Float32, SampleFormat::Float64};

void SetEveryParameter(VXEffect* effect) {
  SetPinType(effect, FormatQualifierA | SampleFloat64);
  SetSwitch(effect, ParamBypass, 0);
  SetSwitch(effect, ParamMute, 0);
  SetRange(effect, ParamGainRange, -12.0, 6.0);
  SetRange(effect, ParamPanRange, -80.0, 80.0);
  SetRange(effect, ParamInputDelayRange, 30.0,
           120.0);  // short, so that grains carry the input soon
  SetRange(effect, ParamPitchRange, -7.0, 7.0);
  SetRange(effect, ParamSustainRange, 20.0, 80.0);
  SetRange(effect, ParamAttackReleaseRange, 10.0, 90.0);
  SetRange(effect, ParamGrainDuration, 5.0, 25.0);
  SetInteger(effect, ParamMaxGrains, 20);
  SetDouble(effect, ParamCorrelation, 0.4);
  SetDouble(effect, ParamFeedback, 0.7);
  SetDouble(effect, ParamMix, 0.5);
  SetSwitch(effect, ParamFreeze, 0);
  SetDouble(effect, ParamGrainsPerSecond, 400.0);
}

TEST(Session, LoadRegisterSetStartProcessEveryFormatDestroy) {
  const host::Module module = host::Module::Load(SPARVELUNE_MODULE_PATH);
  host::Host host(module);
  VXEffect* effect = host.Load();
  ASSERT_NE(nullptr, effect);
  effect->RegisterParameters();
  EXPECT_EQ(16u, host.parameters().size());
  SetEveryParameter(effect);
  effect->Start();

  double phase = 0.0;
  for (SampleFormat in : kFormats) {
    for (SampleFormat out : kFormats) {
      SCOPED_TRACE(std::string(host::FormatName(in)) + " to " + host::FormatName(out));
      host::Frame frame(in, out, 512);
      const bool integer = in == SampleFormat::Int16 || in == SampleFormat::Int32;
      for (int32_t k = 0; k < 6; ++k) {
        for (int32_t i = 0; i < 512; ++i, phase += 1.0) {
          frame.input.Set(i, (integer ? 12000.0 : 0.4) * std::sin(0.031 * phase));
        }
        ASSERT_EQ(1, frame.Process(effect, 512));
        for (int32_t i = 0; i < 512; ++i) {
          ASSERT_TRUE(std::isfinite(frame.left.Get(i)) && std::isfinite(frame.right.Get(i)));
        }
      }
    }
  }
  host::PinBuffer none(SampleFormat::Float64, 512, false);
  host::Frame frame(SampleFormat::Float64, SampleFormat::Float64, 512);
  HostBuffer* inputs[1] = {none.record()};
  HostBuffer* outputs[2] = {none.record(), frame.right.record()};
  EXPECT_EQ(1, effect->Process(inputs, outputs, 0));
  EXPECT_EQ(1, host.Unload(effect));
}

}  // namespace
}  // namespace sparvelune
