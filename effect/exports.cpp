#include "effect/exports.h"

#include "effect/effect_name.h"
#include "engine/plug_in.h"
#include "sdk/layout_checks.h"

extern "C" {

void VXZOLKDefProps(char* name, int32_t* value, int32_t* properties) {
  sparvelune::WriteEffectName(name);
  *value = 75;
  if (properties != nullptr) {
    properties[0] = 1;  // input pins
    properties[1] = 2;  // output pins
    properties[4] = 1;
    properties[3] = 7;
  }
}

VXEffect* LoadEffect(HostCallback callback, int32_t valueA, int32_t valueB) {
  return new sparvelune::PlugIn(callback, valueA, valueB);
}

int32_t UnLoadEffect(VXEffect* effect) {
  delete effect;
  return 1;
}
}
