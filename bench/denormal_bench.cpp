// Process per frame while the feedback path decays to silence: a loud burst, then silence,
// with feedback 1 and long grains, so that the delay line and every grain cut from it fall
// towards zero through the subnormal range (with these settings the line's largest value
// passes 1e-308 about 94 s after the burst and reaches exactly zero a few seconds later).
//
// Each run plays one second of input and then the given number of seconds of silence
// untimed, then times 512-sample frames of further silence. The random generator is seeded
// the same way in every run, so the same grains spawn at the same samples whatever the
// signal: the run with silence instead of the burst ("burst:0") does exactly the same work on
// zeros, and the ratio burst / no burst isolates what the values themselves cost. The counter
// "line_log10" is the decimal exponent of the delay line's largest magnitude when timing
// starts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "bench/bench_main.h"
#include "host/host.h"
#include "host/instance_seed.h"
#include "host/pin_buffer.h"
#include "tests/support/host_settings.h"
#include "tests/support/linked_module.h"
#include "tests/support/plug_in_probe.h"

namespace sparvelune {
namespace {

using host::SampleFormat;
using namespace testing;

constexpr int32_t kRate = 44100;
constexpr int32_t kFrame = 512;
constexpr int64_t kTimedFrames = 200;  // 2.3 s of audio

// Long grains (100 to 200 ms) taken 200 to 400 ms back, transposed, fed back in full at
// -10 dB, so that the line decays by some 3.5 decades a second.
void ApplyDecaySettings(VXEffect* effect) {
  SetRange(effect, ParamInputDelayRange, 200.0, 400.0);
  SetRange(effect, ParamGrainDuration, 100.0, 200.0);
  SetInteger(effect, ParamMaxGrains, 4);
  SetDouble(effect, ParamGrainsPerSecond, 20.0);
  SetRange(effect, ParamPitchRange, -5.0, 5.0);
  SetRange(effect, ParamGainRange, -10.0, -10.0);
  SetDouble(effect, ParamFeedback, 1.0);
  SetDouble(effect, ParamMix, 0.0);
}

double LineLog10(VXEffect* effect) {
  double largest = 0.0;
  for (double v : PlugInProbe(effect).delayLine()) largest = std::max(largest, std::fabs(v));
  return largest > 0.0 ? std::log10(largest) : -400.0;
}

// Arguments: seconds of silence after the first second before timing starts; 1 when the first
// second is the burst, 0 when it is silence too.
void BM_DecayToSilence(benchmark::State& state) {
  const int64_t silentSeconds = state.range(0);
  const bool burst = state.range(1) != 0;
  host::Module module = LinkedModule();
  host::HostConfig config;
  config.sampleRate = kRate;
  config.streamFrameLength = kFrame;
  config.record = false;
  host::Host host(module, config);
  host::Instance effect(host);
  ApplyDecaySettings(effect.get());
  effect->Start();
  host::SeedInstance(*effect.get(), 20261231u);

  host::Frame frame(SampleFormat::Float64, SampleFormat::Float64, kFrame);
  for (int32_t k = 0; k < kRate / kFrame; ++k) {  // one second of a loud chord, or silence
    for (int32_t i = 0; i < kFrame; ++i) {
      const double t = double(k * kFrame + i) / kRate;
      const double chord = 0.3 * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 331 * t));
      frame.input.Set(i, burst ? chord : 0.0);
    }
    frame.Process(effect.get(), kFrame);
  }
  frame.input.Fill(0.0);
  const int64_t silentFrames = silentSeconds * kRate / kFrame;
  for (int64_t k = 0; k < silentFrames; ++k) frame.Process(effect.get(), kFrame);
  state.counters["line_log10"] = LineLog10(effect.get());

  for (auto _ : state) {
    frame.Process(effect.get(), kFrame);
    benchmark::DoNotOptimize(frame.left.data());
  }
}
// 0 s: loud; 60 s: tiny normal numbers (about 1e-184); 95 s: the line is below 1e-308 and
// the grains cut from it (divided by full scale inside the shifter) are subnormal.
constexpr int64_t kSilentSeconds[] = {0, 60, 95};

BENCHMARK(BM_DecayToSilence)
    ->ArgNames({"silent_s", "burst"})
    ->ArgsProduct({{0, 60, 95}, {1, 0}})
    ->Iterations(kTimedFrames)
    ->Unit(benchmark::kMicrosecond);

const bool ratios = [] {
  for (int64_t seconds : kSilentSeconds) {
    const std::string stem = "BM_DecayToSilence/silent_s:" + std::to_string(seconds);
    const std::string tail = "/iterations:" + std::to_string(kTimedFrames);
    bench::AddRatio("after " + std::to_string(seconds) + " s: burst / none",
                    stem + "/burst:1" + tail, stem + "/burst:0" + tail);
  }
  return true;
}();

}  // namespace
}  // namespace sparvelune
