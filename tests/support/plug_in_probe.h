// Read access to a PlugIn's engine state, for tests and benchmarks that check what the host
// interface does not show (sizes, buffers, smoothing memory).
#pragma once

#include <vector>

#include "engine/plug_in.h"

namespace sparvelune {

class PlugInProbe {
 public:
  explicit PlugInProbe(VXEffect* effect) : p(*static_cast<PlugIn*>(effect)) {}

  int32_t frameSize() const { return p.frameSize; }
  int32_t sampleRate() const { return p.sampleRate; }
  int32_t bypass() const { return p.bypass; }
  int32_t mute() const { return p.mute; }
  int32_t freeze() const { return p.freeze; }
  int32_t maxGrains() const { return p.maxGrains; }
  double gainMinDb() const { return p.gainMinDb; }
  double gainMaxDb() const { return p.gainMaxDb; }
  double panMin() const { return p.panMin; }
  double panMax() const { return p.panMax; }
  double pitchMinSemitones() const { return p.pitchMinSemitones; }
  double pitchMaxSemitones() const { return p.pitchMaxSemitones; }
  double sustainMinPct() const { return p.sustainMinPct; }
  double sustainMaxPct() const { return p.sustainMaxPct; }
  double attackReleaseMinPct() const { return p.attackReleaseMinPct; }
  double attackReleaseMaxPct() const { return p.attackReleaseMaxPct; }
  double durationMinMs() const { return p.durationMinMs; }
  double durationMaxMs() const { return p.durationMaxMs; }
  double delayMinMs() const { return p.delayMinMs; }
  double delayMaxMs() const { return p.delayMaxMs; }
  double correlation() const { return p.correlation; }
  double feedback() const { return p.feedback; }
  double mix() const { return p.mix; }
  double grainsPerSecond() const { return p.grainsPerSecond; }

  double feedbackSample() const { return p.feedbackSample; }
  double prevGainDb() const { return p.prevGainDb; }
  double prevPan() const { return p.prevPan; }
  double prevPitchSemitones() const { return p.prevPitchSemitones; }
  double prevSustain() const { return p.prevSustain; }
  double prevAttackRelease() const { return p.prevAttackRelease; }
  double prevDelayMs() const { return p.prevDelayMs; }
  int32_t prevDurationSamples() const { return p.prevDurationSamples; }
  int32_t grainCapacity() const { return p.grainCapacity; }
  int32_t delayHistory() const { return p.delayLine.history(); }
  int32_t delayFrameRoom() const { return p.delayLine.frameRoom(); }
  int32_t delayFrameFill() const { return p.delayLine.frameFill(); }
  double fullScale() const { return p.fullScale; }
  double invFullScale() const { return p.invFullScale; }
  double lineLimit() const { return p.lineLimit; }
  // The line's storage (a ring: entry 0 sits at delayStart), and the line in entry order.
  const SampleBuffer& delayLine() const { return p.delayLine.storage(); }
  int32_t delayStart() const { return p.delayLine.start(); }
  std::vector<double> delayLineInOrder() const {
    std::vector<double> line(static_cast<size_t>(p.delayLine.size()));
    for (int32_t e = 0; e < p.delayLine.size(); ++e) line[size_t(e)] = p.delayLine[e];
    return line;
  }
  const OwnedArray<GrainSlot>& grainSlots() const { return p.grainSlots; }
  const PitchShifter* pitchShifter() const { return p.renderer.shifter(); }

  // Writes for tests that need a state no parameter can give.
  // No grain is ever spawned (a rate below the parameter's range); the draw still happens.
  void DisableSpawning() { p.grainsPerSecond = 0.0; }
  // A sounding grain in slot index: the samples (at most grainCapacity), already rendered,
  // with the given pan.
  void PlaceGrain(int32_t index, const double* samples, int32_t length, double pan) {
    GrainSlot& slot = p.grainSlots[index];
    for (int32_t i = 0; i < length; ++i) slot.buffer[i] = samples[i];
    slot.length = length;
    slot.position = 0;
    slot.pan = pan;
    slot.renderedEnd = length;
  }
  // Every grain from now on rendered completely at its spawn rather than hop by hop as it
  // plays: the reference the just-in-time rendering must reproduce bit for bit.
  void RenderWholeGrainsAtSpawn() { p.renderer.SetRenderWholeGrainAtBegin(true); }
  // Grains at ratio 1 through the step-by-step hop as well, instead of its closed form.
  void RenderUnitRatioStepByStep() { p.renderer.SetUnitRatioInClosedForm(false); }
  // The length and delay a grain drawn at this sample of the frame with these values would get.
  GrainDraw LimitGrainWindow(int32_t sampleInFrame, int32_t length, int32_t delay) const {
    GrainDraw grain;
    p.LimitGrainWindow(sampleInFrame, length, delay, grain);
    return grain;
  }

 private:
  PlugIn& p;
};

}  // namespace sparvelune
