// A PitchShifter with one VocoderVoice of its own, for tests and benchmarks that run one
// signal at a time: ClearState starts a new signal and ProcessHop without a voice runs a hop of
// the own voice. The hop with an explicit voice stays available.
#pragma once

#include "pitch/pitch_shifter.h"
#include "pitch/vocoder_voice.h"

namespace sparvelune {

class SingleVoiceShifter : public PitchShifter {
 public:
  void ClearState() noexcept { voice.Clear(); }

  using PitchShifter::ProcessHop;
  void ProcessHop(const double* hopIn, double* hopOut, double sampleRate, double pitchRatio,
                  double outputGain) noexcept {
    PitchShifter::ProcessHop(voice, hopIn, hopOut, sampleRate, pitchRatio, outputGain);
  }

  VocoderVoice voice;
};

}  // namespace sparvelune
