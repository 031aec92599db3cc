// Process: delay-line update, bypass, mute, the per-sample mix and the sample formats in and
// out, driven through the host library. Grains are kept out (spawning disabled) or placed
// directly in a slot, so the loop's own arithmetic is visible.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "host/host.h"
#include "host/pin_buffer.h"
#include "sdk/parameters.h"
#include "tests/support/linked_module.h"
#include "tests/support/plug_in_probe.h"

namespace sparvelune {
namespace {

using host::SampleFormat;

// One length serves as both the frame size and the stream frame length. The fixture tests below
// process at most 64 samples per call, so with this default a whole input frame fits in one stream
// frame and FrameInLine can read all of it.
host::HostConfig SmallFrames(int32_t streamFrameLength = 64) {
  host::HostConfig config;
  config.frameSize = streamFrameLength;
  config.streamFrameLength = streamFrameLength;
  return config;
}

// GoogleTest builds a new fixture for each TEST_F, so parameters, delay line and grains start
// fresh in every test. Within a test they carry over from one case of a loop to the next, which is
// why some loops reset switches or read the state before processing.
class ProcessTest : public ::testing::Test {
 protected:
  explicit ProcessTest(host::HostConfig config = SmallFrames())
      : host(module, config), instance(host) {
    // Start runs first, so nothing it sets up can replace the fixed random state or turn spawning
    // back on. With spawning off, the only grains that sound are those a test puts in a slot with
    // PlaceGrain.
    instance->Start();
    extension()->SetRandomState(12345);
    probe().DisableSpawning();
  }

  EffectExtension* extension() { return host::ExtensionOf(instance.get()); }
  // Each call makes a new probe over the same instance, so a test needs no probe object of its own
  // and reads the current state at every call.
  PlugInProbe probe() { return PlugInProbe(instance.get()); }

  // The value is passed by address, as int32_t for switches and as double for the other
  // parameters, so pick the setter that matches the parameter's type. Callers may pass a bool such
  // as mode == 1, which converts to 0 or 1.
  void SetSwitch(int32_t index, int32_t on) { instance->SetParameter(index, &on, 0); }
  void SetDouble(int32_t index, double value) { instance->SetParameter(index, &value, 0); }

  // Delay-line entries H .. H + count - 1, the frame behind the history.
  std::vector<double> FrameInLine(int32_t count) {
    // Line() returns the entries in order, so H is a plain offset here. The count must not exceed
    // the entries behind the history, or the end iterator would pass the end of the vector.
    const std::vector<double> line = Line();
    const auto h = static_cast<size_t>(probe().delayHistory());
    return std::vector<double>(line.begin() + h, line.begin() + h + size_t(count));
  }
  // The line in entry order: the history, oldest first, then the frame.
  std::vector<double> Line() { return probe().delayLineInOrder(); }

