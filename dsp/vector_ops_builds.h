// The four-lane (AVX2) loops of the vector primitives, compiled where the build system
// provides the AVX2 build of dsp/ and chosen by UseAvx2Kernels (dsp/kernel_choice.h). Every loop is
// elementwise with one exactly rounded operation per element, so its results are the bits of the
// scalar loop. The argument checks and the exact-value cases stay with the callers in
// vector_ops.cpp. Internal to dsp/.
#pragma once

#include <cstdint>

#include "dsp/kernel_choice.h"

namespace sparvelune::avx2 {

#if SPARVELUNE_KERNELS_AVX2
void Multiply(const double* a, const double* b, double* dst, int32_t len);      // a[i] * b[i]
void MultiplyConst(const double* src, double value, double* dst, int32_t len);  // src[i] * value
void Add(const double* a, const double* b, double* dst, int32_t len);           // a[i] + b[i]
void Subtract(const double* a, const double* b, double* dst, int32_t len);      // a[i] - b[i]
void ComplexMagnitude(const double* src, double* dst, int32_t len);
#endif

}  // namespace sparvelune::avx2
