// Process as the host calls it: the pins' samples, in their formats, to and from the engine's
// doubles.
//
// Real-time path: allocates nothing, takes no lock, calls no host, never throws.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "effect/plug_in.h"
#include "effect/sample_format.h"
#include "engine/denormal_guard.h"

namespace sparvelune {

namespace {

// How many of count samples from offset on fit into an output: an output without samples
// takes none, and none is written past the length its record gives.
int32_t WritableCount(const PinSamples& output, int32_t offset, int32_t count) noexcept {
  if (!output.HasSamples()) return 0;
  return std::clamp(output.length - offset, 0, count);
}

void FillZeros(const PinSamples& output, int32_t offset, int32_t count) noexcept {
  const int32_t writable = WritableCount(output, offset, count);
  const int32_t bytes = BytesPerSample(output.type);
  if (writable > 0) {
    std::memset(static_cast<char*>(output.data) + size_t(offset) * size_t(bytes), 0,
                size_t(writable) * size_t(bytes));
  }
}

// Float samples index offset .. offset + count - 1 that are not finite become 0, in place.
template <typename Sample>
void ZeroNonFinite(void* data, int32_t offset, int32_t count) noexcept {
  for (int32_t i = offset; i < offset + count; ++i) {
    if (!std::isfinite(LoadAt<Sample>(data, i))) StoreAt(data, i, Sample{0});
  }
}

// The input passed on unchanged: bit for bit where the formats match, otherwise each sample
// converted into the output's format, so a narrower output is never overrun. A NaN or
// infinity in a float input leaves as 0, as every other output sample of the effect would.
void CopyInput(const PinSamples& input, const PinSamples& output, int32_t offset,
               int32_t count) noexcept {
  const int32_t writable = WritableCount(output, offset, count);
  if (writable <= 0) return;
  if (input.type == output.type) {
    const size_t bytes = size_t(BytesPerSample(input.type));
    std::memmove(static_cast<char*>(output.data) + size_t(offset) * bytes,
                 static_cast<const char*>(input.data) + size_t(offset) * bytes,
                 size_t(writable) * bytes);
    if (output.type == SampleType::Float32) ZeroNonFinite<float>(output.data, offset, writable);
    if (output.type == SampleType::Float64) ZeroNonFinite<double>(output.data, offset, writable);
    return;
  }
  for (int32_t i = offset; i < offset + writable; ++i) {
    WriteSample(output.data, output.type, i, ReadSample(input.data, input.type, i));
  }
}

// The pin's samples as doubles the engine can read and write where they lie: 64-bit float
// samples at an address a double may have; null for any other pin.
double* Float64InPlace(const PinSamples& pin) noexcept {
  if (pin.type != SampleType::Float64) return nullptr;
  if (reinterpret_cast<uintptr_t>(pin.data) % alignof(double) != 0) return nullptr;
  return static_cast<double*>(pin.data);
}

// The bytes a pin's samples take from offset 0 up to sample count (at most its length).
struct ByteRange {
  uintptr_t first;
  uintptr_t end;
};

ByteRange BytesOf(const PinSamples& pin, int32_t count) noexcept {
  const uintptr_t first = reinterpret_cast<uintptr_t>(pin.data);
  const int32_t samples = std::clamp(std::min(pin.length, count), 0, count);
  return {first, first + uintptr_t(samples) * uintptr_t(BytesPerSample(pin.type))};
}

bool Apart(ByteRange a, ByteRange b) noexcept { return a.end <= b.first || b.end <= a.first; }

// Where the engine writes output k of an n-sample frame: into the pin itself when it holds
// 64-bit float samples in place for the whole frame and shares no byte with the input or the
// other output, so that nothing the engine still reads and nothing the other output keeps is
// overwritten (the engine's output is finite, so it already is what WritePin would store);
// otherwise into buffer, from which WritePin converts.
double* OutputTarget(const PinSamples& input, const PinSamples* pins, int32_t k, int32_t n,
                     double* buffer) noexcept {
  double* const pin = Float64InPlace(pins[k]);
  if (pin == nullptr || pins[k].length < n) return buffer;
  const ByteRange written = BytesOf(pins[k], n);
  for (const PinSamples* other : {&input, &pins[1 - k]}) {
    if (other->HasSamples() && !Apart(written, BytesOf(*other, n))) return buffer;
  }
  return pin;
}

// Input samples offset .. offset + count - 1 as doubles at the host's scale, unchanged.
void ReadPin(const PinSamples& input, int32_t offset, int32_t count, double* to) noexcept {
  VisitSampleType(input.type, [&](auto held) {
    using Sample = decltype(held);
    for (int32_t i = 0; i < count; ++i) to[i] = LoadAt<Sample>(input.data, offset + i);
  });
}

// Output samples offset .. offset + count - 1 from the engine's samples, each in the output's
// format; none past the length the output's record gives.
void WritePin(const PinSamples& output, int32_t offset, int32_t count,
              const double* samples) noexcept {
  const int32_t writable = WritableCount(output, offset, count);
  VisitSampleType(output.type, [&](auto held) {
    using Sample = decltype(held);
    for (int32_t i = 0; i < writable; ++i) {
      StoreAt(output.data, offset + i, ToOutputSample<Sample>(samples[i]));
    }
  });
}

void Bypass(const PinSamples& input, const PinSamples* outputs, int32_t offset,
            int32_t count) noexcept {
  for (int32_t k = 0; k < 2; ++k) {
    if (input.HasSamples()) {
      CopyInput(input, outputs[k], offset, count);
    } else {
      FillZeros(outputs[k], offset, count);
    }
  }
}

}  // namespace

// The frame goes to the engine in the parts the engine would make of it (see FrameBuffers).
// Bypass passes the host's samples on from the input pin itself, bit for bit where the formats
// match. The floating-point state that flushes subnormal numbers covers the conversions too,
// as it covers the engine's arithmetic.
int32_t PlugIn::Process(HostBuffer** inputs, HostBuffer** outputs, int32_t) {
  const DenormalGuard flushSubnormals;  // the caller's floating-point state returns on exit
  const PinSamples input = ViewPin(inputs != nullptr ? inputs[0] : nullptr);
  const PinSamples pins[2] = {ViewPin(outputs != nullptr ? outputs[0] : nullptr),
                              ViewPin(outputs != nullptr ? outputs[1] : nullptr)};
  const int32_t n = input.length;
  if (frame.length() == 0) {  // memory ran out for the frame buffers
    for (const PinSamples& pin : pins) FillZeros(pin, 0, n);
    return 1;
  }
  const int32_t room = engine.largestFrame();
  const int32_t part = room > 0 ? std::min(room, frame.length()) : frame.length();
  // 64-bit float pins in place spare the conversion passes. The engine reads the input where
  // it lies and finds it as a copy would hold it: while the engine runs, nothing is written
  // into a pin but an output that shares no byte with the input (OutputTarget).
  const double* inPlace = Float64InPlace(input);
  double* const targets[2] = {OutputTarget(input, pins, 0, n, frame.left.data()),
                              OutputTarget(input, pins, 1, n, frame.right.data())};
  const bool direct[2] = {targets[0] != frame.left.data(), targets[1] != frame.right.data()};
  for (int32_t offset = 0; offset < n; offset += part) {
    const int32_t count = std::min(part, n - offset);
    const double* samples = nullptr;
    if (inPlace != nullptr) {
      samples = inPlace + offset;
    } else if (input.HasSamples()) {
      ReadPin(input, offset, count, frame.input.data());
      samples = frame.input.data();
    }
    double* left = direct[0] ? targets[0] + offset : targets[0];
    double* right = direct[1] ? targets[1] + offset : targets[1];
    engine.Process(samples, left, right, count);
    if (engine.settings().bypass != 0) {
      Bypass(input, pins, offset, count);
      continue;
    }
    if (!direct[0]) WritePin(pins[0], offset, count, left);
    if (!direct[1]) WritePin(pins[1], offset, count, right);
  }
  return 1;
}

}  // namespace sparvelune
