// RealFftForwardInPlace and RealFftInverseInPlace against FFTW's real-to-complex and
// complex-to-real transforms (double precision, in place, plans made with FFTW_MEASURE before
// timing). Each iteration copies the same input in first, so that the values stay those of
// one transform; the copy alone is timed too and subtracted before the ratio is taken.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "dsp/aligned_alloc.h"
#include "dsp/real_fft.h"

namespace sparvelune {
namespace {

constexpr int kOrders[] = {8, 10, 12, 16, 20};

std::vector<double> Signal(size_t n) {
  std::mt19937 generator(7);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> x(n);
  for (double& v : x) v = uniform(generator);
  return x;
}

// A valid packed spectrum to feed the inverse: the forward transform of the signal.
std::vector<double> Spectrum(int order) {
  std::vector<double> x = Signal(size_t{1} << order);
  RealFftSpec* plan = nullptr;
  RealFftInit(&plan, order, 2, 0);
  RealFftForwardInPlace(x.data(), plan, nullptr);
  RealFftFree(plan);
  return x;
}

void Ours(benchmark::State& state, int order, bool inverse) {
  const size_t n = size_t{1} << order;
  RealFftSpec* plan = nullptr;
  RealFftInit(&plan, order, 2, 0);
  int workSize = 0;
  RealFftWorkSize(plan, &workSize);
  auto* work = static_cast<uint8_t*>(AlignedAlloc(workSize));
  auto* data = static_cast<double*>(AlignedAlloc(static_cast<int64_t>(n * sizeof(double))));
  const std::vector<double> input = inverse ? Spectrum(order) : Signal(n);
  for (auto _ : state) {
    std::memcpy(data, input.data(), n * sizeof(double));
    if (inverse) {
      RealFftInverseInPlace(data, plan, work);
    } else {
      RealFftForwardInPlace(data, plan, work);
    }
    benchmark::DoNotOptimize(data);
    benchmark::ClobberMemory();
  }
  AlignedFree(data);
  AlignedFree(work);
  RealFftFree(plan);
}

// FFTW keeps the half spectrum as N/2 + 1 complex values, so its in-place array holds N + 2.
void Fftw(benchmark::State& state, int order, bool inverse) {
  const int n = 1 << order;
  auto* data = static_cast<double*>(fftw_malloc(sizeof(double) * static_cast<size_t>(n + 2)));
  auto* spectrum = reinterpret_cast<fftw_complex*>(data);
  fftw_plan plan = inverse ? fftw_plan_dft_c2r_1d(n, spectrum, data, FFTW_MEASURE)
                           : fftw_plan_dft_r2c_1d(n, data, spectrum, FFTW_MEASURE);
  std::vector<double> input(static_cast<size_t>(n + 2), 0.0);
  const std::vector<double> source = inverse ? Spectrum(order) : Signal(static_cast<size_t>(n));
  if (inverse) {  // packed layout to FFTW's half spectrum
    input[0] = source[0];
    for (int k = 1; k < n / 2; ++k) {
      input[2 * k] = source[2 * k - 1];
      input[2 * k + 1] = source[2 * k];
    }
    input[n] = source[n - 1];
  } else {
    std::copy(source.begin(), source.end(), input.begin());
  }
  const size_t copied = inverse ? static_cast<size_t>(n + 2) : static_cast<size_t>(n);
  for (auto _ : state) {
    std::memcpy(data, input.data(), copied * sizeof(double));
    fftw_execute(plan);
    benchmark::DoNotOptimize(data);
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  fftw_free(data);
}

// The copy that both sides make before each transform.
void Copy(benchmark::State& state, int order) {
  const size_t n = (size_t{1} << order) + 2;
  std::vector<double> input = Signal(n), data(n);
  for (auto _ : state) {
    std::memcpy(data.data(), input.data(), n * sizeof(double));
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
}

int Register() {
  for (const int order : kOrders) {
    const std::string size = std::to_string(1 << order);
    benchmark::RegisterBenchmark(("copy/" + size).c_str(), Copy, order);
    for (const bool inverse : {false, true}) {
      const std::string direction = inverse ? "inverse" : "forward";
      const std::string ours = "ours/" + direction + "/" + size;
      const std::string fftw = "fftw/" + direction + "/" + size;
      benchmark::RegisterBenchmark(ours.c_str(), Ours, order, inverse);
      benchmark::RegisterBenchmark(fftw.c_str(), Fftw, order, inverse);
      bench::AddRatio(direction + " " + size + " ours/fftw", ours, fftw, "copy/" + size);
    }
  }
  return 0;
}

const int registered = Register();

}  // namespace
}  // namespace sparvelune
