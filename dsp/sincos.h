// Sine and cosine of every element of an array, evaluated together and several elements at a
// time. Up to 6.7e7 in magnitude each result is one of the two doubles next to the exact
// value (so within 1 ulp of the correctly rounded one); beyond that, and for infinities and
// NaNs, the element is handed to the standard library itself, as it is in builds without
// fused multiply-add for arguments closer than 2^-50 to a multiple of pi/2. Allocates
// nothing; any thread may call it.
#pragma once

#include <cstdint>

namespace sparvelune {

// sinOut[i] = sin(x[i]), cosOut[i] = cos(x[i]) for i = 0 ... len - 1; nothing for len <= 0.
// The outputs must not overlap x or each other.
void SinCosArray(const double* x, double* sinOut, double* cosOut, int32_t len);

}  // namespace sparvelune
