// Process at full load: seconds of audio rendered per second of CPU, and the longest single
// frame against the frame's real-time deadline, for the default parameters, for heavy
// settings (100 grains, 4000 grains per second, 25 ms grains, pitch -12 to +12 semitones) and
// for long grains (100 grains of 200 to 500 ms, 400 per second, pitch -7 to +7). And the cost
// of a grain feed (sdk/grain_feed.h) at the heavy settings: the same frames with and without
// one attached, drained by a viewer thread as an editor would.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <numbers>
#include <thread>
#include <vector>

#include "bench/bench_main.h"
#include "host/host.h"
#include "host/instance_seed.h"
#include "host/parameter_request.h"
#include "host/pin_buffer.h"
#include "sdk/extension.h"
#include "sdk/grain_feed.h"
#include "sdk/parameters.h"
#include "tests/support/linked_module.h"

namespace sparvelune {
namespace {

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double WallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void ApplyHeavySettings(VXEffect* effect) {
  int32_t grains = 100;
  effect->SetParameter(ParamMaxGrains, &grains, 0);
  double rate = 4000.0;
  effect->SetParameter(ParamGrainsPerSecond, &rate, 0);
  host::RequestValue(*effect, ParamGrainDuration, {25.0, 25.0});
  host::RequestValue(*effect, ParamPitchRange, {-12.0, 12.0});
}

void ApplyLongGrains(VXEffect* effect) {
  int32_t grains = 100;
  effect->SetParameter(ParamMaxGrains, &grains, 0);
  double rate = 400.0;
  effect->SetParameter(ParamGrainsPerSecond, &rate, 0);
  host::RequestValue(*effect, ParamGrainDuration, {200.0, 500.0});
  host::RequestValue(*effect, ParamPitchRange, {-7.0, 7.0});
}

enum Settings : int64_t { kDefaults = 0, kHeavy = 1, kLongGrains = 2 };

// A viewer of a grain feed: a thread that empties both rings every few milliseconds, as an
// editor's timer would, until it is destroyed.
class FeedViewer {
 public:
  explicit FeedViewer(GrainFeed& feed)
      : thread([this, &feed] {
          GrainEvent event;
          DelayPeak peak;
          while (!done.load(std::memory_order_relaxed)) {
            while (feed.events.Pop(event)) benchmark::DoNotOptimize(event);
            while (feed.peaks.Pop(peak)) benchmark::DoNotOptimize(peak);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~FeedViewer() {
    done.store(true);
    thread.join();
  }

 private:
  std::atomic<bool> done{false};
  std::thread thread;
};

// Runs frames of n samples at rate with the settings (0 defaults, 1 heavy, 2 long grains),
// with a grain feed attached when fed.
void RunProcess(benchmark::State& state, int32_t rate, int64_t settings, int32_t n, bool fed) {
  host::Module module = testing::LinkedModule();
  host::HostConfig config;
  config.sampleRate = rate;
  config.frameSize = n;
  config.streamFrameLength = n;
  config.record = false;
  host::Host host(module, config);
  host::Instance instance(host);
  if (settings == kHeavy) ApplyHeavySettings(instance.get());
  if (settings == kLongGrains) ApplyLongGrains(instance.get());
  GrainFeed feed;
  if (fed) host::ExtensionOf(instance.get())->AttachGrainFeed(&feed);
  const FeedViewer viewer(feed);
  instance->Start();
  host::SeedInstance(*instance.get(), 20261231);

  // A second of a 16-bit-scale signal in 32-bit floats, played in a loop straight from the
  // array, with n samples of wrap-around behind it.
  std::vector<float> signal(static_cast<size_t>(rate + n));
  for (size_t i = 0; i < signal.size(); ++i) {
    const double x = double(i % size_t(rate)) / rate;
    signal[i] = float(12000.0 * std::sin(2.0 * std::numbers::pi * 220.0 * x) +
                      3000.0 * std::sin(2.0 * std::numbers::pi * 1870.0 * x));
  }
  HostBuffer input{signal.data(), SampleFloat32, 0, n};
  host::PinBuffer left(host::SampleFormat::Float32, n), right(host::SampleFormat::Float32, n);
  HostBuffer* inputs[] = {&input};
  HostBuffer* outputs[] = {left.record(), right.record()};
  int32_t t = 0;
  const auto next = [&] {
    input.data = signal.data() + t;
    t = (t + n) % rate;
    return instance->Process(inputs, outputs, 0);
  };
  // Two seconds first, so the delay line and the slots are in their steady state.
  for (int32_t k = 0; k < 2 * rate / n; ++k) next();

  double worstCpu = 0.0, worstWall = 0.0;
  int64_t frames = 0;
  for (auto _ : state) {
    const double cpu0 = ThreadCpuSeconds();
    const double wall0 = WallSeconds();
    benchmark::DoNotOptimize(next());
    worstWall = std::max(worstWall, WallSeconds() - wall0);
    worstCpu = std::max(worstCpu, ThreadCpuSeconds() - cpu0);
    ++frames;
  }
  const double deadline = double(n) / rate;
  // Counted as a rate: seconds of audio per second of CPU.
  state.counters["audio_per_cpu"] =
      benchmark::Counter(double(frames) * deadline, benchmark::Counter::kIsRate);
  state.counters["deadline_us"] = deadline * 1e6;
  state.counters["worst_cpu_us"] = worstCpu * 1e6;
  state.counters["worst_wall_us"] = worstWall * 1e6;
  state.counters["worst_cpu_of_deadline"] = worstCpu / deadline;
  if (fed) state.counters["dropped"] = double(feed.events.dropped() + feed.peaks.dropped());
  if (fed) host::ExtensionOf(instance.get())->AttachGrainFeed(nullptr);
}

// Arguments: sampling rate, settings (0 defaults, 1 heavy, 2 long grains), frame length.
void BM_Process(benchmark::State& state) {
  RunProcess(state, static_cast<int32_t>(state.range(0)), state.range(1),
             static_cast<int32_t>(state.range(2)), false);
}

// Arguments: frame length, feed (0 none, 1 attached); heavy settings at 44.1 kHz.
void BM_GrainFeed(benchmark::State& state) {
  RunProcess(state, 44100, kHeavy, static_cast<int32_t>(state.range(0)), state.range(1) != 0);
}

BENCHMARK(BM_Process)
    ->ArgNames({"rate", "settings", "frame"})
    ->Args({44100, 0, 512})
    ->Args({48000, 0, 512})
    ->Args({44100, 1, 512})
    ->Args({48000, 1, 512})
    ->Args({44100, 0, 64})
    ->Args({48000, 0, 64})
    ->Args({44100, 1, 64})
    ->Args({48000, 1, 64})
    ->Args({44100, 2, 64})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

BENCHMARK(BM_GrainFeed)
    ->ArgNames({"frame", "feed"})
    ->Args({512, 0})
    ->Args({512, 1})
    ->Args({64, 0})
    ->Args({64, 1})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

}  // namespace
}  // namespace sparvelune
