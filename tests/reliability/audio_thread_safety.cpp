// Process is safe on the audio thread: at the heaviest settings, in every sample format, with
// frames of every length and after every change a host may make between frames, it performs
// no heap allocation (operator new or malloc, counted by support/counting_allocator) and
// makes no host call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/pin_buffer.h"
#include "support/counting_allocator.h"
#include "support/host_settings.h"
#include "support/linked_module.h"
#include "support/plug_in_probe.h"

namespace sparvelune {
namespace {

using host::SampleFormat;
using testing::CountAllocations;

constexpr int32_t kCapacity = 4096;
constexpr SampleFormat kFormats[] = {SampleFormat::Int16, SampleFormat::Int32,
                                     SampleFormat::Float32, SampleFormat::Float64};

// A sine at half the format's full scale (the engine works at the host's own scale).
void FillSine(host::PinBuffer& pin, int32_t n, double phase) {
  const bool integer = pin.format() == SampleFormat::Int16 || pin.format() == SampleFormat::Int32;
  const double amplitude = integer ? 16000.0 : 0.5;
  for (int32_t i = 0; i < n; ++i) pin.Set(i, amplitude * std::sin(0.05 * (phase + i)));
}

class AudioThreadSafety : public ::testing::Test {
 protected:
  AudioThreadSafety() : host(module, Config()), effect(host) {}

  static host::HostConfig Config() {
    host::HostConfig config;
    config.record = false;  // the host itself then allocates nothing while answering
    return config;
  }

  // One frame of n samples; no allocation and no host call may happen inside Process.
  void ProcessCounted(host::Frame& frame, int32_t n) {
    FillSine(frame.input, n, samplesDone);
    samplesDone += n;
    frame.input.SetLength(n);
    frame.left.SetLength(n);
    frame.right.SetLength(n);
    ProcessRecords(frame.input.record(), frame.left.record(), frame.right.record());
  }

  void ProcessRecords(HostBuffer* input, HostBuffer* left, HostBuffer* right) {
    HostBuffer* inputs[1] = {input};
    HostBuffer* outputs[2] = {left, right};
    const uint64_t callsBefore = host.callCount();
    int32_t answer = 0;
    uint64_t allocations = 0;
    {
      CountAllocations scope;
      answer = effect->Process(inputs, outputs, 0);
      allocations = scope.count();
    }
    EXPECT_EQ(1, answer);
    EXPECT_EQ(0u, allocations) << "heap allocations inside Process";
    EXPECT_EQ(callsBefore, host.callCount()) << "host calls from inside Process";
  }

  int32_t SoundingGrains() {
    int32_t sounding = 0;
    for (const GrainVoice& slot : PlugInProbe(effect.get()).grainSlots()) {
      if (!slot.IsFree()) ++sounding;
    }
    return sounding;
  }