  // Declaration order matters: the host is built from the module and the instance from the host,
  // and they are destroyed in reverse, so each outlives what was built on it.
  host::Module module = testing::LinkedModule();
  host::Host host;
  host::Instance instance;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each input format enters the delay line and the dry path at its own integer or float value.
TEST_F(ProcessTest, EachInputFormatEntersWithoutScaling) {
  struct Case {
    SampleFormat format;
    uint32_t flags;
    std::vector<double> samples;  // as stored in the input
  };
  // The integer rows include both ends of their range, where scaling or a narrower intermediate
  // type would show. The Float32 samples are float literals widened to double, because the line
  // must hold 0.1f exactly, which differs from 0.1.
  const Case cases[] = {
      {SampleFormat::Int16, SampleInt16, {-12345, 32767, -32768, 0, 1}},
      {SampleFormat::Int32, SampleInt32, {-2147483648.0, 2147483647.0, -12345, 7, 0}},
      {SampleFormat::Float32, SampleFloat32, {0.1f, -3.5f, 3e10f, -0.0f, 65537.0f}},
      {SampleFormat::Float64, SampleFloat64, {0.1, -3e10, 123456789.123, 1e-300, 2.5}},
      {SampleFormat::Float64, SampleNative, {0.1, -7.25, 3.0, 4.0, 5.0}},
      {SampleFormat::Float64, SampleNative | SampleFloat64, {0.3, -7.5, 1.0, 2.0, 3.0}},
  };
  SetDouble(ParamMix, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << host::FormatName(c.format) << " flags 0x" << std::hex << c.flags);
    const int32_t n = static_cast<int32_t>(c.samples.size());
    host::Frame frame(c.format, SampleFormat::Float64, n);
    // The flags replace those that came with the format, so the same float64 storage can be
    // offered as SampleFloat64, as SampleNative or as both.
    frame.input.SetFlags(c.flags);
    for (int32_t i = 0; i < n; ++i) frame.input.Set(i, c.samples[size_t(i)]);
    // A failed call ends the test here, since the checks below would then compare samples left
    // over from an earlier case.
    ASSERT_EQ(frame.Process(instance.get(), n), 1);
    EXPECT_EQ(FrameInLine(n), c.samples);
    for (int32_t i = 0; i < n; ++i) {
      // mix 1, no grain: each output is half the dry sample
      EXPECT_EQ(frame.left.Get(i), c.samples[size_t(i)] / 2.0) << i;
      EXPECT_EQ(frame.right.Get(i), c.samples[size_t(i)] / 2.0) << i;
    }
  }
}

// Every output format receives (sum + mix * dry) / (mix + 1), here dry / 2, in its own format.
TEST_F(ProcessTest, EachOutputFormatReceivesItsConversion) {
  struct Case {
    SampleFormat format;
    double value;     // the output value before conversion
    double expected;  // as the output holds it
  };
  // Int16 truncates toward zero and then keeps the low 16 bits: 40000 becomes 40000 - 65536 =
  // -25536, and 65536003 becomes 3. Int32 truncates too but clamps at its limits, so 3e9 becomes
  // 2147483647. NaN gives 0 in both, and so does 1e300 in Int16. For Float32, 1 + 1.5 * 2^-24 lies
  // closer to 1 + 2^-23 than to 1, so rounding goes up where truncation would give 1.
  const Case cases[] = {
      {SampleFormat::Int16, 40000.0, -25536},
      {SampleFormat::Int16, -1.7, -1},
      {SampleFormat::Int16, 1.9999, 1},
      {SampleFormat::Int16, 65536.0 * 1000 + 3, 3},
      {SampleFormat::Int16, 1e300, 0},
      {SampleFormat::Int16, kNaN, 0},
      {SampleFormat::Int32, -1.7, -1},
      {SampleFormat::Int32, 3e9, 2147483647},
      {SampleFormat::Int32, -3e9, -2147483648.0},
      {SampleFormat::Int32, kNaN, 0},
      {SampleFormat::Float32, 1.0 + 0x1.8p-24, 1.0 + 0x1p-23},  // rounded, not truncated
      {SampleFormat::Float32, 0.1, double(0.1f)},
      {SampleFormat::Float64, 0.1, 0.1},
      {SampleFormat::Float64, -1e300, -1e300},
  };
  SetDouble(ParamMix, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << host::FormatName(c.format) << " " << c.value);
    host::Frame frame(SampleFormat::Float64, c.format, 1);
    // Doubling cancels the division by mix + 1 = 2: for the value 40000 the input is 80000, and (0
    // + 80000) / 2 brings 40000 to the conversion.
    frame.input.Set(0, c.value * 2.0);
    frame.Process(instance.get(), 1);
    EXPECT_EQ(frame.left.Get(0), c.expected);
    EXPECT_EQ(frame.right.Get(0), c.expected);
  }
}

// No grain sounds, so the sum is 0 and only the dry share is left. At mix 0.25 a dry sample of
// 1000 gives 250 / 1.25 = 200; at mix 0 the dry input drops out entirely.
TEST_F(ProcessTest, MixWeighsTheDryInputAgainstTheGrainSum) {
  for (const double mix : {0.0, 1.0, 0.25}) {
    SCOPED_TRACE(mix);
    SetDouble(ParamMix, mix);
    host::Frame frame(SampleFormat::Float64, SampleFormat::Float64, 4);
    const double dry[] = {1000.0, -2000.0, 0.5, 3.0};
    for (int32_t i = 0; i < 4; ++i) frame.input.Set(i, dry[i]);
    // A value that none of the expected results equals, so an output sample that was not written
    // shows up.
    frame.left.Fill(99.0);
    frame.right.Fill(99.0);
    frame.Process(instance.get(), 4);
    for (int32_t i = 0; i < 4; ++i) {
      // The expected value uses the same operations in the same order as the mix formula, because
      // EXPECT_EQ compares doubles exactly and a rearranged formula could round differently.
      EXPECT_EQ(frame.left.Get(i), (0.0 + mix * dry[i]) / (mix + 1.0));
      EXPECT_EQ(frame.right.Get(i), (0.0 + mix * dry[i]) / (mix + 1.0));
    }
  }
}

// Linear pan law: pan 0 full on both sides, 0.5 halves the left, -1 silences the right.
TEST_F(ProcessTest, PanLawOfASoundingGrain) {
  struct Case {
    double pan, left, right;
  };
  // Left gain is 1 - max(pan, 0) and right gain is 1 + min(pan, 0). At pan 0.5 the grain sample
  // 800 therefore gives 400 on the left and 800 on the right.
  const Case cases[] = {
      {0.0, 1.0, 1.0}, {0.5, 0.5, 1.0}, {-0.5, 1.0, 0.5}, {1.0, 0.0, 1.0}, {-1.0, 1.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pan);
    const double grain[] = {800.0, -400.0, 200.0};
    // Slot 0 can be used again in every case because the previous grain has ended and freed it.
    // The expected values have no division by mix + 1, so this test relies on ParamMix being 0 by
    // default.
    probe().PlaceGrain(0, grain, 3, c.pan);
    // One sample longer than the grain, so the fourth output shows the silence after its end.
    host::Frame frame(SampleFormat::Float64, SampleFormat::Float64, 4);
    frame.Process(instance.get(), 4);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(frame.left.Get(i), c.left * grain[i]);
      EXPECT_EQ(frame.right.Get(i), c.right * grain[i]);
    }
    // The grain's last sample freed the slot; nothing sounds after it.
    EXPECT_EQ(frame.left.Get(3), 0.0);
    // A length of -1 marks a free slot.
    EXPECT_EQ(probe().grainSlots()[0].length(), -1);
  }
}

