// Read access to a PitchShifter's per-bin arrays, and to the phases of a single-voice
// shifter's voice, for tests that check what one hop computed.
#pragma once

#include "pitch/pitch_shifter.h"
#include "tests/support/single_voice_shifter.h"

namespace sparvelune {

class PitchShifterProbe {
 public:
  explicit PitchShifterProbe(const PitchShifter& shifter) : p(shifter) {}
  explicit PitchShifterProbe(const SingleVoiceShifter& shifter)
      : p(shifter), voice(&shifter.voice) {}

  const double* window() const { return p.window.data(); }
  const double* binIndex() const { return p.binNumber.data(); }
  const double* magnitude() const { return p.magnitude.data(); }
  // Only for a probe of a SingleVoiceShifter.
  const double* previousPhase() const { return voice->previousPhase.data(); }
  const double* synthesisPhase() const { return voice->synthesisPhase.data(); }

 private:
  const PitchShifter& p;
  const VocoderVoice* voice = nullptr;
};

}  // namespace sparvelune
