// Which recorded table of exact output bits applies to this build and processor. The bits
// depend on the kernels chosen at run time (the FFT's and the elementary functions' AVX2
// builds on x86-64 processors with AVX2 and FMA) and on the platform's standard library, so
// each combination has its own recorded values; a combination without a record is skipped.
#pragma once

#include <cstdint>

namespace sparvelune::testing {

enum class GoldenBuild { X64Avx2, X86Sse2, Unrecorded };

inline GoldenBuild CurrentGoldenBuild() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return GoldenBuild::X64Avx2;
  return GoldenBuild::Unrecorded;
#elif defined(__i386__) && defined(__SSE2__)
  return GoldenBuild::X86Sse2;
#else
  return GoldenBuild::Unrecorded;
#endif
}

}  // namespace sparvelune::testing
