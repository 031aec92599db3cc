// Pin names, pin info and the pin-type parameter, driven through the host library.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/pin_buffer.h"
#include "sdk/parameters.h"
#include "tests/support/linked_module.h"
#include "tests/support/plug_in_probe.h"

namespace sparvelune {
namespace {

// Asks an effect instance for its pin names, pin info and pin-type value, then compares the bytes
// it wrote and the calls it made with literal expectations. The fixture creates one host and one
// instance per test. The host records the calls it receives from the effect, and host.config()
// supplies its answers, so a test edits the config before the call that depends on it. Output
// buffers are prefilled with a marker byte, which exposes both missing writes and writes past the
// expected end.
class PinParameterTest : public ::testing::Test {
 protected:
  // Calls recorded while the instance is being created are dropped, so a test counts only those it
  // causes itself.
  PinParameterTest() : host(module), instance(host) { host.ClearCalls(); }

  PlugInProbe probe() { return PlugInProbe(instance.get()); }

  // The declaration order matters: host is built from module and instance from host, and
  // destruction runs in reverse.
  host::Module module = testing::LinkedModule();
  host::Host host;
  host::Instance instance;
};

// None of the expected names begins with this character, so finding it in buffer[0] means that
// nothing was written.
constexpr char kUntouched = '#';

// Reports through written whether the effect stored a name. GetPinName must return true in either
// case, so its result cannot tell the two apart.
std::string NameOf(VXEffect* effect, int32_t index, int32_t direction, bool* written) {
  std::array<char, 32> buffer;
  buffer.fill(kUntouched);
  EXPECT_TRUE(effect->GetPinName(index, direction, buffer.data()));
  *written = buffer[0] != kUntouched;
  if (!*written) {
    for (char c : buffer) EXPECT_EQ(c, kUntouched);
    return {};
  }
  const std::string name(buffer.data());
  // Starts one past the terminator: "Input" has its null at index 5, so bytes 6 to 31 must still
  // hold the marker.
  for (size_t i = name.size() + 1; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], kUntouched);
  return name;
}

TEST_F(PinParameterTest, NamesByDirectionAndIndex) {
  struct Case {
    int32_t index, direction;
    const char* name;  // null: nothing written
  };
  // Direction 0 gives "Input" whatever the index, even 7 or -3. Direction 1 knows only indices 0
  // and 1, and the other directions write nothing.
  const Case cases[] = {
      {0, 0, "Input"},     {7, 0, "Input"},          {-3, 0, "Input"}, {0, 1, "Out Left"},
      {1, 1, "Out Right"}, {2, 1, nullptr},          {-1, 1, nullptr}, {0, 2, nullptr},
      {0, -1, nullptr},    {1, 0x7fffffff, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "index " << c.index << " direction " << c.direction);
    bool written = false;
    const std::string name = NameOf(instance.get(), c.index, c.direction, &written);
    EXPECT_EQ(written, c.name != nullptr);
    if (c.name != nullptr) {
      EXPECT_EQ(name, c.name);
    }
  }
  EXPECT_TRUE(host.calls().empty());
}

TEST_F(PinParameterTest, InfoWritesFourFieldsAndAnswersByDirection) {
  struct Case {
    int32_t index, direction, answer;
    bool writes;
  };
  // The answer repeats a direction of 0 or 1 and is -1 otherwise. The index plays no part: 3 and 9
  // are answered like 0.
  const Case cases[] = {{0, 0, 0, true}, {3, 1, 1, true},   {0, 1, 1, true},
                        {9, 0, 0, true}, {0, 5, -1, false}, {0, -1, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "index " << c.index << " direction " << c.direction);
    std::array<uint8_t, sizeof(PinInfo)> bytes;
    bytes.fill(0xAB);
    auto* info = reinterpret_cast<PinInfo*>(bytes.data());
    EXPECT_EQ(instance->GetPinInfo(c.index, c.direction, info), c.answer);
    std::array<uint8_t, sizeof(PinInfo)> expected;
    expected.fill(0xAB);
    if (c.writes) {
      PinInfo values;
      // The expected record starts from the 0xAB pattern, so after four fields are set, every
      // other byte, padding included, still has to match untouched memory.
      std::memcpy(&values, expected.data(), sizeof values);
      values.pinWord = 2;
      values.pinFlag = 0;
      values.frameSize = host.config().frameSize;
      values.maxFrameSize = host.config().frameSize;
      std::memcpy(expected.data(), &values, sizeof values);
    }
    EXPECT_EQ(bytes, expected);
  }
}

StreamFormat FormatWithFlags(uint32_t flags, int32_t frameLength = 0) {
  StreamFormat format{};
  // Consecutive non-zero values make a shifted, truncated or cleared copy show up in the later
  // memcmp.
  for (size_t i = 0; i < sizeof format.hostBytes; ++i) format.hostBytes[i] = uint8_t(i + 1);
  format.hostWord0 = 0x11223344;
  format.formatFlags = flags;
  format.frameLength = frameLength;
  return format;
}

TEST_F(PinParameterTest, PinTypeFlagTest) {
  // Both tables fit one rule: bit 0x02 is enough alone; otherwise one of 0x01 and 0x100 must come
  // with one of 0x04, 0x08, 0x20 and 0x40. So 0x21 passes, while 0x101 lacks the second group and
  // 0x6C lacks the first.
  const uint32_t accepted[] = {0x02, 0x21,  0x09,  0x140, 0x104, 0x41,
                               0x05, 0x120, 0x108, 0x03,  0x1FF, 0x02 | 0x100};
  const uint32_t rejected[] = {0x00,  0x20, 0x40, 0x04, 0x08,         0x01, 0x100,
                               0x101, 0x6C, 0x10, 0x80, 0x200 | 0x40, 0x11, 0x190};
  for (const uint32_t flags : accepted) {
    SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << flags);
    // Without this the calls would add up, and the second accepted value would show ten instead of
    // five.
    host.ClearCalls();
    StreamFormat format = FormatWithFlags(flags);
    instance->SetParameter(ParamPinType, &format, 0);
    EXPECT_EQ(host.calls().size(), 5u);
  }
  for (const uint32_t flags : rejected) {
    SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << flags);
    host.ClearCalls();
    StreamFormat format = FormatWithFlags(flags);
    instance->SetParameter(ParamPinType, &format, 0);
    EXPECT_TRUE(host.calls().empty());
  }
}