// The used slots are not adjacent and the grains differ in length, so the loop has to pass over
// empty slots and keep the longer grain sounding after the shorter one ends. At sample 0 the left
// side gets 100 * 0.5 + 10 * 1 and the right side 100 * 1 + 10 * 0.
TEST_F(ProcessTest, GrainsInSeveralSlotsAddUp) {
  const double a[] = {100.0, 100.0};
  const double b[] = {10.0};
  probe().PlaceGrain(0, a, 2, 0.5);
  probe().PlaceGrain(3, b, 1, -1.0);
  host::Frame frame(SampleFormat::Float64, SampleFormat::Float64, 2);
  frame.Process(instance.get(), 2);
  EXPECT_EQ(frame.left.Get(0), 50.0 + 10.0);
  EXPECT_EQ(frame.right.Get(0), 100.0);
  EXPECT_EQ(frame.left.Get(1), 50.0);
  // After a frame, feedbackSample holds the mean of left and right for the last sample, here (50 +
  // 100) / 2 = 75. The next frame's first sample would be mixed with it.
  EXPECT_EQ(probe().feedbackSample(), (100.0 + 50.0) * 0.5);
}

// feedback f: each frame sample becomes (f * feedbackSample + itself) / (1 + f), where
// feedbackSample is the previous sample's mean grain output.
TEST_F(ProcessTest, FeedbackMixesThePreviousGrainOutputIntoTheLine) {
  for (const double f : {0.0, 1.0, 0.3}) {
    SCOPED_TRACE(f);
    SetDouble(ParamFeedback, f);
    const double grain[] = {64.0, 32.0, -16.0};
    probe().PlaceGrain(1, grain, 3, 0.0);  // mean output = the grain sample
    host::Frame frame(SampleFormat::Float64, SampleFormat::Float64, 5);
    const double input[] = {10.0, 20.0, 30.0, 40.0, 50.0};
    for (int32_t i = 0; i < 5; ++i) frame.input.Set(i, input[i]);
    // This must be read before Process, which overwrites it. It is the value that feeds sample 0,
    // so feedback runs on across the frame boundary.
    const double before = probe().feedbackSample();  // last frame's grain output
    frame.Process(instance.get(), 5);
    // Shifted by one sample against the grain: sample 1 gets the grain's first value, 64. Sample 4
    // gets 0 because the grain was already over at sample 3.
    const double previous[] = {before, 64.0, 32.0, -16.0, 0.0};
    const std::vector<double> line = FrameInLine(5);
    for (int32_t i = 0; i < 5; ++i) {
      // With f = 1 and i = 2 this is (1 * 32 + 30) / 2 = 31.
      EXPECT_EQ(line[size_t(i)], (f * previous[i] + input[i]) / (1.0 + f)) << i;
    }
    // With f = 0 the input must come through exactly, as the formula then only adds 0 and divides
    // by 1.
    if (f == 0.0) {
      EXPECT_EQ(line, std::vector<double>(input, input + 5));
    }
    // A check with literal numbers, (64 + 20) / 2 = 42, that does not depend on the previous
    // array.
    if (f == 1.0) {
      EXPECT_EQ(line[1], (64.0 + 20.0) / 2.0);
    }
  }
}

