// PinBuffer: one pin's samples for a frame, with the HostBuffer record that carries them to
// Process, in any of the four sample formats. Frame bundles the input and the two outputs.
#pragma once

#include <cstdint>
#include <vector>

#include "sdk/records.h"
#include "sdk/vx_effect.h"

namespace sparvelune::host {

enum class SampleFormat { Int16, Int32, Float32, Float64 };

// The format flag of a format (SampleInt16, SampleInt32, SampleFloat32, SampleFloat64).
uint32_t FormatFlags(SampleFormat format);
int32_t BytesPerSample(SampleFormat format);
const char* FormatName(SampleFormat format);  // "int16", "int32", "float32", "float64"

class PinBuffer {
 public:
  // capacity samples of storage, zeroed; the record's length starts at capacity. Without
  // data the record's data pointer is null.
  PinBuffer(SampleFormat format, int32_t capacity, bool withData = true);
  PinBuffer(const PinBuffer&) = delete;
  PinBuffer& operator=(const PinBuffer&) = delete;

  HostBuffer* record() { return &buffer; }
  SampleFormat format() const { return sampleFormat; }
  int32_t capacity() const { return sampleCapacity; }
  int32_t length() const { return buffer.length; }
  // Sets the record's length (at most capacity; the pointer and flags stay).
  void SetLength(int32_t length);
  // Replaces the record's flags (the storage keeps its format).
  void SetFlags(uint32_t flags) { buffer.formatFlags = flags; }
  void* data() { return storage.data(); }

  // Stores value as the host would: integers rounded to nearest and saturated, float32
  // rounded, float64 exact.
  void Set(int32_t index, double value);
  double Get(int32_t index) const;
  // Samples 0 .. count - 1 at once: Set(i, values[i] * scale), and to[i] = Get(i) * scale,
  // with the format chosen once rather than per sample.
  void SetScaled(const double* values, double scale, int32_t count);
  void GetScaled(double* to, double scale, int32_t count) const;
  void Fill(double value);

 private:
  SampleFormat sampleFormat;
  int32_t sampleCapacity;
  std::vector<uint64_t> storage;  // 8-byte aligned for every format
  HostBuffer buffer{};
};

// The three pins of one instance and the two pointer arrays Process takes.
class Frame {
 public:
  Frame(SampleFormat inputFormat, SampleFormat outputFormat, int32_t capacity)
      : input(inputFormat, capacity), left(outputFormat, capacity), right(outputFormat, capacity) {}

  // Sets every record's length to n and calls Process.
  int32_t Process(VXEffect* effect, int32_t n);

  PinBuffer input;
  PinBuffer left;
  PinBuffer right;
  HostBuffer* inputs[1] = {input.record()};
  HostBuffer* outputs[2] = {left.record(), right.record()};
};

}  // namespace sparvelune::host
