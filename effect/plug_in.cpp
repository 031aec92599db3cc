// Construction and destruction of an instance, its name and its two forwarded host codes.
#include "engine/plug_in.h"

#include "engine/sizes.h"
#include "sdk/effect_name.h"

namespace sparvelune {

// The base part is set first, so a host called back from here on reaches PlugIn's operations.
PlugIn::PlugIn(HostCallback callback, int32_t valueA, int32_t valueB)
    : VXEffect(callback, valueA, valueB),
      frameSize(hostCallback(this, GetHostProperty, HostPropertyFrameSize, 1)),
      sampleRate(hostCallback(this, GetHostProperty, HostPropertySampleRate, 1)) {
  // The parameters hold the table's defaults (member initialisers). The smoothing memory, full
  // scale and generator get the values Start would give them, so a frame before Start is
  // defined. The buffers are sized for the default input delay and grain duration.
  ResetSmoothingMemory();
  AllocateDelayLine(BufferSizeForMs(delayMaxMs, sampleRate));
  AllocateGrainBuffers(BufferSizeForMs(durationMaxMs, sampleRate));
  AllocateGrainSlots(maxGrains);
}

PlugIn::~PlugIn() {
  delayLine.Release();
  FreeGrainBuffers();
  FreeGrainSlots();
}

void PlugIn::GetEffectName(char* buffer) { WriteEffectName(buffer); }

// Both reach the base's codes 129 and 130 through the virtual table; a and b are not used.
int32_t PlugIn::SendHostCode2(int32_t, int32_t) { return SendHostCode129(); }
int32_t PlugIn::SendHostCode3(int32_t, int32_t) { return SendHostCode130(); }

int32_t PlugIn::Notify(int32_t index) { return hostCallback(this, ParameterChanged, index, 0); }

}  // namespace sparvelune
