// The vector lane types of the module's kernels, in the compiler's vector extension: the
// arithmetic operators work lane by lane, one rounding each, as on doubles. Every layer's
// kernels are written once over one of these and compiled for each instruction set:
// - Pair, two doubles: an SSE2 register on x86, two plain doubles elsewhere; every build.
// - Quad, four doubles: an AVX2 register; only in the files the build compiles with AVX2.
// The Bits types hold the same lanes as 64-bit integers, for masks and bit patterns.
// A type names no instruction set by itself: declaring Quad in a file built without AVX2 is
// harmless, only passing one across a function boundary there would be.
#pragma once

#include <cstdint>

namespace sparvelune::vectors {

typedef double Pair __attribute__((vector_size(16)));
typedef int64_t PairBits __attribute__((vector_size(16)));

typedef double Quad __attribute__((vector_size(32)));
typedef int64_t QuadBits __attribute__((vector_size(32)));

}  // namespace sparvelune::vectors
