// RegisterParameters: one descriptor per parameter sent to the host, in the fixed order.
//
// The descriptor and its detail records live on the stack for the duration of the calls; the
// host copies what it needs before each call returns, so one descriptor is zeroed and filled
// again for each parameter. Every byte not named below is zero.
#include <array>
#include <cstring>

#include "effect/plug_in.h"
#include "sdk/parameters.h"

namespace sparvelune {
namespace {

// The order of the RegisterParameter calls; the pin type comes last.
constexpr std::array<int32_t, kParameterCount> kRegistrationOrder = {ParamCorrelation,
                                                                     ParamGrainsPerSecond,
                                                                     ParamMaxGrains,
                                                                     ParamGrainDuration,
                                                                     ParamAttackReleaseRange,
                                                                     ParamSustainRange,
                                                                     ParamPitchRange,
                                                                     ParamFreeze,
                                                                     ParamInputDelayRange,
                                                                     ParamPanRange,
                                                                     ParamGainRange,
                                                                     ParamFeedback,
                                                                     ParamMix,
                                                                     ParamMute,
                                                                     ParamBypass,
                                                                     ParamPinType};

// Every parameter is registered once.
constexpr bool OrderNamesEachParameterOnce() {
  std::array<bool, kParameterCount> seen{};
  for (int32_t index : kRegistrationOrder) {
    if (!IsParameterIndex(index) || seen[static_cast<size_t>(index)]) return false;
    seen[static_cast<size_t>(index)] = true;
  }
  return true;
}
static_assert(OrderNamesEachParameterOnce());

// Shared by every range. A range's limits are not sent; the setters apply them.
void FillRangeStyle(RangeStyleRecord& record) {
  std::memset(&record, 0, sizeof record);
  record.recordType = 6;
  record.recordSize = sizeof record;
  record.style = 2;
  record.steps = 50;
}

void FillBounds(BoundsRecord& record, const ParameterEntry& entry) {
  std::memset(&record, 0, sizeof record);
  record.recordType = 1;
  record.recordSize = sizeof record;
  record.flag = 1;
  record.maximum = entry.upper;
  record.minimum = entry.lower;
}

void FillLabels(LabelListRecord& record) {
  std::memset(&record, 0, sizeof record);
  record.recordType = 4;
  record.recordSize = sizeof record;
  std::memcpy(record.onLabel, "ON", sizeof "ON");
  std::memcpy(record.offLabel, "OFF", sizeof "OFF");
}

void FillDescriptor(ParameterDescriptor& descriptor, int32_t index, const void* detail) {
  const ParameterEntry& entry = Parameter(index);
  std::memset(&descriptor, 0, sizeof descriptor);
  FormatParameterName(entry.nameFormat, descriptor.name);
  descriptor.flag = 1;
  descriptor.kind = entry.kind;
  descriptor.valueSize = ValueSize(entry.kind);
  descriptor.index = index;
  descriptor.detail = detail;
}

// The detail records of one registration: the range style is filled once and shared, the
// others are filled again for each parameter that uses them.
struct DetailRecords {
  DetailRecords() { FillRangeStyle(rangeStyle); }

  // The record for the entry's kind, filled; null for the pin type.
  const void* FillFor(const ParameterEntry& entry) {
    switch (entry.kind) {
      case KindDouble:
      case KindInteger:
        FillBounds(bounds, entry);
        return &bounds;
      case KindRange:
        return &rangeStyle;
      case KindSwitch:
        FillLabels(labels);
        return &labels;
      case KindPinType:
        break;
    }
    return nullptr;
  }

  RangeStyleRecord rangeStyle;
  BoundsRecord bounds;
  LabelListRecord labels;
};

}  // namespace

static_assert(sizeof(BoundsRecord) == 32 && sizeof(RangeStyleRecord) == 40 &&
              sizeof(LabelListRecord) == 572);

void PlugIn::RegisterParameters() {
  DetailRecords details;
  ParameterDescriptor descriptor;
  for (const int32_t index : kRegistrationOrder) {
    const ParameterEntry& entry = Parameter(index);
    FillDescriptor(descriptor, index, details.FillFor(entry));
    const int32_t a = entry.kind == KindPinType ? 0 : 1;
    hostCallback(this, RegisterParameter, a, reinterpret_cast<intptr_t>(&descriptor));
  }
}

}  // namespace sparvelune
