// The performance table of the effect, every figure measured in one run and also given in
// units of one FFTW 1024-point out-of-place r2c + c2r pair (FFTW_MEASURE) from the same run,
// so that the figures carry over to other machines:
// - Process through the host interface with float64 pins at 44.1 kHz: seconds of audio per
//   second of CPU at the defaults and at heavy settings, 512-sample frames; the longest single
//   frame (thread CPU time) over its deadline at 64-sample frames, for the defaults, heavy
//   settings and long grains;
// - ProcessHop at a ratio other than 1, and the closed-form hop at ratio 1, over our transform
//   pair; our pair over FFTW's;
// - the memory one voice takes, and all of an instance's memory at 100 voices.
// Run it with scripts/bench-table.sh (pinned to one processor, repeated, medians).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "dsp/real_fft.h"
#include "effect/plug_in.h"
#include "host/host.h"
#include "host/instance_seed.h"
#include "host/parameter_request.h"
#include "host/pin_buffer.h"
#include "pitch/pitch_shifter.h"
#include "sdk/parameters.h"
#include "tests/support/linked_module.h"

// Live heap bytes, for the memory figures: every allocation of the program is counted, and
// the figures are differences around the creation of an instance.
namespace {
std::atomic<long long> liveBytes{0};

void* CountedAllocation(std::size_t size, std::size_t alignment) {
  const std::size_t header = alignment > 16 ? alignment : 16;
  void* block = std::aligned_alloc(header, (size + header + header - 1) / header * header);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  liveBytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
  return static_cast<char*>(block) + header;
}

void CountedRelease(void* p, std::size_t alignment) {
  if (p == nullptr) return;
  const std::size_t header = alignment > 16 ? alignment : 16;
  void* block = static_cast<char*>(p) - header;
  liveBytes.fetch_sub(static_cast<long long>(*static_cast<std::size_t*>(block)),
                      std::memory_order_relaxed);
  std::free(block);
}
}  // namespace

