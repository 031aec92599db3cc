// Process as the host calls it: the pins' samples, in their formats, to and from the engine's
// doubles.
//
// Real-time path: allocates nothing, takes no lock, calls no host, never throws.
#include <algorithm>
#include <cmath>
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
  double* samples = frame.input.data();
  double* left = frame.left.data();
  double* right = frame.right.data();
  for (int32_t offset = 0; offset < n; offset += part) {
    const int32_t count = std::min(part, n - offset);
    if (input.HasSamples()) ReadPin(input, offset, count, samples);
    engine.Process(input.HasSamples() ? samples : nullptr, left, right, count);
    if (engine.settings().bypass != 0) {
      Bypass(input, pins, offset, count);
      continue;
    }
    WritePin(pins[0], offset, count, left);
    WritePin(pins[1], offset, count, right);
  }
  return 1;
}

}  // namespace sparvelune
