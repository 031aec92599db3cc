#include "host/parameter_request.h"

#include <new>

#include "host/host.h"
#include "sdk/extension.h"
#include "sdk/parameters.h"

namespace sparvelune::host {

namespace {

// Whether the effect reports the change just sent as failed for memory. An instance without
// an extension (one of a module loaded from a file) reports nothing.
bool FailedForMemory(const VXEffect& effect) noexcept {
  EffectExtension* extension = ExtensionOf(&effect);
  return extension != nullptr && extension->TakeAllocationFailure();
}

void SetParameterOf(VXEffect& effect, int32_t index, void* value) {
  FailedForMemory(effect);  // a report left by an earlier call is not this one's
  effect.SetParameter(index, value, 0);
  if (FailedForMemory(effect)) throw std::bad_alloc();
}

}  // namespace

void SendValue(VXEffect& effect, int32_t index, const ParameterValue& value) {
  if (!IsParameterIndex(index)) return;
  double pair[2] = {value.low, value.high};
  int32_t integer = value.integer;
  switch (Parameter(index).kind) {
    case KindRange:
    case KindDouble:
      SetParameterOf(effect, index, pair);
      break;
    case KindSwitch:
    case KindInteger:
      SetParameterOf(effect, index, &integer);
      break;
    case KindPinType:
      break;
  }
}

ParameterValue ReadValue(VXEffect& effect, int32_t index) {
  ParameterValue value;
  if (!IsParameterIndex(index)) return value;
  double pair[2] = {0.0, 0.0};
  int32_t integer = 0;
  switch (Parameter(index).kind) {
    case KindRange:
    case KindDouble:
      effect.GetParameter(index, pair);
      value.low = pair[0];
      value.high = Parameter(index).kind == KindRange ? pair[1] : 0.0;
      break;
    case KindSwitch:
    case KindInteger:
      effect.GetParameter(index, &integer);
      value.integer = integer;
      break;
    case KindPinType:
      break;
  }
  return value;
}

ParameterValue RequestValue(VXEffect& effect, int32_t index, const ParameterValue& requested) {
  SendValue(effect, index, requested);
  ParameterValue stored = ReadValue(effect, index);
  if (IsParameterIndex(index) && Parameter(index).kind == KindRange && !(stored == requested)) {
    SendValue(effect, index, requested);
    stored = ReadValue(effect, index);
  }
  return stored;
}

}  // namespace sparvelune::host
