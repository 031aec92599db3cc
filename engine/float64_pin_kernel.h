// The sample loop's conversions of runs of doubles (engine/process.cpp): the input into the
// delay line or the dry path, and the outputs' mix. Written once over a vector of two or four
// doubles in the compiler's vector extension, for the engine layer's kernel tables
// (engine/engine_kernels.h). Each element takes the comparisons and the arithmetic of its
// scalar conversion (engine/line_sample.h, engine/output_mix.h), so both builds give the same
// bits. The samples may lie at any address (a host's 64-bit float pin, say): they are read and
// written by copying their bytes. Internal to engine/.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "dsp/vector_memory.h"
#include "engine/line_sample.h"

namespace sparvelune {

// How a run of 64-bit float input samples enters the engine.
enum class Float64Input : uint8_t {
  LineSample,   // ToLineSample at the line's limit: the delay line
  FiniteOrZero  // the dry path
};

namespace float64_pins {
namespace {

using vectors::LoadVector;
using vectors::StoreVector;

// |x| <= the largest double: false for NaN and the infinities.
template <class V>
inline auto IsFinite(V x) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  return (x < 0.0 ? -x : x) <= kLargest;
}

// std::clamp to the line's limit, then 0 for a sample that is not finite.
template <class V>
inline V ToLine(V x, double limit) {
  const V high = V{} + limit;
  const V low = -high;
  const V clamped = x < low ? low : (high < x ? high : x);
  return IsFinite(x) ? clamped : V{};
}

template <class V, Float64Input kKind>
inline void Read(const void* data, int32_t offset, int32_t count, double* to, double lineLimit) {
  constexpr int32_t kWidth = sizeof(V) / sizeof(double);
  const char* bytes = static_cast<const char*>(data) + sizeof(double) * static_cast<size_t>(offset);
  int32_t i = 0;
  for (; i + kWidth <= count; i += kWidth) {
    const V x = LoadVector<V>(bytes + sizeof(double) * static_cast<size_t>(i));
    V converted;
    if constexpr (kKind == Float64Input::LineSample) {
      converted = ToLine(x, lineLimit);
    } else {
      converted = IsFinite(x) ? x : V{};
    }
    StoreVector<V>(to + i, converted);
  }
  for (; i < count; ++i) {
    double x;
    std::memcpy(&x, bytes + sizeof(double) * static_cast<size_t>(i), sizeof x);
    to[i] = kKind == Float64Input::LineSample ? ToLineSample(x, lineLimit) : FiniteOrZero(x);
  }
}

template <class V>
inline void WriteMix(void* data, int32_t offset, int32_t count, const double* sums,
                     const double* dry, double mix, double divisor) {
  constexpr int32_t kWidth = sizeof(V) / sizeof(double);
  char* bytes = static_cast<char*>(data) + sizeof(double) * static_cast<size_t>(offset);
  const bool divide = divisor != 1.0;
  int32_t i = 0;
  for (; i + kWidth <= count; i += kWidth) {
    V y = LoadVector<V>(sums + i) + mix * LoadVector<V>(dry + i);
    if (divide) y = y / divisor;
    StoreVector<V>(bytes + sizeof(double) * static_cast<size_t>(i), IsFinite(y) ? y : V{});
  }
  for (; i < count; ++i) {
    double y = sums[i] + mix * dry[i];
    if (divide) y = y / divisor;
    y = std::isfinite(y) ? y : 0.0;
    std::memcpy(bytes + sizeof(double) * static_cast<size_t>(i), &y, sizeof y);
  }
}

}  // namespace
}  // namespace float64_pins

}  // namespace sparvelune