// The divisor 1 + f applies even when there is nothing to feed back: (0.5 * 0 + 300) / 1.5 = 200.
// The third sample becomes 7 / 1.5, about 4.67, so the line keeps fractions even though the input
// is Int16.
TEST_F(ProcessTest, FeedbackWithoutGrainsStillDividesTheFrame) {
  SetDouble(ParamFeedback, 0.5);
  host::Frame frame(SampleFormat::Int16, SampleFormat::Int16, 3);
  frame.input.Set(0, 300);
  frame.input.Set(1, -3000);
  frame.input.Set(2, 7);
  frame.Process(instance.get(), 3);
  EXPECT_EQ(FrameInLine(3), (std::vector<double>{300 / 1.5, -3000 / 1.5, 7 / 1.5}));
}

// Two frames of different length show which one sets the distance. The second call moves the line
// by the 64 samples of the frame before it, not by its own 10, so the first frame ends up directly
// before H. Entry H - 65 is older than both frames and still 0.
TEST_F(ProcessTest, TheHistoryMovesByTheFrameLength) {
  host::Frame frame(SampleFormat::Float64, SampleFormat::Float64, 64);
  for (int32_t i = 0; i < 64; ++i) frame.input.Set(i, i + 1.0);
  frame.Process(instance.get(), 64);
  for (int32_t i = 0; i < 10; ++i) frame.input.Set(i, -(i + 1.0));
  frame.Process(instance.get(), 10);
  const std::vector<double> line = Line();
  const int32_t h = probe().delayHistory();
  for (int32_t i = 0; i < 64; ++i) EXPECT_EQ(line[size_t(h - 64 + i)], i + 1.0);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(line[size_t(h + i)], -(i + 1.0));
  EXPECT_EQ(line[size_t(h - 65)], 0.0);
}

TEST_F(ProcessTest, FreezeHoldsTheHistoryWhileDryFollowsTheInput) {
  SetDouble(ParamMix, 1.0);
  host::Frame frame(SampleFormat::Float64, SampleFormat::Float64, 32);
  for (int32_t i = 0; i < 32; ++i) frame.input.Set(i, 100.0 + i);
  // Running the same input twice puts these samples both in the history and in the frame behind
  // it, so the held copy covers both regions with values other than zero.
  frame.Process(instance.get(), 32);
  frame.Process(instance.get(), 32);
  const std::vector<double> held = Line();

  SetSwitch(ParamFreeze, 1);
  for (int32_t frameIndex = 0; frameIndex < 3; ++frameIndex) {
    for (int32_t i = 0; i < 32; ++i) frame.input.Set(i, -50.0 * (frameIndex + 1) - i);
    frame.Process(instance.get(), 32);
    EXPECT_EQ(Line(), held);
    // Dry is taken from the live input, not from the frozen line: for frameIndex 0 and i = 5 the
    // output is (-50 - 5) / 2 = -27.5.
    EXPECT_EQ(frame.left.Get(5), (-50.0 * (frameIndex + 1) - 5) / 2.0);
  }
  // Feedback keeps working on the frozen frame.
  SetDouble(ParamFeedback, 1.0);
  // One frame only, so every entry is divided once. No grain sounds and feedbackSample is 0, which
  // makes the first entry (0 + 100) / 2 = 50.
  frame.Process(instance.get(), 32);
  EXPECT_EQ(FrameInLine(2), (std::vector<double>{100.0 / 2.0, 101.0 / 2.0}));
}