TEST_F(PinParameterTest, AcceptedPinTypeMakesFiveCallsInOrderAndPassesTheRecordOn) {
  StreamFormat format = FormatWithFlags(0x21, 4096);
  instance->SetParameter(ParamPinType, &format, 0);
  const auto& calls = host.calls();
  // Stops the test on a wrong count, because the loop below uses the same index for calls and for
  // the five expected rows.
  ASSERT_EQ(calls.size(), 5u);
  const intptr_t address = reinterpret_cast<intptr_t>(&format);
  struct Expected {
    int32_t code, a;
  };
  const Expected expected[] = {{SetPinFormat, 0},
                               {SetPinFormat, 1},
                               {SetStreamFormat, 0},
                               {GetStreamFormat, 0},
                               {ParameterChanged, 0}};
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].effect, instance.get());
    EXPECT_EQ(calls[i].code, expected[i].code);
    EXPECT_EQ(calls[i].a, expected[i].a);
  }
  // The first three calls hand on the host's own pointer, and the bytes behind it were unchanged
  // when each call was recorded.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(calls[i].b, address);
    ASSERT_EQ(calls[i].record.size(), sizeof format);
    EXPECT_EQ(std::memcmp(calls[i].record.data(), &format, sizeof format), 0);
  }
  // The frame-length query gets a zeroed record of its own, not the host's.
  EXPECT_NE(calls[3].b, address);
  EXPECT_EQ(calls[3].record, std::vector<uint8_t>(sizeof(StreamFormat), 0));
  EXPECT_EQ(calls[4].b, 0);
}

TEST_F(PinParameterTest, AcceptedPinTypeSizesTheDelayLineForTheReportedFrameLength) {
  // Put history into the delay line, which the change must discard.
  host::Frame frame(host::SampleFormat::Float64, host::SampleFormat::Float64, 512);
  frame.input.Fill(0.25);
  instance->Start();
  frame.Process(instance.get(), 512);

  // The size must follow the host's answer, not the 99999 in the format record. A reported 0
  // leaves a line of history alone, with no frame room.
  for (const int32_t reported : {512, 64, 2048, 0}) {
    SCOPED_TRACE(reported);
    host.config().streamFrameLength = reported;
    StreamFormat format = FormatWithFlags(SampleNative, 99999);
    instance->SetParameter(ParamPinType, &format, 0);
    const int32_t history = probe().delayHistory();
    EXPECT_EQ(probe().delayLine().size(), history + reported);
    EXPECT_EQ(probe().delayFrameRoom(), reported);
    for (double x : probe().delayLine()) ASSERT_EQ(x, 0.0);
  }
}

TEST_F(PinParameterTest, RejectedPinTypeKeepsTheDelayLine) {
  // A length is set that the effect would pick up if it wrongly went on to query the host.
  host.config().streamFrameLength = 64;
  StreamFormat format = FormatWithFlags(SampleFloat32);
  const int32_t before = probe().delayLine().size();
  instance->SetParameter(ParamPinType, &format, 0);
  // A null value counts as rejected too: no host call and no new size.
  instance->SetParameter(ParamPinType, nullptr, 0);
  EXPECT_EQ(probe().delayLine().size(), before);
  EXPECT_TRUE(host.calls().empty());
}

TEST_F(PinParameterTest, PinTypeGetCopiesSixtyBytesFromTheHost) {
  for (size_t i = 0; i < host.config().pinFormat.size(); ++i) {
    // Within the 60 bytes copied, no value equals the 0x5A filler, so a skipped byte cannot pass
    // for a copied one.
    host.config().pinFormat[i] = uint8_t(0xF0 ^ i);
  }
  // Four bytes longer than the value, to catch a copy that runs past byte 59.
  std::array<uint8_t, 64> value;
  value.fill(0x5A);
  EXPECT_EQ(instance->GetParameter(ParamPinType, value.data()), 1);
  for (size_t i = 0; i < 60; ++i) EXPECT_EQ(value[i], uint8_t(0xF0 ^ i)) << i;
  for (size_t i = 60; i < value.size(); ++i) EXPECT_EQ(value[i], 0x5A) << i;
  ASSERT_EQ(host.calls().size(), 1u);
  EXPECT_EQ(host.calls()[0].code, GetPinFormat);
  EXPECT_EQ(host.calls()[0].a, 0);
}

}  // namespace
}  // namespace sparvelune
