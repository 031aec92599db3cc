#include "effect/exports.h"

#include "effect/effect_name.h"
#include "engine/plug_in.h"
#include "sdk/layout_checks.h"

#if defined(_WIN32) && defined(__i386__)
// The host calls the exports with the C convention: the caller removes the arguments.
static_assert(std::is_same_v<decltype(&VXZOLKDefProps),
                             void(__attribute__((cdecl)) *)(char*, int32_t*, int32_t*)>);
static_assert(std::is_same_v<decltype(&LoadEffect),
                             VXEffect*(__attribute__((cdecl)) *)(HostCallback, int32_t, int32_t)>);
static_assert(
    std::is_same_v<decltype(&UnLoadEffect), int32_t(__attribute__((cdecl)) *)(VXEffect*)>);
#endif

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
