// ProcessHop beside the transform pair it is built on (one forward and one inverse 1024-point
// real FFT), and its per-bin functions beside the standard library's, in one run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/bench_main.h"
#include "dsp/complex_phase_fast.h"
#include "dsp/real_fft.h"
#include "dsp/sincos.h"
#include "dsp/vector_ops.h"
#include "pitch/pitch_shifter.h"
#include "tests/support/single_voice_shifter.h"

namespace sparvelune {
namespace {

constexpr int kHop = PitchShifter::kHopLength;
constexpr int kHopsPerGrain = 64;  // a grain of about a third of a second at 48 kHz

std::vector<double> Noise(std::size_t count, unsigned seed, double low = -1.0, double high = 1.0) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(low, high);
  std::vector<double> v(count);
  for (double& x : v) x = uniform(generator);
  return v;
}

// One iteration is one hop; every 64 hops the shifter starts a new grain, as the engine
// does, so the accumulated phases stay in the range grains reach.
void BM_ProcessHop(benchmark::State& state) {
  SingleVoiceShifter shifter;
  const double ratio = std::exp2(static_cast<double>(state.range(0)) / 12.0);
  const std::vector<double> input = Noise(kHopsPerGrain * kHop, 1);
  std::vector<double> output(kHop);
  int hop = 0;
  for (auto _ : state) {
    shifter.ProcessHop(&input[static_cast<std::size_t>(hop) * kHop], output.data(), 48000.0, ratio,
                       1.0);
    benchmark::DoNotOptimize(output.data());
    if (++hop == kHopsPerGrain) {
      hop = 0;
      shifter.ClearState();
    }
  }
}
BENCHMARK(BM_ProcessHop)->Arg(0)->Arg(7)->Arg(-4)->Arg(-12);

// Eight voices at eight ratios between 1/2 and 2, taking turns hop by hop on one shifter, as
// grains rendered just in time do: one iteration is one hop of one voice.
void BM_ProcessHopInterleaved(benchmark::State& state) {
  constexpr int kVoices = 8;
  PitchShifter shifter;
  std::vector<VocoderVoice> voices(kVoices);
  const std::vector<double> input = Noise(kHopsPerGrain * kHop, 1);
  std::vector<double> output(kHop);
  int hop = 0;
  int voice = 0;
  for (auto _ : state) {
    const double ratio = std::exp2(static_cast<double>(3 * voice - 11) / 12.0);
    shifter.ProcessHop(voices[static_cast<std::size_t>(voice)],
                       &input[static_cast<std::size_t>(hop) * kHop], output.data(), 48000.0, ratio,
                       1.0);
    benchmark::DoNotOptimize(output.data());
    if (++voice == kVoices) {
      voice = 0;
      if (++hop == kHopsPerGrain) {
        hop = 0;
        for (VocoderVoice& v : voices) v.Clear();
      }
    }
  }
}
BENCHMARK(BM_ProcessHopInterleaved);

void BM_TransformPair(benchmark::State& state) {
  RealFftSpec* plan = nullptr;
  RealFftInit(&plan, 10, 2, 0);
  std::vector<double> frame = Noise(1024, 2);
  for (auto _ : state) {
    RealFftForwardInPlace(frame.data(), plan, nullptr);
    RealFftInverseInPlace(frame.data(), plan, nullptr);
    benchmark::DoNotOptimize(frame.data());
  }
  RealFftFree(plan);
}
BENCHMARK(BM_TransformPair);

// Bins 1 ... 511 of a spectrum: the phases a hop measures.
void BM_ComplexPhase(benchmark::State& state) {
  const std::vector<double> spectrum = Noise(1022, 3);
  std::vector<double> phase(511);
  for (auto _ : state) {
    ComplexPhase(spectrum.data(), phase.data(), 511);
    benchmark::DoNotOptimize(phase.data());
  }
}
BENCHMARK(BM_ComplexPhase);

void BM_ComplexPhaseFast(benchmark::State& state) {
  const std::vector<double> spectrum = Noise(1022, 3);
  std::vector<double> phase(511);
  for (auto _ : state) {
    ComplexPhaseFast(spectrum.data(), phase.data(), 511);
    benchmark::DoNotOptimize(phase.data());
  }
}
BENCHMARK(BM_ComplexPhaseFast);

// 513 accumulated phases of a grain: the cosines and sines of the spectrum rebuild.
void BM_StdSinCos(benchmark::State& state) {
  const std::vector<double> phase = Noise(513, 4, -2e4, 2e4);
  std::vector<double> s(513), c(513);
  for (auto _ : state) {
    for (int i = 0; i < 513; ++i) {
      s[i] = std::sin(phase[i]);
      c[i] = std::cos(phase[i]);
    }
    benchmark::DoNotOptimize(s.data());
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_StdSinCos);

void BM_SinCosArray(benchmark::State& state) {
  const std::vector<double> phase = Noise(513, 4, -2e4, 2e4);
  std::vector<double> s(513), c(513);
  for (auto _ : state) {
    SinCosArray(phase.data(), s.data(), c.data(), 513);
    benchmark::DoNotOptimize(s.data());
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_SinCosArray);

const bool kRatios = [] {
  bench::AddRatio("ProcessHop(r=1)/pair", "BM_ProcessHop/0", "BM_TransformPair");
  bench::AddRatio("ProcessHop(r=1.5)/pair", "BM_ProcessHop/7", "BM_TransformPair");
  bench::AddRatio("ProcessHop(r=0.79)/pair", "BM_ProcessHop/-4", "BM_TransformPair");
  bench::AddRatio("ProcessHop(r=0.5)/pair", "BM_ProcessHop/-12", "BM_TransformPair");
  bench::AddRatio("ProcessHop(8 voices interleaved)/pair", "BM_ProcessHopInterleaved",
                  "BM_TransformPair");
  bench::AddRatio("ComplexPhaseFast/ComplexPhase", "BM_ComplexPhaseFast", "BM_ComplexPhase");
  bench::AddRatio("SinCosArray/std sin+cos", "BM_SinCosArray", "BM_StdSinCos");
  return true;
}();

}  // namespace
}  // namespace sparvelune
