// The LV2 adapter's cost: Adapter::Run (control ports read and compared, the input copied,
// Process called per piece) against Process called directly through our host library, both
// on the same signal with the same seed at the default settings, for block sizes 1, 64, 512.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "adapters/lv2/adapter.h"
#include "bench/bench_main.h"
#include "effect/plug_in.h"
#include "host/host.h"
#include "host/instance_seed.h"
#include "tests/support/linked_module.h"

namespace sparvelune {
namespace {

constexpr int32_t kRate = 48000;
// Must be at least the largest block size registered below: it sizes the spare tail of the signal
// as well as the limit given to both sides.
constexpr int32_t kMaxBlock = 512;
constexpr uint32_t kSeed = 20261231;

std::vector<float> Signal() {
  // The tail repeats the start, so a block may begin at any t below kRate and read on without
  // wrapping. With blocks of 512, t = 47616 reads up to sample 48127, and the next t is 48128 %
  // 48000 = 128. Both sines complete whole cycles in a second, so the loop has no jump.
  std::vector<float> signal(size_t(kRate + kMaxBlock));
  for (size_t i = 0; i < signal.size(); ++i) {
    const double x = double(i % size_t(kRate)) / kRate;
    signal[i] =
        float(0.4 * std::sin(2.0 * M_PI * 220.0 * x) + 0.1 * std::sin(2.0 * M_PI * 1870.0 * x));
  }
  return signal;
}

void BM_DirectProcess(benchmark::State& state) {
  const auto n = int32_t(state.range(0));
  host::Module module = testing::LinkedModule();
  host::HostConfig config;
  config.sampleRate = kRate;
  config.frameSize = kMaxBlock;
  config.streamFrameLength = kMaxBlock;
  config.record = false;
  host::Host host(module, config);
  host::Instance instance(host);
  StreamFormat format{};
  format.formatFlags = FormatQualifierA | SampleFloat32;
  // The format keeps the maximum length whatever n is; the block size under test is set in the
  // buffer records below.
  format.frameLength = kMaxBlock;
  instance->SetParameter(0, &format, 0);
  instance->Start();
  host::SeedInstance(*instance.get(), kSeed);

  std::vector<float> signal = Signal();
  std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
  HostBuffer input{signal.data(), SampleFloat32, 0, n};
  HostBuffer leftRecord{left.data(), SampleFloat32, 0, n};
  HostBuffer rightRecord{right.data(), SampleFloat32, 0, n};
  HostBuffer* inputs[] = {&input};
  HostBuffer* outputs[] = {&leftRecord, &rightRecord};
  int32_t t = 0;
  for (auto _ : state) {
    // inputs points at this record, so moving its data pointer is enough to feed the next block,
    // with no copy in the timed loop.
    input.data = signal.data() + t;
    t = (t + n) % kRate;
    instance->Process(inputs, outputs, 0);
    benchmark::DoNotOptimize(left.data());
  }
  // Items are samples, so the reported rate is samples per second and can be compared across block
  // sizes.
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_Lv2Run(benchmark::State& state) {
  const auto n = uint32_t(state.range(0));
  lv2::Adapter adapter(lv2::kMono.layout, kRate, kMaxBlock, lv2::WorkerLink{});
  // Sized once and not resized afterwards, because the ports are connected to the addresses of its
  // elements.
  std::vector<float> controls(lv2::kControlPortCount);
  for (size_t i = 0; i < controls.size(); ++i) {
    controls[i] = float(lv2::PortDefault(lv2::kControlPorts[i]));
    adapter.ConnectPort(lv2::kMono.layout.firstControl() + uint32_t(i), &controls[i]);
  }
  adapter.Activate();
  host::SeedInstance(*adapter.effect(), kSeed);

  std::vector<float> signal = Signal();
  std::vector<float> left(n), right(n);
  adapter.ConnectPort(lv2::kMono.layout.left(), left.data());
  adapter.ConnectPort(lv2::kMono.layout.right(), right.data());
  uint32_t t = 0;
  for (auto _ : state) {
    // Port 0 is the audio input. Reconnecting it for each block is the counterpart of moving the
    // data pointer in the direct benchmark, and is timed likewise.
    adapter.ConnectPort(0, signal.data() + t);
    t = (t + n) % uint32_t(kRate);
    adapter.Run(n);
    benchmark::DoNotOptimize(left.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n));
}

BENCHMARK(BM_DirectProcess)->Arg(1)->Arg(64)->Arg(512);
BENCHMARK(BM_Lv2Run)->Arg(1)->Arg(64)->Arg(512);

// The initializer runs before main, so the ratios are registered by the time they are printed; the
// variable itself is not read. The names built here have to follow the Arg values registered
// above.
[[maybe_unused]] const bool ratios = [] {
  for (const char* n : {"1", "64", "512"}) {
    bench::AddRatio(std::string("LV2 run / direct Process, block ") + n,
                    std::string("BM_Lv2Run/") + n, std::string("BM_DirectProcess/") + n);
  }
  return true;
}();

}  // namespace
}  // namespace sparvelune
