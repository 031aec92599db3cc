/*
 * Keeps samples packed in their own format inside 64-bit words and converts to and from double at
 * the edge. The record given to the effect points straight into that storage, so what Set writes
 * is what the effect reads, and Get sees what the effect wrote. Conversion follows the format
 * fixed at construction, whatever flags the record carries. Indices and counts must stay within
 * capacity; only SetLength compares against it.
 */
#include "host/pin_buffer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace sparvelune::host {
namespace {

template <typename Integer>
Integer RoundSaturated(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::nearbyint(value);
  if (rounded >= static_cast<double>(std::numeric_limits<Integer>::max())) {
    return std::numeric_limits<Integer>::max();
  }
  if (rounded <= static_cast<double>(std::numeric_limits<Integer>::min())) {
    return std::numeric_limits<Integer>::min();
  }
  return static_cast<Integer>(rounded);
}

// Copies bytes because the storage is made of uint64_t, which may not be accessed through a
// pointer to another sample type. Samples lie back to back: int16 index 3 starts at byte 6.
template <typename Sample>
void Store(void* data, int32_t index, Sample sample) {
  std::memcpy(static_cast<char*>(data) + sizeof(Sample) * static_cast<size_t>(index), &sample,
              sizeof sample);
}

template <typename Sample>
Sample Load(const void* data, int32_t index) {
  Sample sample;
  std::memcpy(&sample, static_cast<const char*>(data) + sizeof(Sample) * static_cast<size_t>(index),
              sizeof sample);
  return sample;
}

}  // namespace

uint32_t FormatFlags(SampleFormat format) {
  switch (format) {
    case SampleFormat::Int16:
      return SampleInt16;
    case SampleFormat::Int32:
      return SampleInt32;
    case SampleFormat::Float32:
      return SampleFloat32;
    case SampleFormat::Float64:
      return SampleFloat64;
  }
  return 0;
}

int32_t BytesPerSample(SampleFormat format) {
  switch (format) {
    case SampleFormat::Int16:
      return 2;
    case SampleFormat::Int32:
    case SampleFormat::Float32:
      return 4;
    case SampleFormat::Float64:
      return 8;
  }
  // Reached only by a value outside the enumerators; 8 is the widest sample size.
  return 8;
}

const char* FormatName(SampleFormat format) {
  switch (format) {
    case SampleFormat::Int16:
      return "int16";
    case SampleFormat::Int32:
      return "int32";
    case SampleFormat::Float32:
      return "float32";
    case SampleFormat::Float64:
      return "float64";
  }
  return "?";
}

// One 64-bit word per sample fits the widest format, and the extra word keeps the vector non-empty
// at capacity 0, so its data pointer can still be used. A negative capacity counts as 0. The
// storage is never resized, which keeps the record's pointer valid.
PinBuffer::PinBuffer(SampleFormat format, int32_t capacity, bool withData)
    : sampleFormat(format),
      sampleCapacity(capacity > 0 ? capacity : 0),
      storage(static_cast<size_t>(sampleCapacity) + 1, 0) {
  // Without data only the record's pointer is null; the storage exists and Set and Get still work
  // on it.
  buffer.data = withData ? storage.data() : nullptr;
  buffer.formatFlags = FormatFlags(format);
  buffer.hostWord = 0;
  buffer.length = sampleCapacity;
}

void PinBuffer::SetLength(int32_t length) {
  if (length > sampleCapacity) throw std::out_of_range("PinBuffer: length beyond capacity");
  buffer.length = length;
}

void PinBuffer::Set(int32_t index, double value) {
  switch (sampleFormat) {
    case SampleFormat::Int16:
      Store(storage.data(), index, RoundSaturated<int16_t>(value));
      break;
    case SampleFormat::Int32:
      Store(storage.data(), index, RoundSaturated<int32_t>(value));
      break;
    case SampleFormat::Float32:
      Store(storage.data(), index, static_cast<float>(value));
      break;
    case SampleFormat::Float64:
      Store(storage.data(), index, value);
      break;
  }
}

// Integers come back as raw counts, not normalized: a full-scale int16 reads as 32767.0. Every
// format converts to double exactly.
double PinBuffer::Get(int32_t index) const {
  switch (sampleFormat) {
    case SampleFormat::Int16:
      return Load<int16_t>(storage.data(), index);
    case SampleFormat::Int32:
      return Load<int32_t>(storage.data(), index);
    case SampleFormat::Float32:
      return Load<float>(storage.data(), index);
    case SampleFormat::Float64:
      return Load<double>(storage.data(), index);
  }
  return 0.0;
}

namespace {

// Store deduces the sample type from what convert returns, so convert must return exactly Sample
// or the spacing of the samples changes.
template <typename Sample, typename Convert>
void StoreScaled(void* data, const double* values, double scale, int32_t count, Convert convert) {
  for (int32_t i = 0; i < count; ++i) Store(data, i, convert(values[i] * scale));
}

template <typename Sample>
void LoadScaled(const void* data, double* to, double scale, int32_t count) {
  for (int32_t i = 0; i < count; ++i) to[i] = static_cast<double>(Load<Sample>(data, i)) * scale;
}

}  // namespace

// Scaling comes before rounding and saturation: for int16 with scale 32768, 0.5 stores 16384 and
// 1.0 saturates to 32767.
void PinBuffer::SetScaled(const double* values, double scale, int32_t count) {
  switch (sampleFormat) {
    case SampleFormat::Int16:
      StoreScaled<int16_t>(storage.data(), values, scale, count, RoundSaturated<int16_t>);
      break;
    case SampleFormat::Int32:
      StoreScaled<int32_t>(storage.data(), values, scale, count, RoundSaturated<int32_t>);
      break;
    case SampleFormat::Float32:
      StoreScaled<float>(storage.data(), values, scale, count,
                         [](double value) { return static_cast<float>(value); });
      break;
    case SampleFormat::Float64:
      StoreScaled<double>(storage.data(), values, scale, count, [](double value) { return value; });
      break;
  }
}

// The scale multiplies here too, so undoing SetScaled takes the reciprocal: 16384 with 1.0 / 32768
// gives 0.5.
void PinBuffer::GetScaled(double* to, double scale, int32_t count) const {
  switch (sampleFormat) {
    case SampleFormat::Int16:
      LoadScaled<int16_t>(storage.data(), to, scale, count);
      break;
    case SampleFormat::Int32:
      LoadScaled<int32_t>(storage.data(), to, scale, count);
      break;
    case SampleFormat::Float32:
      LoadScaled<float>(storage.data(), to, scale, count);
      break;
    case SampleFormat::Float64:
      LoadScaled<double>(storage.data(), to, scale, count);
      break;
  }
}

// Covers the whole capacity, not the record's current length, so samples past a shortened length
// are overwritten too.
void PinBuffer::Fill(double value) {
  for (int32_t i = 0; i < sampleCapacity; ++i) Set(i, value);
}

// The three pins share one capacity, so an n beyond it throws at the input, before any length
// changes or the effect runs. The result is the effect's own return value.
int32_t Frame::Process(VXEffect* effect, int32_t n) {
  input.SetLength(n);
  left.SetLength(n);
  right.SetLength(n);
  return effect->Process(inputs, outputs, 0);
}

}  // namespace sparvelune::host
