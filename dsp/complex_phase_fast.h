// The phase of every value of an interleaved complex array, several values at a time: the
// contract of ComplexPhase (atan2(im, re), +0.0 when both parts are zero), with results that
// agree with the standard library's atan2 to within 2 ulp. Both parts infinite, or an
// argument beyond the kernel's range, go to the library itself. Allocates nothing; any thread
// may call it.
#pragma once

#include <cstdint>

#include "dsp/status.h"

namespace sparvelune {

// dst[i] = phase of complex value i of src (len values, 2 len doubles). Same argument checks
// and statuses as ComplexPhase; dst may start at the same address as src.
Status ComplexPhaseFast(const double* src, double* dst, int32_t len);

}  // namespace sparvelune
