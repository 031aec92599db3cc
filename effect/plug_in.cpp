// Construction of an instance, its name and its two forwarded host codes.
#include "effect/plug_in.h"

#include <new>

#include "sdk/effect_name.h"

namespace sparvelune {

namespace {

// The engine's settings at the parameter table's defaults.
EngineSettings DefaultSettings() {
  const auto range = [](int32_t index) {
    return ValueRange{DefaultLow(index), DefaultHigh(index)};
  };
  EngineSettings settings;
  settings.bypass = DefaultInteger(ParamBypass);
  settings.mute = DefaultInteger(ParamMute);
  settings.freeze = DefaultInteger(ParamFreeze);
  settings.maxGrains = DefaultInteger(ParamMaxGrains);
  settings.gainDb = range(ParamGainRange);
  settings.panPercent = range(ParamPanRange);
  settings.pitchSemitones = range(ParamPitchRange);
  settings.sustainPercent = range(ParamSustainRange);
  settings.attackReleasePercent = range(ParamAttackReleaseRange);
  settings.durationMs = range(ParamGrainDuration);
  settings.delayMs = range(ParamInputDelayRange);
  settings.correlation = DefaultLow(ParamCorrelation);
  settings.feedback = DefaultLow(ParamFeedback);
  settings.mix = DefaultLow(ParamMix);
  settings.grainsPerSecond = DefaultLow(ParamGrainsPerSecond);
  return settings;
}

// Every voice's end is held back by the grain feed until its block is mixed.
static_assert(Parameter(ParamMaxGrains).upper <= GrainFeedProducer::kMostHeld);

}  // namespace

// The base part is set first, so a host called back from here on reaches PlugIn's operations.
// The engine's buffers are sized for the default input delay and grain duration, at the
// host's rate and for the frame length of its stream format.
PlugIn::PlugIn(HostCallback callback, int32_t valueA, int32_t valueB)
    : VXEffect(callback, valueA, valueB),
      frameSize(hostCallback(this, GetHostProperty, HostPropertyFrameSize, 1)),
      engine(DefaultSettings()) {
  const int32_t rate = hostCallback(this, GetHostProperty, HostPropertySampleRate, 1);
  engine.Prepare(rate, AdoptFrameLength());
}

void PlugIn::GetEffectName(char* buffer) { WriteEffectName(buffer); }

// Both reach the base's codes 129 and 130 through the virtual table; a and b are not used.
int32_t PlugIn::SendHostCode2(int32_t, int32_t) { return SendHostCode129(); }
int32_t PlugIn::SendHostCode3(int32_t, int32_t) { return SendHostCode130(); }

int32_t PlugIn::Notify(int32_t index) { return hostCallback(this, ParameterChanged, index, 0); }

int32_t PlugIn::AdoptFrameLength() {
  StreamFormat format{};
  hostCallback(this, GetStreamFormat, 0, reinterpret_cast<intptr_t>(&format));
  if (!frame.Fit(format.frameLength)) {
    frame = FrameBuffers{};  // released before the new ones are built
    try {
      frame = FrameBuffers::Zeroed(format.frameLength);
    } catch (const std::bad_alloc&) {
      // No buffers: Process writes silence until a frame length is adopted with memory to spare.
    }
  }
  return format.frameLength;
}

}  // namespace sparvelune
