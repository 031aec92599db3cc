// Distance in units in the last place between two doubles: the number of representable values
// between them (0 for equal values, +0.0 and -0.0 included; a huge value when only one is NaN).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace sparvelune::testing_support {

inline int64_t OrderedBits(double x) {
  int64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits < 0 ? INT64_MIN - bits : bits;
}

inline uint64_t UlpDistance(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) {
    return std::isnan(a) && std::isnan(b) ? 0 : std::numeric_limits<uint64_t>::max();
  }
  if (a == b) return 0;
  const int64_t x = OrderedBits(a), y = OrderedBits(b);
  return x > y ? static_cast<uint64_t>(x) - static_cast<uint64_t>(y)
               : static_cast<uint64_t>(y) - static_cast<uint64_t>(x);
}

}  // namespace sparvelune::testing_support
