// DenormalGuard: flushes subnormal numbers to zero while it lives. On x86 it sets the SSE
// control register's flush-to-zero and denormals-are-zero bits and restores the caller's
// whole register when it goes out of scope, so the host's floating-point state is left
// exactly as it was.
//
// Why: a decaying feedback path (feedback 1, silence in) carries values towards zero, through
// the subnormal range, where every arithmetic operation on them is many times slower. The
// audible result of flushing them is nothing: subnormal doubles lie some 6000 dB below full
// scale. All builds do their double arithmetic in SSE2 (32-bit x86 included), so the one
// register covers it. On other processors the guard does nothing.
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <xmmintrin.h>
#define SPARVELUNE_HAS_MXCSR 1
#endif

namespace sparvelune {

class DenormalGuard {
 public:
#if defined(SPARVELUNE_HAS_MXCSR)
  static constexpr unsigned kFlushToZero = 0x8000;       // results that would be subnormal are 0
  static constexpr unsigned kDenormalsAreZero = 0x0040;  // subnormal operands are read as 0

  DenormalGuard() noexcept : saved(_mm_getcsr()) {
    _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero);
  }
  ~DenormalGuard() { _mm_setcsr(saved); }
#else
  DenormalGuard() noexcept {}
#endif
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;

#if defined(SPARVELUNE_HAS_MXCSR)
 private:
  unsigned saved;
#endif
};

}  // namespace sparvelune
