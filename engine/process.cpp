// Process: one frame through the delay line, the grains and the mix.
#include "engine/plug_in.h"

namespace sparvelune {

// The sample loop is not built yet: a frame is answered as the base does.
int32_t PlugIn::Process(HostBuffer** inputs, HostBuffer** outputs, int32_t reserved) {
  return VXEffect::Process(inputs, outputs, reserved);
}

}  // namespace sparvelune