TEST_F(ProcessTest, BypassCopiesOrConvertsTheInput) {
  struct Case {
    SampleFormat in, out;
    double sample, expected;
  };
  // Equal formats must keep the sample as it is, even the subnormal 1e-310, which flushing to zero
  // would lose. Different formats follow the same rules as the mix output: Int16 wraps, Int32
  // clamps and Float32 rounds.
  const Case cases[] = {
      {SampleFormat::Int16, SampleFormat::Int16, -12345, -12345},
      {SampleFormat::Int32, SampleFormat::Int32, 2147483647.0, 2147483647.0},
      {SampleFormat::Float32, SampleFormat::Float32, 0.1, double(0.1f)},
      {SampleFormat::Float64, SampleFormat::Float64, 1e-310, 1e-310},
      {SampleFormat::Int32, SampleFormat::Int16, 40000.0, -25536},
      {SampleFormat::Float64, SampleFormat::Int16, -1.7, -1},
      {SampleFormat::Float64, SampleFormat::Int32, 5e9, 2147483647},
      {SampleFormat::Int16, SampleFormat::Float64, -32768, -32768},
      {SampleFormat::Float64, SampleFormat::Float32, 1.0 + 0x1.8p-24, 1.0 + 0x1p-23},
  };
  SetSwitch(ParamBypass, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << host::FormatName(c.in) << " to " << host::FormatName(c.out));
    const int32_t n = 7;
    host::Frame frame(c.in, c.out, n + 8);  // room behind the frame shows any overrun
    frame.input.Fill(c.sample);
    frame.left.Fill(9.0);
    frame.right.Fill(9.0);
    frame.Process(instance.get(), n);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(frame.left.Get(i), c.expected) << i;
      EXPECT_EQ(frame.right.Get(i), c.expected) << i;
    }
    for (int32_t i = n; i < n + 8; ++i) {
      EXPECT_EQ(frame.left.Get(i), 9.0) << i;
      EXPECT_EQ(frame.right.Get(i), 9.0) << i;
    }
  }
}

TEST_F(ProcessTest, BypassOfMatchingFormatsIsBitForBit) {
  SetSwitch(ParamBypass, 1);
  host::Frame frame(SampleFormat::Float64, SampleFormat::Float64, 2);
  // The bits are copied in and out with memcpy and compared as integers, since == on doubles
  // cannot tell 0.0 from -0.0.
  const uint64_t payload = 0x800F000000000123u;  // a negative subnormal with a payload
  std::memcpy(frame.input.data(), &payload, sizeof payload);
  frame.Process(instance.get(), 2);
  uint64_t copied = 0;
  std::memcpy(&copied, frame.left.data(), sizeof copied);
  EXPECT_EQ(copied, payload);
}

TEST_F(ProcessTest, BypassAndMuteStopTheLoopButTheLineTakesTheInput) {
  const double grain[] = {1.0, 2.0, 3.0};
  probe().PlaceGrain(0, grain, 3, 0.0);
  // Feedback at 1 makes a running loop visible: it would store (0 + 8) / 2 = 4 as the first entry,
  // while the untouched input leaves 8.
  SetDouble(ParamFeedback, 1.0);
  for (const int32_t index : {int32_t{ParamBypass}, int32_t{ParamMute}}) {
    SCOPED_TRACE(index);
    SetSwitch(index, 1);
    host::Frame frame(SampleFormat::Float64, SampleFormat::Float64, 4);
    frame.input.Fill(8.0);
    frame.left.Fill(5.0);
    frame.Process(instance.get(), 4);
    EXPECT_EQ(frame.left.Get(0), index == ParamBypass ? 8.0 : 0.0);
    EXPECT_EQ(FrameInLine(4), std::vector<double>(4, 8.0));  // no feedback written
    EXPECT_EQ(probe().grainSlots()[0].position(), 0);        // the grain holds its place
    // Switched off again so that the mute round does not run with bypass still on. The grain never
    // advanced, so the second round also finds it at position 0.
    SetSwitch(index, 0);
  }
}

TEST_F(ProcessTest, BypassWithoutInputDataWritesZeros) {
  SetSwitch(ParamBypass, 1);
  host::PinBuffer input(SampleFormat::Float64, 6, false);
  host::PinBuffer left(SampleFormat::Int16, 6);
  host::PinBuffer right(SampleFormat::Float32, 6);
  // The two outputs differ in format, and the old value 77 must be replaced by zeros in each.
  left.Fill(77.0);
  right.Fill(77.0);
  HostBuffer* inputs[] = {input.record()};
  HostBuffer* outputs[] = {left.record(), right.record()};
  EXPECT_EQ(instance->Process(inputs, outputs, 0), 1);
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(left.Get(i), 0.0);
    EXPECT_EQ(right.Get(i), 0.0);
  }
}

