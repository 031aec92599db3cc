// Rendering through the effect as the sparvelune command does: one minute of mono 44.1 kHz
// audio through an EffectSession at the default parameters, in 512-sample host frames with
// float32 pins. The reference is the same render with the effect bypassed, which costs the
// host's side only (pin conversion and frame handling).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_main.h"
#include "tools/sparvelune/demo_signal.h"
#include "tools/sparvelune/effect_session.h"

namespace sparvelune::tools {
namespace {

constexpr int32_t kRate = 44100;
constexpr int64_t kSeconds = 60;

// The demo arpeggio repeated to a minute: a signal with pitch, transients and pauses.
const std::vector<double>& Minute() {
  static const std::vector<double> minute = [] {
    const std::vector<double> demo = DemoSignal(kRate);
    std::vector<double> samples(static_cast<size_t>(kSeconds * kRate));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = demo[i % demo.size()];
    return samples;
  }();
  return minute;
}

const ParameterCatalog& Catalog() {
  static const ParameterCatalog catalog = ParameterCatalog::Discover();
  return catalog;
}

void RenderMinute(benchmark::State& state, const std::vector<RequestedValue>& values) {
  const std::vector<double>& input = Minute();
  std::vector<double> left(input.size()), right(input.size());
  SessionConfig config;
  config.sampleRate = kRate;
  config.values = values;
  config.seed = 1;
  for (auto _ : state) {
    EffectSession session(Catalog(), config);
    session.Process(input.data(), left.data(), right.data(), static_cast<int64_t>(input.size()));
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
  }
  // Seconds of audio rendered per second of CPU time: the real-time factor.
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(kSeconds) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_RenderMinuteDefaults(benchmark::State& state) { RenderMinute(state, {}); }

void BM_RenderMinuteBypassed(benchmark::State& state) {
  ParameterValue on;
  on.integer = 1;
  RenderMinute(state, {{&Catalog().Find("bypass"), on}});
}

BENCHMARK(BM_RenderMinuteDefaults)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RenderMinuteBypassed)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

const bool kRatios = [] {
  bench::AddRatio("render defaults / bypassed", "BM_RenderMinuteDefaults/process_time",
                  "BM_RenderMinuteBypassed/process_time");
  return true;
}();

}  // namespace
}  // namespace sparvelune::tools
