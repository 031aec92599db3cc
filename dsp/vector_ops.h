// Elementwise operations on caller-owned arrays of doubles. Each checks its arguments before
// touching memory (a null pointer gives StatusNullPointer, then a length of 0 or less
// StatusBadSize) and returns a Status. None allocates; any thread may call them.
// An output may start at the same address as an input; other overlaps are not supported.
#pragma once

#include <cstdint>

#include "dsp/status.h"

namespace sparvelune {

// dst[i] = a[i] * b[i]
Status VecMul(const double* a, const double* b, double* dst, int32_t len);
// srcDst[i] = src[i] * srcDst[i]
Status VecMulInPlace(const double* src, double* srcDst, int32_t len);
// dst[i] = src[i] * value; value exactly 1 copies src, exactly 0 fills dst with +0.0.
Status VecMulConst(const double* src, double value, double* dst, int32_t len);
// srcDst[i] *= value; value exactly 1 writes nothing, exactly 0 fills srcDst with +0.0.
Status VecMulConstInPlace(double value, double* srcDst, int32_t len);
// srcDst[i] = src[i] + srcDst[i]
Status VecAddInPlace(const double* src, double* srcDst, int32_t len);
// srcDst[i] = srcDst[i] - src[i]
Status VecSubInPlace(const double* src, double* srcDst, int32_t len);
// dst[i] = value, bit for bit
Status VecSet(double value, double* dst, int32_t len);
// srcDst[i] = sqrt(srcDst[i]) where the element is >= 0, else the NaN 0xFFF8000000000000 and
// the status StatusSqrtNegative.
Status VecSqrtInPlace(double* srcDst, int32_t len);
// dst[i] = |src[i]| of len interleaved complex values
Status ComplexMagnitude(const double* src, double* dst, int32_t len);
// dst[i] = atan2(im, re) of len interleaved complex values; +0.0 when both parts are zero
Status ComplexPhase(const double* src, double* dst, int32_t len);
// srcDst[k] *= 0.5 - 0.5 cos(2 pi k / (len - 1)), the symmetric Hann window; len >= 3.
Status HannWindowInPlace(double* srcDst, int32_t len);

// Internal helpers of VecMulConst and VecMulConstInPlace, with the same argument checks.
Status VecCopy(const double* src, double* dst, int32_t len);
Status VecZero(double* dst, int32_t len);

}  // namespace sparvelune
