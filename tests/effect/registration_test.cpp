// RegisterParameters as the host receives it: sixteen calls in the fixed order, and every byte
// of each descriptor and detail record.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "tests/effect/parameter_fixture.h"

namespace sparvelune {
namespace {

// What the host must receive, written out independently of the effect's table.
struct Expected {
  // Not the row's position: the first row carries index 11, and index 0 comes last.
  int32_t index;
  const char* name;
  // The kind selects the detail layout in ExpectedDetail; valueSize is in bytes, such as 16 for a
  // range's two doubles.
  int32_t kind, valueSize;
  // The maximum stands first, as it does in the record (offsets 16 and 24). Rows of other kinds
  // leave both at 0, unused.
  double maximum, minimum;  // BoundsRecord, for kinds 7 and 4
};

// Row order is the required call order, since ExpectRegistration compares call i with row i.
const Expected kExpected[] = {
    {11, "Param Correlation Factor [0-1]", 7, 8, 1.0, 0.0},
    {15, "Grain per second", 7, 8, 4000.0, 0.1},
    {10, "Max Simultaneous Grain", 4, 4, 100.0, 1.0},
    {9, "Grain Duration [ms]", 14, 16, 0, 0},
    {8, "Attack/Release Time Range [%]", 14, 16, 0, 0},
    {7, "Sustain Time Range [%]", 14, 16, 0, 0},
    {6, "Pitch Transp Range [semitones]", 14, 16, 0, 0},
    {14, "Freeze DelayLine", 9, 4, 0, 0},
    {5, "Input Delay Range [ms]", 14, 16, 0, 0},
    {4, "Pan Range", 14, 16, 0, 0},
    {3, "Gain Range [dB]", 14, 16, 0, 0},
    {12, "Feedback", 7, 8, 1.0, 0.0},
    {13, "Mix", 7, 8, 1.0, 0.0},
    {2, "Mute", 9, 4, 0, 0},
    {1, "Bypass", 9, 4, 0, 0},
    {0, "Pin Type", 10, 60, 0, 0},
};

// Builds an expected record from a zeroed buffer, so bytes that no call sets, padding included,
// are expected to be zero. The caller keeps each write inside the given size.
class ByteWriter {
 public:
  explicit ByteWriter(size_t size) : bytes(size, 0) {}
  // Callers name T because it fixes the number of bytes written: At<uint8_t>(280, 1) writes one,
  // where a plain literal 1 would write an int.
  template <typename T>
  ByteWriter& At(size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return *this;
  }
  // Copies no terminator; the zeroed buffer already supplies it.
  ByteWriter& Text(size_t offset, const char* text) {
    std::memcpy(bytes.data() + offset, text, std::strlen(text));
    return *this;
  }
  std::vector<uint8_t> bytes;
};

// Leaves the detail address zero, to match what WithoutAddress produces. Literal offsets make a
// changed struct layout fail here.
std::vector<uint8_t> ExpectedDescriptor(const Expected& e) {
  return ByteWriter(sizeof(ParameterDescriptor))
      .Text(0, e.name)
      .At<uint8_t>(280, 1)
      .At<int32_t>(284, e.kind)
      .At<int32_t>(288, e.valueSize)
      .At<int32_t>(292, e.index)
      .bytes;
}

std::vector<uint8_t> ExpectedDetail(const Expected& e) {
  switch (e.kind) {
    // Both kinds send their bounds as doubles, even the 4-byte grain count with 100.0 and 1.0. In
    // each layout here, the word at offset 4 repeats the record's size.
    case 7:
    case 4:
      return ByteWriter(32)
          .At<int32_t>(0, 1)
          .At<int32_t>(4, 32)
          .At<uint8_t>(8, 1)
          .At<double>(16, e.maximum)
          .At<double>(24, e.minimum)
          .bytes;
    // Holds nothing specific to one parameter, which is why a single record can serve all the
    // range rows.
    case 14:
      return ByteWriter(40)
          .At<int32_t>(0, 6)
          .At<int32_t>(4, 40)
          .At<uint8_t>(32, 2)
          .At<int32_t>(36, 50)
          .bytes;
    case 9:
      return ByteWriter(572)
          .At<int32_t>(0, 4)
          .At<int32_t>(4, 572)
          .Text(8, "ON")
          .Text(288, "OFF")
          .bytes;
    // Kind 10 lands here: its detail address is null, so no detail bytes are expected.
    default:
      return {};
  }
}

// The record is a plain byte vector, so the pointer is copied out rather than read through a cast.
const void* DetailAddress(const host::HostCall& call) {
  const void* detail = nullptr;
  std::memcpy(&detail, call.record.data() + offsetof(ParameterDescriptor, detail), sizeof detail);
  return detail;
}

// The descriptor's bytes with the detail address left out (checked on its own).
std::vector<uint8_t> WithoutAddress(std::vector<uint8_t> bytes) {
  // Works on a by-value copy, so the recorded call keeps its address for DetailAddress.
  std::memset(bytes.data() + offsetof(ParameterDescriptor, detail), 0, sizeof(void*));
  return bytes;
}

class RegistrationTest : public testing::ParameterTest {
 protected:
  // Expects the call list to hold exactly one registration, so callers clear earlier calls first.
  // A failed ASSERT leaves only this method, and the calling test runs on.
  void ExpectRegistration() {
    const auto& calls = host.calls();
    ASSERT_EQ(calls.size(), std::size(kExpected));
    const void* rangeStyle = nullptr;
    for (size_t i = 0; i < calls.size(); ++i) {
      const Expected& e = kExpected[i];
      SCOPED_TRACE(::testing::Message() << "call " << i << " index " << e.index);
      const host::HostCall& call = calls[i];
      EXPECT_EQ(call.effect, instance.get());
      EXPECT_EQ(call.code, RegisterParameter);
      EXPECT_EQ(call.a, e.index == 0 ? 0 : 1);
      ASSERT_EQ(call.record.size(), sizeof(ParameterDescriptor));
      EXPECT_EQ(WithoutAddress(call.record), ExpectedDescriptor(e));
      EXPECT_EQ(call.detail, ExpectedDetail(e));
      const void* detail = DetailAddress(call);
      // Compares two truth values: the address must be null for kind 10 and non-null for every
      // other kind.
      EXPECT_EQ(detail == nullptr, e.kind == 10);
      if (e.kind == 14) {
        // One record, filled once, serves every range.
        if (rangeStyle == nullptr) rangeStyle = detail;
        EXPECT_EQ(detail, rangeStyle);
      }
    }
  }
};

TEST_F(RegistrationTest, SixteenDescriptorsInOrderByteForByte) {
  instance->RegisterParameters();
  ExpectRegistration();

  const auto& registered = host.parameters();
  ASSERT_EQ(registered.size(), 16u);
  // Position 5 holds index 7 and position 4 holds index 8, so these names confirm that the host's
  // list keeps call order.
  EXPECT_EQ(registered[5].name, "Sustain Time Range [%]");
  EXPECT_EQ(registered[4].name, "Attack/Release Time Range [%]");
  const host::RegisteredParameter& last = registered.back();
  EXPECT_EQ(last.a, 0);
  EXPECT_EQ(last.descriptor.index, 0);
  EXPECT_EQ(last.descriptor.kind, 10);
  EXPECT_EQ(last.descriptor.valueSize, 60);
  EXPECT_EQ(DetailAddress(host.calls().back()), nullptr);
}

TEST_F(RegistrationTest, RepeatedRegistrationSendsTheSameAndCarriesNoCurrentValue) {
  // Changed values and limits in force do not show in the descriptors.
  SetRange(ParamGainRange, -30, 30);
  double rate = 3000;
  instance->SetParameter(ParamGrainsPerSecond, &rate, 0);
  int32_t grains = 3;
  instance->SetParameter(ParamMaxGrains, &grains, 0);
  // The second round shows that registering again alters nothing; the bounds sent remain 4000.0
  // and 100.0 despite the values 3000 and 3 set above.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Drops the calls of the setters and of the previous round, which would otherwise break the
    // count of sixteen.
    host.ClearCalls();
    instance->RegisterParameters();
    ExpectRegistration();
  }
}

}  // namespace
}  // namespace sparvelune
