// Conversions of sizes and counts computed in double to int32, defined for every input.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

namespace sparvelune {

// A buffer size in samples: rounded up; a negative or NaN result is an empty buffer; a result
// beyond the int32 range cannot be allocated and throws std::bad_alloc.
inline int32_t BufferSize(double samples) {
  const double rounded = std::ceil(samples);
  if (!(rounded > 0.0)) return 0;
  if (rounded > static_cast<double>(std::numeric_limits<int32_t>::max())) throw std::bad_alloc();
  return static_cast<int32_t>(rounded);
}

// Samples in ms milliseconds at rate Hz, rounded up (the rule of every derived buffer size).
inline int32_t BufferSizeForMs(double ms, int32_t rate) {
  return BufferSize(ms / 1000.0 * static_cast<double>(rate));
}

// Truncation toward zero, saturating at the int32 limits; NaN gives 0.
inline int32_t TruncateToInt32(double value) noexcept {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace sparvelune