// An input without data, or with data in no known format, is silence: zeros enter the line
// and dry is 0.
TEST_F(ProcessTest, InputWithoutKnownSamplesIsSilence) {
  struct Case {
    bool withData;
    uint32_t flags;
  };
  const Case cases[] = {{false, SampleFloat64}, {true, 0}, {true, FormatQualifierA | 0x10}};
  SetDouble(ParamMix, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.withData << " 0x" << std::hex << c.flags);
    // A frame of 3.0 goes in first, so the zeros found afterwards must come from the silent input
    // and not from a line that was empty anyway.
    host::Frame filled(SampleFormat::Float64, SampleFormat::Float64, 8);
    filled.input.Fill(3.0);
    filled.Process(instance.get(), 8);

    host::PinBuffer input(SampleFormat::Float64, 8, c.withData);
    input.Fill(1234.0);
    input.SetFlags(c.flags);
    host::PinBuffer left(SampleFormat::Float64, 8);
    host::PinBuffer right(SampleFormat::Float64, 8);
    left.Fill(5.0);
    right.Fill(5.0);
    HostBuffer* inputs[] = {input.record()};
    HostBuffer* outputs[] = {left.record(), right.record()};
    instance->Process(inputs, outputs, 0);
    EXPECT_EQ(FrameInLine(8), std::vector<double>(8, 0.0));
    for (int32_t i = 0; i < 8; ++i) {
      EXPECT_EQ(left.Get(i), 0.0);
      EXPECT_EQ(right.Get(i), 0.0);
    }
  }
}

// Outputs without data, or with no known format, are skipped; the other output is written.
TEST_F(ProcessTest, OutputsWithoutKnownSamplesAreSkipped) {
  SetDouble(ParamMix, 1.0);
  for (const int32_t mode : {0, 1, 2}) {  // loop, bypass, mute
    SCOPED_TRACE(mode);
    // Both switches are set in every round, which also clears the one from the round before.
    SetSwitch(ParamBypass, mode == 1);
    SetSwitch(ParamMute, mode == 2);
    host::PinBuffer input(SampleFormat::Float64, 4);
    input.Fill(10.0);
    host::PinBuffer noData(SampleFormat::Float64, 4, false);
    host::PinBuffer unknown(SampleFormat::Float64, 4);
    unknown.Fill(5.0);
    unknown.SetFlags(FormatQualifierB);
    host::PinBuffer good(SampleFormat::Float64, 4);
    good.Fill(5.0);
    HostBuffer* inputs[] = {input.record()};
    // The usable output sits in the second place here and in the first place below, so skipping is
    // checked for the left and for the right output.
    HostBuffer* first[] = {noData.record(), good.record()};
    HostBuffer* second[] = {good.record(), unknown.record()};
    // The loop gives (0 + 10) / 2 = 5 at mix 1, bypass passes on the 10, and mute writes 0.
    const double expected = mode == 0 ? 5.0 : mode == 1 ? 10.0 : 0.0;
    instance->Process(inputs, first, 0);
    EXPECT_EQ(good.Get(3), expected);
    good.Fill(5.0);
    instance->Process(inputs, second, 0);
    EXPECT_EQ(good.Get(3), expected);
    EXPECT_EQ(unknown.Get(3), 5.0);
  }
}

TEST_F(ProcessTest, AFrameOfNoSamplesTouchesNothing) {
  host::Frame frame(SampleFormat::Float64, SampleFormat::Float64, 16);
  frame.input.Fill(4.0);
  frame.Process(instance.get(), 16);
  const double grain[] = {1.0, 2.0};
  probe().PlaceGrain(0, grain, 2, 0.0);
  // The line and the random state are captured once, before the loop, so all three modes are held
  // to the same values and a change in an earlier round would not go unseen.
  const std::vector<double> line = Line();
  const uint32_t state = extension()->RandomState();
  host.ClearCalls();
  for (const int32_t mode : {0, 1, 2}) {
    SetSwitch(ParamBypass, mode == 1);
    SetSwitch(ParamMute, mode == 2);
    // Cleared after the switches are set, so that the check at the end of the round covers only
    // what Process itself calls.
    host.ClearCalls();
    frame.left.Fill(6.0);
    frame.right.Fill(6.0);
    EXPECT_EQ(frame.Process(instance.get(), 0), 1);
    EXPECT_EQ(frame.left.Get(0), 6.0);
    EXPECT_EQ(frame.right.Get(0), 6.0);
    EXPECT_EQ(Line(), line);
    EXPECT_EQ(extension()->RandomState(), state);
    EXPECT_EQ(probe().grainSlots()[0].position(), 0);
    EXPECT_TRUE(host.calls().empty());
  }
}

