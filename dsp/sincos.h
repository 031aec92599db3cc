// Sine and cosine of every element of an array, evaluated together and several elements at a
// time. Both agree with the standard library's std::sin and std::cos to within 2 ulp for every
// finite argument (beyond 6.7e7 in magnitude, and for arguments closer than 2^-50 to a
// multiple of pi/2, the element is handed to the standard library itself). Allocates nothing;
// any thread may call it.
#pragma once

#include <cstdint>

namespace sparvelune {

// sinOut[i] = sin(x[i]), cosOut[i] = cos(x[i]) for i = 0 ... len - 1; nothing for len <= 0.
// The outputs must not overlap x or each other.
void SinCosArray(const double* x, double* sinOut, double* cosOut, int32_t len);

}  // namespace sparvelune