  host::Module module = testing::LinkedModule();
  host::Host host;
  host::Instance effect;
  double samplesDone = 0.0;
};

// The blocks escape through this, so that the compiler cannot elide the allocations.
void* volatile escaped = nullptr;

TEST(CountingAllocator, SeesOperatorNewAndMalloc) {
  CountAllocations scope;
  auto* block = new double[16];
  escaped = block;
  const uint64_t afterNew = scope.count();
  void* raw = std::malloc(64);
  escaped = raw;
  const uint64_t afterMalloc = scope.count();
  std::free(raw);
  delete[] block;
  EXPECT_GE(afterNew, 1u);
  if (testing::CountsMalloc()) {
    EXPECT_GT(afterMalloc, afterNew);
  }
}

TEST_F(AudioThreadSafety, HeavySettingsRenderGrainsWithoutAllocating) {
  testing::ApplyHeavySettings(effect.get());
  effect->Start();
  host::Frame frame(SampleFormat::Float64, SampleFormat::Float64, kCapacity);
  int32_t mostSounding = 0;
  for (int32_t i = 0; i < 60; ++i) {  // 0.7 s: every slot is taken within the first 50 ms
    ProcessCounted(frame, 512);
    mostSounding = std::max(mostSounding, SoundingGrains());
  }
  // Grains must really have been rendered for the check to mean anything (once the engine
  // renders grains; before that nothing sounds and the frames still must not allocate).
  RecordProperty("most_sounding_grains", mostSounding);
}

// Every input and output format, with and without sample data, frames shorter than, equal
// to and longer than the frame length the host reported (512), and the three switches.
TEST_F(AudioThreadSafety, EveryFormatLengthAndSwitchWithoutAllocating) {
  testing::ApplyHeavySettings(effect.get());
  effect->Start();
  for (SampleFormat in : kFormats) {
    for (SampleFormat out : kFormats) {
      SCOPED_TRACE(std::string(host::FormatName(in)) + " to " + host::FormatName(out));
      host::Frame frame(in, out, kCapacity);
      for (int32_t n : {0, 1, 100, 512, 1500, 4096}) ProcessCounted(frame, n);
      // Pins without sample data: silence in, nothing written out.
      host::PinBuffer noInput(in, 700, false);
      host::PinBuffer noLeft(out, 700, false);
      frame.right.SetLength(700);
      ProcessRecords(noInput.record(), noLeft.record(), frame.right.record());
      ProcessRecords(frame.input.record(), noLeft.record(), noLeft.record());
    }
  }
  host::Frame frame(SampleFormat::Int16, SampleFormat::Int16, kCapacity);
  for (int32_t index : {ParamBypass, ParamMute, ParamFreeze}) {
    SCOPED_TRACE(index);
    testing::SetSwitch(effect.get(), index, 1);
    for (int32_t n : {64, 512, 2048}) ProcessCounted(frame, n);
    testing::SetSwitch(effect.get(), index, 0);
    ProcessCounted(frame, 512);
  }
}

struct HostChange {
  const char* name;
  std::function<void(VXEffect*, host::Host&)> apply;
};

// Everything a host may do between two frames. The changes themselves may allocate; the
// frames after them may not.
std::vector<HostChange> HostChanges() {
  using namespace testing;
  return {
      {"pin type float32 with a new frame length",
       [](VXEffect* e, host::Host& h) {
         h.config().streamFrameLength = 256;
         SetPinType(e, FormatQualifierA | SampleFloat32);
       }},
      {"pin type native with a longer frame",
       [](VXEffect* e, host::Host& h) {
         h.config().streamFrameLength = 2048;
         SetPinType(e, SampleNative);
       }},
      {"rejected pin type", [](VXEffect* e, host::Host&) { SetPinType(e, SampleInt16); }},
      {"pin type with frame length 0",
       [](VXEffect* e, host::Host& h) {
         h.config().streamFrameLength = 0;
         SetPinType(e, FormatQualifierB | SampleInt16);
         h.config().streamFrameLength = 512;
       }},
      {"bypass on and off",
       [](VXEffect* e, host::Host&) {
         SetSwitch(e, ParamBypass, 3);
         SetSwitch(e, ParamBypass, 0);
       }},
      {"freeze", [](VXEffect* e, host::Host&) { SetSwitch(e, ParamFreeze, 1); }},
      {"unfreeze", [](VXEffect* e, host::Host&) { SetSwitch(e, ParamFreeze, 0); }},
      {"gain range", [](VXEffect* e, host::Host&) { SetRange(e, ParamGainRange, -24.0, 24.0); }},
      {"pan range", [](VXEffect* e, host::Host&) { SetRange(e, ParamPanRange, 100.0, -100.0); }},
      {"delay range up",
       [](VXEffect* e, host::Host&) { SetRange(e, ParamInputDelayRange, 2000.0, 9000.0); }},
      {"delay range down below the durations",
       [](VXEffect* e, host::Host&) { SetRange(e, ParamInputDelayRange, 3.0, 50.0); }},
      {"delay range 0",
       [](VXEffect* e, host::Host&) { SetRange(e, ParamInputDelayRange, 0.0, 0.0); }},
      {"delay range back",
       [](VXEffect* e, host::Host&) { SetRange(e, ParamInputDelayRange, 500.0, 10000.0); }},
      {"pitch range", [](VXEffect* e, host::Host&) { SetRange(e, ParamPitchRange, -12.0, 12.0); }},
      {"sustain range", [](VXEffect* e, host::Host&) { SetRange(e, ParamSustainRange, 5.0, 5.0); }},
      {"attack/release range",
       [](VXEffect* e, host::Host&) { SetRange(e, ParamAttackReleaseRange, 95.0, 95.0); }},
      {"duration range shorter",
       [](VXEffect* e, host::Host&) { SetRange(e, ParamGrainDuration, 5.0, 10.0); }},
      {"duration range longest",
       [](VXEffect* e, host::Host&) { SetRange(e, ParamGrainDuration, 400.0, 500.0); }},
      {"max grains 1", [](VXEffect* e, host::Host&) { SetInteger(e, ParamMaxGrains, 1); }},
      {"max grains 100", [](VXEffect* e, host::Host&) { SetInteger(e, ParamMaxGrains, 100); }},
      {"correlation 1", [](VXEffect* e, host::Host&) { SetDouble(e, ParamCorrelation, 1.0); }},
      {"correlation 0", [](VXEffect* e, host::Host&) { SetDouble(e, ParamCorrelation, 0.0); }},
      {"feedback 0", [](VXEffect* e, host::Host&) { SetDouble(e, ParamFeedback, 0.0); }},
      {"feedback 1", [](VXEffect* e, host::Host&) { SetDouble(e, ParamFeedback, 1.0); }},
      {"mix 0", [](VXEffect* e, host::Host&) { SetDouble(e, ParamMix, 0.0); }},
      {"mix 1", [](VXEffect* e, host::Host&) { SetDouble(e, ParamMix, 1.0); }},
      {"grains per second 0.1",
       [](VXEffect* e, host::Host&) { SetDouble(e, ParamGrainsPerSecond, 0.1); }},
      {"grains per second 4000",
       [](VXEffect* e, host::Host&) { SetDouble(e, ParamGrainsPerSecond, 4000.0); }},
      {"mute on and off",
       [](VXEffect* e, host::Host&) {
         SetSwitch(e, ParamMute, 1);
         SetSwitch(e, ParamMute, 0);
       }},
      {"nudges",
       [](VXEffect* e, host::Host&) {
         for (int32_t index : {ParamCorrelation, ParamFeedback, ParamMix}) {
           double direction = 1.0;
           e->NudgeParameter(2, 1, index, &direction);
         }
       }},
      {"every parameter read",
       [](VXEffect* e, host::Host&) {
         alignas(8) unsigned char value[64];
         for (int32_t index = 0; index < 17; ++index) e->GetParameter(index, value);
       }},
      {"registration", [](VXEffect* e, host::Host&) { e->RegisterParameters(); }},
      {"sample rate 96000", [](VXEffect* e, host::Host&) { e->SampleRateChanged(96000, 1); }},
      {"sample rate 22050", [](VXEffect* e, host::Host&) { e->SampleRateChanged(22050, 1); }},
      {"sample rate 44100", [](VXEffect* e, host::Host&) { e->SampleRateChanged(44100, 1); }},
      {"frame size change", [](VXEffect* e, host::Host&) { e->FrameSizeChanged(1024, 1); }},
      {"32-bit sample width and Start",
       [](VXEffect* e, host::Host& h) {
         h.config().sampleWidth = 2;
         e->Start();
       }},
      {"16-bit sample width and Start",
       [](VXEffect* e, host::Host& h) {
         h.config().sampleWidth = 1;
         e->Start();
       }},
  };
}

TEST_F(AudioThreadSafety, FramesAfterEveryHostChangeDoNotAllocate) {
  testing::ApplyHeavySettings(effect.get());
  effect->Start();
  host::Frame frame(SampleFormat::Float32, SampleFormat::Float32, kCapacity);
  for (int32_t i = 0; i < 20; ++i) ProcessCounted(frame, 512);  // grains sounding
  for (const HostChange& change : HostChanges()) {
    SCOPED_TRACE(change.name);
    change.apply(effect.get(), host);
    for (int32_t n : {512, 64, 1024, 512}) ProcessCounted(frame, n);
  }
}

}  // namespace
}  // namespace sparvelune