TEST_F(ProcessTest, AProcessedFrameMakesNoHostCall) {
  // Drops the calls recorded while the fixture started the instance. Input and output formats
  // differ below, so conversion on both sides is included.
  host.ClearCalls();
  host::Frame frame(SampleFormat::Int16, SampleFormat::Float32, 64);
  frame.input.Fill(100.0);
  frame.Process(instance.get(), 64);
  EXPECT_TRUE(host.calls().empty());
}

// Flags naming several formats take the narrowest, the first in test order: nothing is read
// or written past a buffer of that width.
TEST_F(ProcessTest, SeveralFormatFlagsUseTheFirstFormat) {
  SetDouble(ParamMix, 1.0);
  constexpr int32_t n = 4;
  constexpr int32_t guard = 8;
  // The storage is only 16 bits wide, with guard elements behind it. Any access at a wider format
  // would join neighbouring samples or write over the 0x5555 pattern.
  std::vector<int16_t> in(n + guard, 0), left(n + guard, 0x5555), right(n + guard, 0x5555);
  for (int32_t i = 0; i < n; ++i) in[size_t(i)] = int16_t(1000 * (i + 1));
  const uint32_t flags = SampleInt16 | SampleInt32 | SampleFloat64 | SampleNative;
  HostBuffer inBuffer{in.data(), flags, 0, n};
  HostBuffer leftBuffer{left.data(), flags, 0, n};
  HostBuffer rightBuffer{right.data(), SampleInt16 | SampleFloat32, 0, n};
  HostBuffer* inputs[] = {&inBuffer};
  HostBuffer* outputs[] = {&leftBuffer, &rightBuffer};
  for (const int32_t bypass : {0, 1}) {
    SetSwitch(ParamBypass, bypass);
    instance->Process(inputs, outputs, 0);
    EXPECT_EQ(FrameInLine(n), (std::vector<double>{1000, 2000, 3000, 4000}));
    for (int32_t i = 0; i < n; ++i) {
      // Bypass passes the sample on, and the loop at mix 1 halves it: 1000 becomes 500. Both
      // values fit in 16 bits, so no wrap takes part.
      const int16_t expected = int16_t(bypass ? 1000 * (i + 1) : 500 * (i + 1));
      EXPECT_EQ(left[size_t(i)], expected);
      EXPECT_EQ(right[size_t(i)], expected);
    }
    for (int32_t i = n; i < n + guard; ++i) {
      EXPECT_EQ(left[size_t(i)], 0x5555);
      EXPECT_EQ(right[size_t(i)], 0x5555);
    }
  }
}

// An output never receives more samples than its own record's length.
TEST_F(ProcessTest, AShorterOutputIsNotOverrun) {
  SetDouble(ParamMix, 1.0);
  host::Frame frame(SampleFormat::Float64, SampleFormat::Float64, 8);
  frame.input.Fill(2.0);
  frame.left.Fill(7.0);
  frame.right.Fill(7.0);
  // The lengths are set one by one and the instance is called directly, because frame.Process
  // takes a single length for the call.
  frame.input.SetLength(8);
  frame.left.SetLength(3);
  frame.right.SetLength(8);
  instance->Process(frame.inputs, frame.outputs, 0);
  // Index 2 is the last sample of the short left output and holds 2 / 2 = 1. Index 3 keeps its
  // fill value, while the right output is written to its full 8 samples.
  EXPECT_EQ(frame.left.Get(2), 1.0);
  EXPECT_EQ(frame.left.Get(3), 7.0);
  EXPECT_EQ(frame.right.Get(7), 1.0);
}

