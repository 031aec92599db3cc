// The sixteen parameters: registration, get, set and nudge.
#include "engine/plug_in.h"

namespace sparvelune {

// The parameter set is not built yet: the base defaults answer.
void PlugIn::SetParameter(int32_t index, void* value, int32_t reserved) {
  VXEffect::SetParameter(index, value, reserved);
}

int32_t PlugIn::GetParameter(int32_t index, void* value) {
  return VXEffect::GetParameter(index, value);
}

int32_t PlugIn::NudgeParameter(int32_t a, int32_t b, int32_t index, double* value) {
  return VXEffect::NudgeParameter(a, b, index, value);
}

void PlugIn::RegisterParameters() { VXEffect::RegisterParameters(); }

}  // namespace sparvelune
