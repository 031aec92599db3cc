// Which build of the vectorised kernels this processor runs, decided once, at first use, for
// every layer's kernel table together (dsp/dsp_kernels.h and its like in pitch/ and engine/). The
// four-lane builds are compiled where the build system enables them (SPARVELUNE_KERNELS_AVX2=1:
// x86-64 with GCC or Clang) and are run on processors with both AVX2 and FMA. The answer is cached
// in a lock-free atomic, so asking costs one relaxed load and never locks, allocates or throws.
#pragma once

#include <atomic>
#include <cstdint>

#ifndef SPARVELUNE_KERNELS_AVX2
#define SPARVELUNE_KERNELS_AVX2 0
#endif

namespace sparvelune {

namespace kernel_choice {
// -1 until the first question, then 0 (baseline builds) or 1 (AVX2 and FMA builds).
extern std::atomic<int32_t> chosen;
int32_t Choose() noexcept;
}  // namespace kernel_choice

// True when the AVX2 builds exist and this processor runs them.
inline bool UseAvx2Kernels() noexcept {
  int32_t level = kernel_choice::chosen.load(std::memory_order_relaxed);
  if (level < 0) [[unlikely]]
    level = kernel_choice::Choose();
  return level == 1;
}

}  // namespace sparvelune
