// Which recorded table of exact output bits applies to this build and processor. The bits
// depend on the kernels chosen at run time (the FFT's and the elementary functions' AVX2
// builds on x86-64 processors with AVX2 and FMA) and on the platform's standard library, so
// each combination has its own recorded values; a combination without a record is skipped.
// An unoptimised build (the sanitizer build) gives other bits than an optimised one, so it is
// a combination of its own.
#pragma once

#include <cstdint>

namespace sparvelune::testing {

enum class GoldenBuild { X64Avx2, X64Avx2Unoptimised, X86Sse2, Unrecorded };

inline GoldenBuild CurrentGoldenBuild() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
    return GoldenBuild::Unrecorded;
  }
#if defined(__OPTIMIZE__)
  return GoldenBuild::X64Avx2;
#else
  return GoldenBuild::X64Avx2Unoptimised;
#endif
#elif defined(__i386__) && defined(__SSE2__) && defined(__OPTIMIZE__) && !defined(_WIN32)
  return GoldenBuild::X86Sse2;
#else
  return GoldenBuild::Unrecorded;
#endif
}

}  // namespace sparvelune::testing
