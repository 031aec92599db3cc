// The effect's pins and the pin-type parameter.
#include "engine/plug_in.h"

namespace sparvelune {

// Pin names and the pin-type path are not built yet: the base defaults answer.
bool PlugIn::GetPinName(int32_t index, int32_t direction, char* buffer) {
  return VXEffect::GetPinName(index, direction, buffer);
}

int32_t PlugIn::GetPinInfo(int32_t index, int32_t direction, PinInfo* info) {
  return VXEffect::GetPinInfo(index, direction, info);
}

}  // namespace sparvelune