// 64-bit float pins that share memory or lie at an odd address: the engine reads and writes
// aligned pins in place only where nothing it still reads is overwritten, so every layout
// leaves in each pin exactly what separate aligned pins get (where pins share memory, the one
// written last: the right output). Frames longer than the stream frame go as several parts;
// grains spawn, and the mix brings in the dry input after the grains are summed.
TEST(ProcessPinLayoutTest, SharedOrOddPinsHoldWhatSeparatePinsGet) {
  enum class Layout { Separate, LeftIsInput, RightIsInput, LeftIsRight, OddAddresses };
  // With a stream frame of 64, a frame of 200 samples needs at least four parts, so a later part
  // can meet memory that an earlier one has already written.
  constexpr int32_t kFrame = 200;
  constexpr int32_t kFrames = 6;
  // Every layout gets a fresh instance with the same random state and mix. Grain spawning is left
  // on, so the renders can only be compared bit for bit if they start from identical state.
  struct Run {
    Run() {
      instance->Start();
      host::ExtensionOf(instance.get())->SetRandomState(777);
      double mix = 0.5;
      instance->SetParameter(ParamMix, &mix, 0);
    }
    host::Module module = testing::LinkedModule();
    host::Host host{module, SmallFrames()};
    host::Instance instance{host};
    // Each pin's storage (input, left, right), with room for an odd start; 8-byte aligned, as
    // it comes from operator new.
    std::vector<char> memory[3] = {std::vector<char>(sizeof(double) * (kFrame + 1)),
                                   std::vector<char>(sizeof(double) * (kFrame + 1)),
                                   std::vector<char>(sizeof(double) * (kFrame + 1))};
  };
  // frames[f][k]: pin k's samples after frame f (input, left, right).
  const auto render = [&](Layout layout) {
    Run run;
    char* starts[3] = {run.memory[0].data(), run.memory[1].data(), run.memory[2].data()};
    if (layout == Layout::LeftIsInput) starts[1] = starts[0];
    if (layout == Layout::RightIsInput) starts[2] = starts[0];
    if (layout == Layout::LeftIsRight) starts[2] = starts[1];
    if (layout == Layout::OddAddresses) {
      // One byte past an 8-byte boundary. The extra double in each buffer leaves room for it: 1600
      // bytes of samples starting at byte 1 fit in 1608.
      for (char*& start : starts) start += 1;
    }
    std::vector<std::vector<std::vector<double>>> frames;
    for (int32_t f = 0; f < kFrames; ++f) {
      std::vector<double> input(kFrame);
      for (int32_t i = 0; i < kFrame; ++i) {
        input[size_t(i)] = 8000.0 * std::sin(0.05 * (f * kFrame + i)) + 3.0 * i;
      }
      // The input is written anew for every frame, because an output sharing its memory has
      // overwritten it. memcpy is used here and below since the address may not be aligned for
      // double.
      std::memcpy(starts[0], input.data(), sizeof(double) * kFrame);
      HostBuffer records[3];
      for (int32_t k = 0; k < 3; ++k) records[k] = HostBuffer{starts[k], SampleFloat64, 0, kFrame};
      HostBuffer* inputs[] = {&records[0]};
      HostBuffer* outputs[] = {&records[1], &records[2]};
      run.instance->Process(inputs, outputs, 0);
      std::vector<std::vector<double>> pins(3, std::vector<double>(kFrame));
      for (int32_t k = 0; k < 3; ++k) {
        std::memcpy(pins[size_t(k)].data(), starts[k], sizeof(double) * kFrame);
      }
      frames.push_back(pins);
    }
    return frames;
  };
  const auto reference = render(Layout::Separate);
  // Comparing the words makes the match exact: as doubles, 0.0 and -0.0 would count as equal and
  // two identical NaNs as different.
  const auto bits = [](const std::vector<double>& samples) {
    std::vector<uint64_t> words(samples.size());
    std::memcpy(words.data(), samples.data(), sizeof(double) * samples.size());
    return words;
  };
  struct Case {
    Layout layout;
    const char* name;
    int32_t leftFrom, rightFrom;  // the reference pin each output pin must hold
  };
  // Pin 1 is the left output and pin 2 the right. When the two share memory, both must hold the
  // reference's right samples, as the right output is written last. The input pin is not compared,
  // since sharing overwrites it.
  const Case cases[] = {
      {Layout::LeftIsInput, "left is the input", 1, 2},
      {Layout::RightIsInput, "right is the input", 1, 2},
      {Layout::LeftIsRight, "left is right", 2, 2},
      {Layout::OddAddresses, "odd addresses", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frames = render(c.layout);
    for (int32_t f = 0; f < kFrames; ++f) {
      SCOPED_TRACE(f);
      EXPECT_EQ(bits(frames[size_t(f)][1]), bits(reference[size_t(f)][size_t(c.leftFrom)]));
      EXPECT_EQ(bits(frames[size_t(f)][2]), bits(reference[size_t(f)][size_t(c.rightFrom)]));
    }
  }
}

}  // namespace
}  // namespace sparvelune
