// Read access to a PlugIn's engine state, for tests and benchmarks that check what the host
// interface does not show (sizes, buffers, smoothing memory).
#pragma once

#include <vector>

#include "effect/plug_in.h"

namespace sparvelune {

class PlugInProbe {
 public:
  explicit PlugInProbe(VXEffect* effect) : p(*static_cast<PlugIn*>(effect)), e(p.engine) {}

  int32_t frameSize() const { return p.frameSize; }
  int32_t sampleRate() const { return e.rate; }
  // The values the engine plays with: the parameters, as the shell stored them.
  const EngineSettings& settings() const { return e.settings(); }

  double feedbackSample() const { return e.feedbackSample; }
  double prevGainDb() const { return e.prevGainDb; }
  double prevPan() const { return e.prevPan; }
  double prevPitchSemitones() const { return e.prevPitchSemitones; }
  double prevSustain() const { return e.prevSustain; }
  double prevAttackRelease() const { return e.prevAttackRelease; }
  double prevDelayMs() const { return e.prevDelayMs; }
  int32_t prevDurationSamples() const { return e.prevDurationSamples; }
  int32_t grainCapacity() const { return e.grainCapacity; }
  int32_t delayHistory() const { return e.delayLine.history(); }
  int32_t delayFrameRoom() const { return e.delayLine.frameRoom(); }
  int32_t delayFrameFill() const { return e.delayLine.frameFill(); }
  double fullScale() const { return e.fullScale; }
  double invFullScale() const { return e.invFullScale; }
  double lineLimit() const { return e.lineLimit; }
  bool silent() const { return e.isSilent(); }
  // The line's storage (a ring: entry 0 sits at delayStart), and the line in entry order.
  const SampleBuffer& delayLine() const { return e.delayLine.storage(); }
  int32_t delayStart() const { return e.delayLine.start(); }
  std::vector<double> delayLineInOrder() const {
    std::vector<double> line(static_cast<size_t>(e.delayLine.size()));
    for (int32_t k = 0; k < e.delayLine.size(); ++k) line[size_t(k)] = e.delayLine[k];
    return line;
  }
  const OwnedArray<GrainVoice>& grainSlots() const { return e.grainSlots; }
  const PitchShifter* pitchShifter() const { return e.renderer.shifter(); }

  // Writes for tests that need a state no parameter can give.
  // No grain is ever spawned (a rate below the parameter's range); the draw still happens.
  void DisableSpawning() { e.values.grainsPerSecond = 0.0; }
  // A sounding grain in slot index: the samples (at most grainCapacity), already rendered,
  // with the given pan.
  void PlaceGrain(int32_t index, const double* samples, int32_t length, double pan) {
    GrainVoice& voice = e.grainSlots[index];
    for (int32_t i = 0; i < length; ++i) voice.samples[i] = samples[i];
    voice.grainLength = length;
    voice.next = 0;
    voice.panning = pan;
    voice.readyEnd = length;
  }
  // Every grain from now on rendered completely at its spawn rather than hop by hop as it
  // plays: the reference the just-in-time rendering must reproduce bit for bit.
  void RenderWholeGrainsAtSpawn() { e.renderer.SetRenderWholeGrainAtBegin(true); }
  // Grains at ratio 1 through the step-by-step hop as well, instead of its closed form.
  void RenderUnitRatioStepByStep() { e.renderer.SetUnitRatioInClosedForm(false); }
  // The length and delay a grain drawn at this sample of the frame with these values would get.
  GrainDraw LimitGrainWindow(int32_t sampleInFrame, int32_t length, int32_t delay) const {
    GrainDraw grain;
    e.LimitGrainWindow(sampleInFrame, length, delay, grain);
    return grain;
  }

 private:
  PlugIn& p;
  GrainEngine& e;
};

}  // namespace sparvelune
