// GetParameter and NudgeParameter, the defaults the host reads after construction, and the
// routing of index 0 to the pin type, through the host interface.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/effect/parameter_fixture.h"

namespace sparvelune {
namespace {

using testing::Changed;
using CallList = std::vector<std::array<int32_t, 2>>;
using Pair = std::array<double, 2>;

constexpr uint8_t kUntouched = 0xAB;

using Bytes = std::array<uint8_t, 40>;

Bytes Untouched() {
  Bytes bytes;
  bytes.fill(kUntouched);
  return bytes;
}

// The value bytes expected at offset 1 of an untouched buffer (a host's pointer need not be
// aligned for the value's type).
template <typename T>
Bytes WithValue(std::initializer_list<T> items) {
  Bytes bytes = Untouched();
  size_t offset = 1;
  for (const T& item : items) {
    std::memcpy(bytes.data() + offset, &item, sizeof item);
    offset += sizeof item;
  }
  return bytes;
}

class GetNudgeTest : public testing::ParameterTest {
 protected:
  Bytes Get(int32_t index, int32_t expectedAnswer = 1) {
    Bytes bytes = Untouched();
    EXPECT_EQ(instance->GetParameter(index, bytes.data() + 1), expectedAnswer);
    return bytes;
  }
};

TEST_F(GetNudgeTest, DefaultsAsTheKindsValue) {
  struct Case {
    int32_t index;
    Bytes value;
  };
  const Case cases[] = {
      {1, WithValue<int32_t>({0})},        {2, WithValue<int32_t>({0})},
      {3, WithValue<double>({-12, 0})},    {4, WithValue<double>({-100, 100})},
      {5, WithValue<double>({500, 2000})}, {6, WithValue<double>({0, 0})},
      {7, WithValue<double>({50, 50})},    {8, WithValue<double>({50, 50})},
      {9, WithValue<double>({20, 50})},    {10, WithValue<int32_t>({10})},
      {11, WithValue<double>({0})},        {12, WithValue<double>({0})},
      {13, WithValue<double>({0})},        {14, WithValue<int32_t>({0})},
      {15, WithValue<double>({100})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(Get(c.index), c.value);
  }
  EXPECT_TRUE(host.calls().empty());
}

// Construction takes every default from the parameter table, and sizes the buffers from the
// default input delay and grain duration: a default changed in the table reaches the instance.
TEST_F(GetNudgeTest, AfterConstructionEveryValueIsTheTablesDefault) {
  for (const ParameterEntry& entry : kParameters) {
    SCOPED_TRACE(entry.shortName);
    switch (entry.kind) {
      case KindSwitch:
      case KindInteger:
        EXPECT_EQ(GetInt(entry.index), static_cast<int32_t>(entry.defaultValue));
        break;
      case KindDouble:
        EXPECT_EQ(GetDouble(entry.index), entry.defaultValue);
        break;
      case KindRange:
        EXPECT_EQ(GetRange(entry.index), (Pair{entry.defaultValue, entry.defaultHigh}));
        break;
      case KindPinType:
        break;  // the host's
    }
  }
  const double rate = testing::ParameterHostConfig().sampleRate;
  EXPECT_EQ(probe().grainCapacity(), std::ceil(DefaultHigh(ParamGrainDuration) / 1000 * rate));
  EXPECT_EQ(probe().delayHistory(), std::ceil(DefaultHigh(ParamInputDelayRange) / 1000 * rate));
  EXPECT_EQ(probe().grainSlots().size(), DefaultInteger(ParamMaxGrains));
}

TEST_F(GetNudgeTest, IndicesOutsideTheTableAnswerZeroAndWriteNothing) {
  for (int32_t index : {16, -1, 17, 1000, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(Get(index, 0), Untouched());
    Bytes bytes = WithValue<double>({1, 2});
    instance->SetParameter(index, bytes.data() + 1, 0);
    EXPECT_EQ(bytes, WithValue<double>({1, 2}));
    double nudge = 1;
    EXPECT_EQ(instance->NudgeParameter(2, 1, index, &nudge), 0);
    EXPECT_EQ(nudge, 1);
  }
  // No value at all: nothing to read or write.
  for (int32_t index = 0; index < 16; ++index) {
    EXPECT_EQ(instance->GetParameter(index, nullptr), 0);
    instance->SetParameter(index, nullptr, 0);
  }
  EXPECT_TRUE(host.calls().empty());
}

TEST_F(GetNudgeTest, GrainDurationReadsBackWhatWasStored) {
  SetRange(ParamGrainDuration, 12.5, 40);
  EXPECT_EQ(Get(9), WithValue<double>({12.5, 40}));
}

TEST_F(GetNudgeTest, UnalignedValuesAreReadAndWrittenBack) {
  Bytes bytes = WithValue<double>({-30, 30});
  instance->SetParameter(ParamGainRange, bytes.data() + 1, 0);
  EXPECT_EQ(bytes, WithValue<double>({-24, 24}));
  bytes = WithValue<int32_t>({42});
  instance->SetParameter(ParamMaxGrains, bytes.data() + 1, 0);
  EXPECT_EQ(Get(10), WithValue<int32_t>({42}));
}

TEST_F(GetNudgeTest, IndexZeroIsThePinType) {
  for (size_t i = 0; i < host.config().pinFormat.size(); ++i) {
    host.config().pinFormat[i] = uint8_t(i * 3 + 1);
  }
  std::array<uint8_t, 64> value;
  value.fill(kUntouched);
  EXPECT_EQ(instance->GetParameter(ParamPinType, value.data()), 1);
  for (size_t i = 0; i < 60; ++i) EXPECT_EQ(value[i], uint8_t(i * 3 + 1)) << i;
  for (size_t i = 60; i < value.size(); ++i) EXPECT_EQ(value[i], kUntouched) << i;
  EXPECT_EQ(Calls(), (CallList{{GetPinFormat, 0}}));

  host.ClearCalls();
  StreamFormat format{};
  format.formatFlags = SampleFloat32 | FormatQualifierA;
  instance->SetParameter(ParamPinType, &format, 0);
  EXPECT_EQ(Calls(), (CallList{{SetPinFormat, 0},
                               {SetPinFormat, 1},
                               {SetStreamFormat, 0},
                               {GetStreamFormat, 0},
                               Changed(ParamPinType)}));
}

TEST_F(GetNudgeTest, NudgeProposesAStepAndStoresNothing) {
  SetDouble(ParamFeedback, 0.3);
  host.ClearCalls();
  double value = 1;
  EXPECT_EQ(instance->NudgeParameter(2, 1, ParamFeedback, &value), 1);
  EXPECT_EQ(value, 0.3 + 0.01);
  EXPECT_EQ(GetDouble(ParamFeedback), 0.3);

  value = -2.5;
  EXPECT_EQ(instance->NudgeParameter(2, 1, ParamFeedback, &value), 1);
  EXPECT_EQ(value, 0.3 - 0.01);

  value = 0;  // no direction: the double stays 0
  EXPECT_EQ(instance->NudgeParameter(2, 1, ParamMix, &value), 1);
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(host.calls().empty());
}

TEST_F(GetNudgeTest, NudgeSnapsATinyStoredValueToZero) {
  SetDouble(ParamCorrelation, 0.0000005);
  host.ClearCalls();
  double value = -1;
  EXPECT_EQ(instance->NudgeParameter(2, 1, ParamCorrelation, &value), 1);
  EXPECT_EQ(value, 0.0000005 - 0.01);
  EXPECT_EQ(GetDouble(ParamCorrelation), 0.0);
  // Quietly: the host applies the proposal with SetParameter, which reports.
  EXPECT_TRUE(host.calls().empty());

  SetDouble(ParamMix, 0.000001);  // not below a millionth: kept
  value = 1;
  instance->NudgeParameter(2, 1, ParamMix, &value);
  EXPECT_EQ(GetDouble(ParamMix), 0.000001);
}

TEST_F(GetNudgeTest, NudgeActsOnlyOnItsOwnArgumentsAndIndices) {
  SetDouble(ParamCorrelation, 0.5);
  SetDouble(ParamGrainsPerSecond, 200);
  struct Case {
    int32_t a, b, index;
  };
  const Case cases[] = {{1, 1, 11}, {2, 1, 15}, {2, 0, 12}, {2, 2, 13},  {0, 0, 11},
                        {2, 1, 10}, {2, 1, 0},  {2, 1, 5},  {-2, 1, 11}, {2, -1, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << ", " << c.b << ", " << c.index);
    double value = 1;
    EXPECT_EQ(instance->NudgeParameter(c.a, c.b, c.index, &value), 0);
    EXPECT_EQ(value, 1);
  }
  EXPECT_EQ(instance->NudgeParameter(2, 1, ParamCorrelation, nullptr), 0);
  EXPECT_EQ(GetDouble(ParamCorrelation), 0.5);
  EXPECT_EQ(GetDouble(ParamGrainsPerSecond), 200);
}

}  // namespace
}  // namespace sparvelune
