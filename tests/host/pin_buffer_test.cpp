// Frames in each sample format, as the host builds them for Process.
#include "host/pin_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace sparvelune::host {
namespace {

TEST(PinBuffer, StoresSamplesInItsFormatWithTheMatchingFlag) {
  struct Case {
    SampleFormat format;
    uint32_t flags;
    int32_t bytes;
    double in, out;  // stored, then read back
  };
  // The fractions tell rounding from truncation: -7.6 must become -8, where cutting off would give
  // -7. Values beyond an integer format stop at its limit, as 1e10 does at 2147483647. Float32
  // returns 0.1 at single precision, hence the cast in the expected value.
  const Case cases[] = {
      {SampleFormat::Int16, SampleInt16, 2, -12345.4, -12345.0},
      {SampleFormat::Int16, SampleInt16, 2, 40000.0, 32767.0},  // the host saturates
      {SampleFormat::Int32, SampleInt32, 4, 1e10, 2147483647.0},
      {SampleFormat::Int32, SampleInt32, 4, -7.6, -8.0},
      {SampleFormat::Float32, SampleFloat32, 4, 0.1, static_cast<double>(0.1f)},
      {SampleFormat::Float64, SampleFloat64, 8, 0.1, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatName(c.format));
    PinBuffer buffer(c.format, 4);
    EXPECT_EQ(c.flags, buffer.record()->formatFlags);
    EXPECT_EQ(4, buffer.record()->length);
    EXPECT_EQ(c.bytes, BytesPerSample(c.format));
    // Writes an inner sample, so that a wrong stride or sample width would spill into neighbour 1
    // or 3, which must still read zero.
    buffer.Set(2, c.in);
    EXPECT_EQ(c.out, buffer.Get(2));
    EXPECT_EQ(0.0, buffer.Get(1));
    EXPECT_EQ(0.0, buffer.Get(3));
  }
}

TEST(PinBuffer, WithoutDataTheRecordCarriesANullPointer) {
  PinBuffer buffer(SampleFormat::Float32, 8, false);
  EXPECT_EQ(nullptr, buffer.record()->data);
  EXPECT_EQ(8, buffer.record()->length);
}

TEST(Frame, PassesTheInputAndBothOutputsWithTheFrameLength) {
  struct Recorder : VXEffect {
    // There is no callback, so this effect must not send the host anything.
    Recorder() : VXEffect(nullptr, 0, 0) {}
    int32_t Process(HostBuffer** inputs, HostBuffer** outputs, int32_t) override {
      // The records are copied by value, so the checks after Process see them as they were during
      // the call.
      seen[0] = *inputs[0];
      seen[1] = *outputs[0];
      seen[2] = *outputs[1];
      return 1;
    }
    HostBuffer seen[3] = {};
  } effect;
  // Input and output formats differ, so swapped records would show in the flags.
  Frame frame(SampleFormat::Int16, SampleFormat::Float64, 64);
  // 17 of the 64 samples allocated: each record must carry the length of this call, not the
  // capacity.
  EXPECT_EQ(1, frame.Process(&effect, 17));
  EXPECT_EQ(frame.input.data(), effect.seen[0].data);
  EXPECT_EQ(frame.left.data(), effect.seen[1].data);
  EXPECT_EQ(frame.right.data(), effect.seen[2].data);
  EXPECT_EQ(SampleInt16, effect.seen[0].formatFlags);
  EXPECT_EQ(SampleFloat64, effect.seen[2].formatFlags);
  for (const HostBuffer& record : effect.seen) EXPECT_EQ(17, record.length);
}

}  // namespace
}  // namespace sparvelune::host
