// Real FFT of length N = 2^order (order 0..27), in place, with a packed spectrum of N doubles:
//   Re X0, Re X1, Im X1, ..., Re X(N/2-1), Im X(N/2-1), Re X(N/2)
// A RealFftSpec holds every table the transforms need; the transforms evaluate no
// trigonometric function and only read the plan, so several threads may share one.
#pragma once

#include <cstdint>

#include "dsp/status.h"

namespace sparvelune {

struct RealFftSpec;

// Scaling flags: 1 forward by 1/N, 2 inverse by 1/N, 4 both by 1/sqrt(N), 8 none.
Status RealFftInit(RealFftSpec** out, int order, int flag, int hint);
// Bytes of work buffer the transforms want (0 up to order 12), 64 more than they use so that a
// buffer can be aligned from its first 64-byte boundary.
Status RealFftWorkSize(const RealFftSpec* plan, int* size);
// work may be null: a transform that needs one then allocates and releases its own.
Status RealFftForwardInPlace(double* srcDst, const RealFftSpec* plan, uint8_t* work);
Status RealFftInverseInPlace(double* srcDst, const RealFftSpec* plan, uint8_t* work);
Status RealFftFree(RealFftSpec* plan);

}  // namespace sparvelune
