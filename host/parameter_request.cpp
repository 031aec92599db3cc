#include "host/parameter_request.h"

#include "sdk/parameters.h"

namespace sparvelune::host {

void SendValue(VXEffect& effect, int32_t index, const ParameterValue& value) {
  if (!IsParameterIndex(index)) return;
  double pair[2] = {value.low, value.high};
  int32_t integer = value.integer;
  switch (Parameter(index).kind) {
    case KindRange:
    case KindDouble:
      effect.SetParameter(index, pair, 0);
      break;
    case KindSwitch:
    case KindInteger:
      effect.SetParameter(index, &integer, 0);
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
