#include "dsp/kernel_choice.h"

namespace sparvelune::kernel_choice {

static_assert(std::atomic<int32_t>::is_always_lock_free);

// Constant-initialised: no code runs at load time. Two threads asking at once both find the
// same answer, so the race to store it is harmless.
std::atomic<int32_t> chosen{-1};

int32_t Choose() noexcept {
  int32_t level = 0;
#if SPARVELUNE_KERNELS_AVX2
  __builtin_cpu_init();  // in case this runs before the runtime's own initialisation
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) level = 1;
#endif
  chosen.store(level, std::memory_order_relaxed);
  return level;
}

}  // namespace sparvelune::kernel_choice
