#include "sdk/exports.h"

#include <new>

#include "effect/plug_in.h"
#include "sdk/effect_name.h"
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

namespace {

// The numbers the properties export hands the host. The effect gives them no meaning of its
// own beyond the pin counts; the host reads them before it creates any instance.
constexpr int32_t kPropertiesValue = 75;  // written to the export's value argument
// The five elements of the properties record. Element 2 belongs to the caller: never written.
enum PropertiesElement : size_t {
  kInputPinsElement = 0,   // the number of input pins
  kOutputPinsElement = 1,  // the number of output pins
  kWord3Element = 3,       // a fixed word for the host
  kWord4Element = 4,       // a fixed word for the host
};
constexpr int32_t kInputPins = 1;   // "Input"
constexpr int32_t kOutputPins = 2;  // "Out Left", "Out Right"
constexpr int32_t kWord3 = 7;       // the value of element 3
constexpr int32_t kWord4 = 1;       // the value of element 4

}  // namespace

extern "C" {

void VXZOLKDefProps(char* name, int32_t* value, int32_t* properties) {
  sparvelune::WriteEffectName(name);
  *value = kPropertiesValue;
  if (properties != nullptr) {
    properties[kInputPinsElement] = kInputPins;
    properties[kOutputPinsElement] = kOutputPins;
    properties[kWord4Element] = kWord4;
    properties[kWord3Element] = kWord3;
  }
}

// A construction that runs out of memory gives no instance, rather than an exception through
// the host's call.
VXEffect* LoadEffect(HostCallback callback, int32_t valueA, int32_t valueB) {
  try {
    return new sparvelune::PlugIn(callback, valueA, valueB);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int32_t UnLoadEffect(VXEffect* effect) {
  delete effect;
  return 1;
}
}