void* operator new(std::size_t size) { return CountedAllocation(size, 16); }
void* operator new[](std::size_t size) { return CountedAllocation(size, 16); }
void* operator new(std::size_t size, std::align_val_t a) {
  return CountedAllocation(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return CountedAllocation(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { CountedRelease(p, 16); }
void operator delete[](void* p) noexcept { CountedRelease(p, 16); }
void operator delete(void* p, std::size_t) noexcept { CountedRelease(p, 16); }
void operator delete[](void* p, std::size_t) noexcept { CountedRelease(p, 16); }
void operator delete(void* p, std::align_val_t a) noexcept {
  CountedRelease(p, static_cast<std::size_t>(a));
}
void operator delete[](void* p, std::align_val_t a) noexcept {
  CountedRelease(p, static_cast<std::size_t>(a));
}
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept {
  CountedRelease(p, static_cast<std::size_t>(a));
}
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept {
  CountedRelease(p, static_cast<std::size_t>(a));
}

namespace sparvelune {
namespace {

constexpr int32_t kRate = 44100;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

std::vector<double> Noise(size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> v(count);
  for (double& x : v) x = uniform(generator);
  return v;
}

// --- transforms ------------------------------------------------------------------------------

void BM_FftwPair(benchmark::State& state) {
  constexpr int n = 1024;
  double* in = fftw_alloc_real(n);
  double* out = fftw_alloc_real(n);
  fftw_complex* spectrum = fftw_alloc_complex(n / 2 + 1);
  const fftw_plan forward = fftw_plan_dft_r2c_1d(n, in, spectrum, FFTW_MEASURE);
  const fftw_plan inverse = fftw_plan_dft_c2r_1d(n, spectrum, out, FFTW_MEASURE);
  const std::vector<double> signal = Noise(n, 1);
  std::copy(signal.begin(), signal.end(), in);
  for (auto _ : state) {
    fftw_execute(forward);  // leaves in as it was
    fftw_execute(inverse);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(forward);
  fftw_destroy_plan(inverse);
  fftw_free(spectrum);
  fftw_free(out);
  fftw_free(in);
}
BENCHMARK(BM_FftwPair);

// The pair as the pitch shifter runs it: in place, the inverse scaled by 1/1024, so that the
// frame comes back to its own values.
void BM_OurPair(benchmark::State& state) {
  RealFftSpec* plan = nullptr;
  RealFftInit(&plan, 10, 2, 0);
  std::vector<double> frame = Noise(1024, 1);
  for (auto _ : state) {
    RealFftForwardInPlace(frame.data(), plan, nullptr);
    RealFftInverseInPlace(frame.data(), plan, nullptr);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  RealFftFree(plan);
}
BENCHMARK(BM_OurPair);

// --- hops ------------------------------------------------------------------------------------

constexpr int kHop = PitchShifter::kHopLength;
constexpr int kHopsPerGrain = 64;  // a new signal every 64 hops, as grains bring

// Argument: the transposition in semitones (not 0).
void BM_ProcessHop(benchmark::State& state) {
  PitchShifter shifter;
  VocoderVoice voice;
  const double ratio = std::exp2(static_cast<double>(state.range(0)) / 12.0);
  const std::vector<double> input = Noise(kHopsPerGrain * kHop, 2);
  std::vector<double> output(kHop);
  int hop = 0;
  for (auto _ : state) {
    shifter.ProcessHop(voice, &input[static_cast<size_t>(hop) * kHop], output.data(), kRate, ratio,
                       1.0);
    benchmark::DoNotOptimize(output.data());
    if (++hop == kHopsPerGrain) {
      hop = 0;
      voice.Clear();
    }
  }
}
BENCHMARK(BM_ProcessHop)->Arg(7)->Arg(-12);

void BM_UnitRatioHop(benchmark::State& state) {
  PitchShifter shifter;
  VocoderVoice voice;
  const std::vector<double> input = Noise(kHopsPerGrain * kHop, 2);
  std::vector<double> output(kHop);
  int hop = 0;
  for (auto _ : state) {
    shifter.ProcessUnitRatioHop(voice, &input[static_cast<size_t>(hop) * kHop], output.data(), 1.0);
    benchmark::DoNotOptimize(output.data());
    if (++hop == kHopsPerGrain) {
      hop = 0;
      voice.Clear();
    }
  }
}
BENCHMARK(BM_UnitRatioHop);

// --- Process ---------------------------------------------------------------------------------

enum Scenario : int64_t { Defaults = 0, Heavy = 1, LongGrains = 2 };
const char* const kScenarioNames[] = {"defaults", "heavy", "long grains"};

void Apply(VXEffect* effect, Scenario scenario) {
  if (scenario == Defaults) return;
  const bool heavy = scenario == Heavy;
  int32_t grains = 100;
  effect->SetParameter(ParamMaxGrains, &grains, 0);
  double rate = heavy ? 4000.0 : 400.0;
  effect->SetParameter(ParamGrainsPerSecond, &rate, 0);
  host::RequestValue(*effect, ParamGrainDuration, {heavy ? 25.0 : 200.0, heavy ? 25.0 : 500.0});
  host::RequestValue(*effect, ParamPitchRange, {heavy ? -12.0 : -7.0, heavy ? 12.0 : 7.0});
}

// One instance at 44.1 kHz with float64 pins, fed a second of a two-partial signal at the
// 16-bit scale in a loop.
class Player {
 public:
  Player(Scenario scenario, int32_t frame)
      : host(module, Config(frame)),
        instance(host),
        n(frame),
        signal(static_cast<size_t>(kRate + frame)),
        left(host::SampleFormat::Float64, frame),
        right(host::SampleFormat::Float64, frame) {
    Apply(instance.get(), scenario);
    instance->Start();
    host::SeedInstance(*instance.get(), 20261231);
    for (size_t i = 0; i < signal.size(); ++i) {
      const double x = double(i % size_t{kRate}) / kRate;
      signal[i] = 12000.0 * std::sin(2.0 * std::numbers::pi * 220.0 * x) +
                  3000.0 * std::sin(2.0 * std::numbers::pi * 1870.0 * x);
    }
    input = HostBuffer{signal.data(), SampleFloat64, 0, n};
  }

  void Frame() {
    input.data = signal.data() + t;
    t = (t + n) % kRate;
    HostBuffer* inputs[] = {&input};
    HostBuffer* outputs[] = {left.record(), right.record()};
    benchmark::DoNotOptimize(instance->Process(inputs, outputs, 0));
  }

  int32_t frame() const { return n; }

 private:
  static host::HostConfig Config(int32_t frame) {
    host::HostConfig config;
    config.sampleRate = kRate;
    config.frameSize = frame;
    config.streamFrameLength = frame;
    config.record = false;
    return config;
  }

  host::Module module = testing::LinkedModule();
  host::Host host;
  host::Instance instance;
  int32_t n;
  std::vector<double> signal;
  host::PinBuffer left, right;
  HostBuffer input{};
  int32_t t = 0;
};

// Arguments: scenario, frame length. One iteration is one frame. Only the 64-sample frames,
// whose worst frame the table quotes, are timed one by one: reading the thread's clock twice
// a frame costs about a sixth of a 512-sample frame at the defaults, which their x real time
// figure would otherwise include.
void BM_Process(benchmark::State& state) {
  Player player(static_cast<Scenario>(state.range(0)), static_cast<int32_t>(state.range(1)));
  // Two seconds first, so that the delay line and the voices are in their steady state.
  for (int32_t k = 0; k < 2 * kRate / player.frame(); ++k) player.Frame();
  const bool timeEachFrame = player.frame() <= 64;
  double worst = 0.0;
  if (timeEachFrame) {
    for (auto _ : state) {
      const double before = ThreadCpuSeconds();
      player.Frame();
      worst = std::max(worst, ThreadCpuSeconds() - before);
    }
  } else {
    for (auto _ : state) player.Frame();
  }
  const double deadline = double(player.frame()) / kRate;
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) * deadline, benchmark::Counter::kIsRate);
  if (timeEachFrame) {
    state.counters["worst_of_deadline"] = worst / deadline;
    state.counters["worst_us"] = worst * 1e6;
  }
}
BENCHMARK(BM_Process)
    ->ArgNames({"scenario", "frame"})
    ->Args({Defaults, 512})
    ->Args({Heavy, 512})
    ->Args({Defaults, 64})
    ->Args({Heavy, 64})
    ->Args({LongGrains, 64})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3.0);

// --- memory ----------------------------------------------------------------------------------

// Heap bytes an instance holds after Start at 44.1 kHz with 512-sample frames and the given
// maximum number of grains (other parameters at their defaults).
double InstanceBytes(int32_t voices) {
  host::HostConfig config;
  config.record = false;
  host::Module module = testing::LinkedModule();
  host::Host host(module, config);
  const long long before = liveBytes.load();
  host::Instance instance(host);
  instance->SetParameter(ParamMaxGrains, &voices, 0);
  instance->Start();
  return static_cast<double>(liveBytes.load() - before);
}

void BM_Memory(benchmark::State& state) {
  double one = 0.0, hundred = 0.0;
  for (auto _ : state) {
    one = InstanceBytes(1);
    hundred = InstanceBytes(100);
  }
  state.counters["bytes_per_voice"] = (hundred - one) / 99.0;
  state.counters["bytes_at_100_voices"] = hundred;
}
BENCHMARK(BM_Memory)->Iterations(1);

// --- the table -------------------------------------------------------------------------------

void PrintTable(const bench::Results& results) {
  double fftw = 0.0, ours = 0.0;
  if (!results.Seconds("BM_FftwPair", fftw) || !results.Seconds("BM_OurPair", ours)) return;
  std::printf("\nOne FFTW 1024-point r2c + c2r pair: %.3f us (the unit F below)\n", fftw * 1e6);
  std::printf("%-58s %12s %14s\n", "figure", "value", "in F");
  const auto row = [](const std::string& name, double value, double inF) {
    std::printf("%-58s %12.3f %14.3f\n", name.c_str(), value, inF);
  };
  for (const int64_t scenario : {Defaults, Heavy}) {
    const std::string name =
        "BM_Process/scenario:" + std::to_string(scenario) + "/frame:512/min_time:3.000";
    double xrt = 0.0;
    if (!results.Counter(name, "x_realtime", xrt)) continue;
    // In F: the cost of one second of audio.
    row(std::string(kScenarioNames[scenario]) + ", 512-sample frames, x real time", xrt,
        1.0 / xrt / fftw);
  }
  for (const int64_t scenario : {Defaults, Heavy, LongGrains}) {
    const std::string name =
        "BM_Process/scenario:" + std::to_string(scenario) + "/frame:64/min_time:3.000";
    double worst = 0.0, worstUs = 0.0;
    if (!results.Counter(name, "worst_of_deadline", worst) ||
        !results.Counter(name, "worst_us", worstUs)) {
      continue;
    }
    row(std::string(kScenarioNames[scenario]) + ", 64-sample frames, worst frame / deadline", worst,
        worstUs * 1e-6 / fftw);
  }
  for (const auto& [label, name] :
       {std::pair<std::string, std::string>{"ProcessHop, ratio 2^(7/12) / our pair",
                                            "BM_ProcessHop/7"},
        {"ProcessHop, ratio 1/2 / our pair", "BM_ProcessHop/-12"},
        {"unit-ratio hop (closed form) / our pair", "BM_UnitRatioHop"}}) {
    double hop = 0.0;
    if (results.Seconds(name, hop)) row(label, hop / ours, hop / fftw);
  }
  row("our 1024-point pair / FFTW pair", ours / fftw, ours / fftw);
  double perVoice = 0.0, total = 0.0;
  if (results.Counter("BM_Memory/iterations:1", "bytes_per_voice", perVoice) &&
      results.Counter("BM_Memory/iterations:1", "bytes_at_100_voices", total)) {
    std::printf("%-58s %12.0f bytes\n", "memory per voice", perVoice);
    std::printf("%-58s %12.0f bytes\n", "memory of an instance at 100 voices", total);
  }
}

const bool kTable = [] {
  bench::AddSummary(PrintTable);
  return true;
}();

}  // namespace
}  // namespace sparvelune
