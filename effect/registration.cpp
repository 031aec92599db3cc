// RegisterParameters: one descriptor per parameter sent to the host, in the fixed order.
//
// The descriptor and its detail records live on the stack for the duration of the calls; the
// host copies what it needs before each call returns, so one descriptor is zeroed and filled
// again for each parameter. Every byte not named below is zero.
#include <cstring>

#include "effect/parameter_table.h"
#include "engine/plug_in.h"

namespace sparvelune {
namespace {

// Shared by every range. A range's limits are not sent; the setters apply them.
void FillRangeStyle(RangeStyleRecord& record) {
  std::memset(&record, 0, sizeof record);
  record.recordType = 6;
  record.recordSize = sizeof record;
  record.style = 2;
  record.steps = 50;
}

void FillBounds(BoundsRecord& record, const ParameterSpec& spec) {
  std::memset(&record, 0, sizeof record);
  record.recordType = 1;
  record.recordSize = sizeof record;
  record.flag = 1;
  record.maximum = spec.upper;
  record.minimum = spec.lower;
}

void FillLabels(LabelListRecord& record) {
  std::memset(&record, 0, sizeof record);
  record.recordType = 4;
  record.recordSize = sizeof record;
  std::memcpy(record.onLabel, "ON", sizeof "ON");
  std::memcpy(record.offLabel, "OFF", sizeof "OFF");
}

void FillDescriptor(ParameterDescriptor& descriptor, int32_t index, const void* detail) {
  const ParameterSpec& spec = kParameters[static_cast<size_t>(index)];
  std::memset(&descriptor, 0, sizeof descriptor);
  FormatParameterName(spec.nameFormat, descriptor.name);
  descriptor.flag = 1;
  descriptor.kind = spec.kind;
  descriptor.valueSize = ValueSize(spec.kind);
  descriptor.index = index;
  descriptor.detail = detail;
}

}  // namespace

static_assert(sizeof(BoundsRecord) == 32 && sizeof(RangeStyleRecord) == 40 &&
              sizeof(LabelListRecord) == 572);

void PlugIn::RegisterParameters() {
  RangeStyleRecord rangeStyle;
  FillRangeStyle(rangeStyle);
  BoundsRecord bounds;
  LabelListRecord labels;
  ParameterDescriptor descriptor;
  for (const int32_t index : kRegistrationOrder) {
    const ParameterSpec& spec = kParameters[static_cast<size_t>(index)];
    const void* detail = nullptr;
    switch (spec.kind) {
      case KindDouble:
      case KindInteger:
        FillBounds(bounds, spec);
        detail = &bounds;
        break;
      case KindRange:
        detail = &rangeStyle;
        break;
      case KindSwitch:
        FillLabels(labels);
        detail = &labels;
        break;
      case KindPinType:
        break;
    }
    FillDescriptor(descriptor, index, detail);
    const int32_t a = spec.kind == KindPinType ? 0 : 1;
    hostCallback(this, RegisterParameter, a, reinterpret_cast<intptr_t>(&descriptor));
  }
}

}  // namespace sparvelune
