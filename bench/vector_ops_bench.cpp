// Each vector primitive at the pitch shifter's lengths: 513 bins and 1024-sample frames.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "dsp/vector_ops.h"

namespace sparvelune {
namespace {

// Three arrays of 2 x len doubles in -1..1 (room for complex operands), fresh per benchmark.
struct Operands {
  explicit Operands(int64_t len) : a(2 * len), b(2 * len), dst(2 * len) {
    std::mt19937 generator(11);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (double& v : a) v = uniform(generator);
    for (double& v : b) v = uniform(generator);
    for (double& v : dst) v = uniform(generator) + 2.0;  // positive, for the square root
  }
  std::vector<double> a, b, dst;
};

template <class Call>
void Run(benchmark::State& state, Call call) {
  const auto len = static_cast<int32_t>(state.range(0));
  Operands o(len);
  for (auto _ : state) {
    call(o, len);
    benchmark::DoNotOptimize(o.dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * len);
}

#define SPARVELUNE_VECTOR_BENCH(name, expression)                    \
  void Bench##name(benchmark::State& state) {                        \
    Run(state, [](Operands& o, int32_t len) { return expression; }); \
  }                                                                  \
  BENCHMARK(Bench##name)->Name(#name)->Arg(513)->Arg(1024)

SPARVELUNE_VECTOR_BENCH(VecMul, VecMul(o.a.data(), o.b.data(), o.dst.data(), len));
SPARVELUNE_VECTOR_BENCH(VecMulInPlace, VecMulInPlace(o.a.data(), o.dst.data(), len));
SPARVELUNE_VECTOR_BENCH(VecMulConst, VecMulConst(o.a.data(), 0.75, o.dst.data(), len));
SPARVELUNE_VECTOR_BENCH(VecMulConstInPlace, VecMulConstInPlace(-1.0, o.dst.data(), len));
SPARVELUNE_VECTOR_BENCH(VecAddInPlace, VecAddInPlace(o.a.data(), o.dst.data(), len));
SPARVELUNE_VECTOR_BENCH(VecSubInPlace, VecSubInPlace(o.a.data(), o.dst.data(), len));
SPARVELUNE_VECTOR_BENCH(VecSet, VecSet(0.5, o.dst.data(), len));
SPARVELUNE_VECTOR_BENCH(VecCopy, VecCopy(o.a.data(), o.dst.data(), len));
SPARVELUNE_VECTOR_BENCH(VecZero, VecZero(o.dst.data(), len));
// The square root runs on a copy of the positive values so that every pass sees the same data.
SPARVELUNE_VECTOR_BENCH(VecSqrtInPlace, (VecCopy(o.b.data() + len, o.a.data(), len),
                                         VecSqrtInPlace(o.a.data(), len)));
SPARVELUNE_VECTOR_BENCH(ComplexMagnitude, ComplexMagnitude(o.a.data(), o.dst.data(), len));
SPARVELUNE_VECTOR_BENCH(ComplexPhase, ComplexPhase(o.a.data(), o.dst.data(), len));
SPARVELUNE_VECTOR_BENCH(HannWindowInPlace, HannWindowInPlace(o.dst.data(), len));

}  // namespace
}  // namespace sparvelune
