// Sample formats of the host's buffers: which format a buffer's flags name, and reading and
// writing single samples in it. Inside the engine every sample is a double at the host's scale.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "engine/sizes.h"
#include "sdk/records.h"

namespace sparvelune {

enum class SampleType : uint8_t { None, Int16, Int32, Float32, Float64 };

// The format a buffer's flags name. Flags naming several formats are taken as the first one
// in the order 16-bit, 32-bit integer, 32-bit float, 64-bit float: the narrowest, so no
// access can reach past a buffer sized for any of the named formats. SampleNative is 64-bit
// float. None when the flags name no sample format.
constexpr SampleType TypeOfFlags(uint32_t flags) noexcept {
  if ((flags & SampleInt16) != 0) return SampleType::Int16;
  if ((flags & SampleInt32) != 0) return SampleType::Int32;
  if ((flags & SampleFloat32) != 0) return SampleType::Float32;
  if ((flags & (SampleFloat64 | SampleNative)) != 0) return SampleType::Float64;
  return SampleType::None;
}

constexpr int32_t BytesPerSample(SampleType type) noexcept {
  switch (type) {
    case SampleType::Int16:
      return 2;
    case SampleType::Int32:
    case SampleType::Float32:
      return 4;
    case SampleType::Float64:
      return 8;
    case SampleType::None:
      break;
  }
  return 0;
}

// 16-bit output: the value truncated toward zero, of which the low 16 bits are stored, without
// clipping (40000.0 gives -25536). fmod of the truncated value by 2^16 is exact for every
// finite double, so this is the low 16 bits of the integer for any magnitude; NaN and the
// infinities, which have no integer value, give 0.
inline int16_t ToInt16Sample(double value) noexcept {
  if (value > -2147483648.0 && value < 2147483648.0) {
    return static_cast<int16_t>(static_cast<int32_t>(value));  // modular since C++20
  }
  if (!std::isfinite(value)) return 0;
  const double low = std::fmod(std::trunc(value), 65536.0);  // exact, |low| < 2^16
  return static_cast<int16_t>(static_cast<int32_t>(low));
}

// 32-bit integer output: truncated toward zero; values beyond the int32 range saturate at its
// limits and NaN gives 0 (the conversion is defined for every double).
inline int32_t ToInt32Sample(double value) noexcept { return TruncateToInt32(value); }

// 32-bit float output: rounded to the nearest float. A finite value whose magnitude rounds
// beyond the largest float saturates at the largest float of its sign (the delay line's limit
// keeps the effect's own outputs far below it, so only a huge input passed on can get there);
// a value that is not finite gives 0. No infinity or NaN leaves the effect.
inline float ToFloat32Sample(double value) noexcept {
  // Halfway between the largest float and 2^128: everything below rounds to a finite float.
  constexpr double kOverflow = 0x1.ffffffp+127;
  constexpr float kLargest = std::numeric_limits<float>::max();
  if (std::fabs(value) < kOverflow) return static_cast<float>(value);
  if (!std::isfinite(value)) return 0.0f;
  return value < 0.0 ? -kLargest : kLargest;
}

// 64-bit float output: the value itself, or 0 where it is not finite.
inline double ToFloat64Sample(double value) noexcept { return std::isfinite(value) ? value : 0.0; }

// Calls visit with a value of the C++ type that holds samples of the given format; nothing for
// SampleType::None. Lets a loop over many samples choose the format once.
template <typename Visit>
inline void VisitSampleType(SampleType type, const Visit& visit) noexcept {
  switch (type) {
    case SampleType::Int16:
      visit(int16_t{});
      break;
    case SampleType::Int32:
      visit(int32_t{});
      break;
    case SampleType::Float32:
      visit(float{});
      break;
    case SampleType::Float64:
      visit(double{});
      break;
    case SampleType::None:
      break;
  }
}

// The output conversion of a value for the format whose samples Sample holds.
template <typename Sample>
inline Sample ToOutputSample(double value) noexcept {
  if constexpr (std::is_same_v<Sample, int16_t>) {
    return ToInt16Sample(value);
  } else if constexpr (std::is_same_v<Sample, int32_t>) {
    return ToInt32Sample(value);
  } else if constexpr (std::is_same_v<Sample, float>) {
    return ToFloat32Sample(value);
  } else {
    return ToFloat64Sample(value);
  }
}

template <typename Sample>
inline Sample LoadAt(const void* data, int32_t index) noexcept {
  Sample sample;
  std::memcpy(&sample, static_cast<const char*>(data) + sizeof(Sample) * static_cast<size_t>(index),
              sizeof sample);
  return sample;
}

template <typename Sample>
inline void StoreAt(void* data, int32_t index, Sample sample) noexcept {
  std::memcpy(static_cast<char*>(data) + sizeof(Sample) * static_cast<size_t>(index), &sample,
              sizeof sample);
}

// Sample index of data as a double, without scaling (a 16-bit -12345 is -12345.0).
inline double ReadSample(const void* data, SampleType type, int32_t index) noexcept {
  switch (type) {
    case SampleType::Int16:
      return LoadAt<int16_t>(data, index);
    case SampleType::Int32:
      return LoadAt<int32_t>(data, index);
    case SampleType::Float32:
      return LoadAt<float>(data, index);
    case SampleType::Float64:
      return LoadAt<double>(data, index);
    case SampleType::None:
      break;
  }
  return 0.0;
}

// Stores value as sample index of data in the given format.
inline void WriteSample(void* data, SampleType type, int32_t index, double value) noexcept {
  switch (type) {
    case SampleType::Int16:
      StoreAt(data, index, ToInt16Sample(value));
      break;
    case SampleType::Int32:
      StoreAt(data, index, ToInt32Sample(value));
      break;
    case SampleType::Float32:
      StoreAt(data, index, ToFloat32Sample(value));
      break;
    case SampleType::Float64:
      StoreAt(data, index, ToFloat64Sample(value));
      break;
    case SampleType::None:
      break;
  }
}

// One pin's samples for a call: the data with a known format, or nothing (no data, or flags
// that name no format). length is the record's sample count.
struct PinSamples {
  void* data = nullptr;
  SampleType type = SampleType::None;
  int32_t length = 0;

  bool HasSamples() const noexcept { return type != SampleType::None; }
};

inline PinSamples ViewPin(const HostBuffer* buffer) noexcept {
  PinSamples pin;
  if (buffer == nullptr) return pin;
  pin.length = buffer->length > 0 ? buffer->length : 0;
  if (buffer->data == nullptr) return pin;
  pin.type = TypeOfFlags(buffer->formatFlags);
  if (pin.HasSamples()) pin.data = buffer->data;
  return pin;
}

}  // namespace sparvelune
