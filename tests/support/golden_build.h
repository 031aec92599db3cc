// Which recorded table of exact output bits applies to this build and processor. The bits
// depend on the kernels chosen at run time (the AVX2 and FMA builds of dsp/ on x86-64
// processors that have both) and on the platform's standard library, so each combination has
// its own recorded values; a combination without a record is skipped. The module never lets
// the compiler fuse operations on its own, so optimised and unoptimised builds (the sanitizer
// build) give the same bits. The Windows build is not recorded: its C runtime's functions are
// those of the system it runs on. scripts/record-golden.sh records every recorded kind.
#pragma once

#include <cstdint>

#include "dsp/kernel_choice.h"

namespace sparvelune::testing {

enum class GoldenBuild { X64Avx2, X86Sse2, Unrecorded };

inline GoldenBuild CurrentGoldenBuild() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  return UseAvx2Kernels() ? GoldenBuild::X64Avx2 : GoldenBuild::Unrecorded;
#elif defined(__i386__) && defined(__SSE2__) && !defined(_WIN32)
  return GoldenBuild::X86Sse2;
#else
  return GoldenBuild::Unrecorded;
#endif
}

// The name of a build's record files.
inline const char* GoldenBuildName(GoldenBuild build) {
  switch (build) {
    case GoldenBuild::X64Avx2:
      return "x64_avx2";
    case GoldenBuild::X86Sse2:
      return "x86_sse2";
    case GoldenBuild::Unrecorded:
      break;
  }
  return "unrecorded";
}

}  // namespace sparvelune::testing
