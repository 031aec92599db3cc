// The phase of every value of an interleaved complex array, several values at a time: the
// contract of ComplexPhase (atan2(im, re), +0.0 when both parts are zero), each result one of
// the two doubles next to the exact phase (so within 1 ulp of the correctly rounded one).
// Infinities, NaNs and values whose larger part lies outside 2^-960 ... 2^960 go to the
// library itself. Allocates nothing; any thread
// may call it.
#pragma once

#include <cstdint>

#include "dsp/status.h"

namespace sparvelune {

// dst[i] = phase of complex value i of src (len values, 2 len doubles). Same argument checks
// and statuses as ComplexPhase; dst may start at the same address as src.
Status ComplexPhaseFast(const double* src, double* dst, int32_t len);

}  // namespace sparvelune
