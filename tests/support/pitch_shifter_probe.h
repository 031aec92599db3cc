// Read access to a PitchShifter's per-bin arrays, for tests that check what one hop computed.
#pragma once

#include "pitch/pitch_shifter.h"

namespace sparvelune {

class PitchShifterProbe {
 public:
  explicit PitchShifterProbe(const PitchShifter& shifter) : p(shifter) {}

  const double* window() const { return p.window.data(); }
  const double* binIndex() const { return p.binNumber.data(); }
  const double* magnitude() const { return p.magnitude.data(); }
  const double* previousPhase() const { return p.ownVoice.previousPhase.data(); }
  const double* synthesisPhase() const { return p.ownVoice.synthesisPhase.data(); }

 private:
  const PitchShifter& p;
};

}  // namespace sparvelune
