// SSE2 intrinsics where the target has them: SPARVELUNE_VECTOR_SSE2 is 1 on x86-64 and on
// 32-bit x86 built with -msse2 (as every build of ours is), 0 elsewhere, where the kernels
// keep their scalar loops.
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define SPARVELUNE_VECTOR_SSE2 1
#else
#define SPARVELUNE_VECTOR_SSE2 0
#endif
