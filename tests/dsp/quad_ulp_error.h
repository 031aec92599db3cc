// The error of a double result against an exact value given in quadruple precision
// (__float128, 113-bit significand), in units of the last place of a double at the exact
// value: below 1 means the result is one of the two doubles next to the exact value, and so
// within 1 ulp of the correctly rounded result. Subnormal results count in the subnormal ulp.
#pragma once

#include <quadmath.h>

#include <cmath>
#include <limits>

namespace sparvelune::testing_support {

inline double UlpError(double result, __float128 exact) {
  if (std::isnan(result) || isnanq(exact)) return std::isnan(result) && isnanq(exact) ? 0.0 : 1e300;
  if (exact == 0) return result == 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
  int exponent = 0;
  frexpq(exact, &exponent);  // |exact| = m 2^exponent with m in [0.5, 1)
  const int ulpExponent = exponent - 53 < -1074 ? -1074 : exponent - 53;
  return static_cast<double>(fabsq(static_cast<__float128>(result) - exact) /
                             ldexpq(1, ulpExponent));
}

}  // namespace sparvelune::testing_support
