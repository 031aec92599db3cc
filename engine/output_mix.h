// The output mix: what each output receives for the grains' sum and the dry sample, before the
// conversion into the output's format.
#pragma once

#include "engine/line_sample.h"

namespace sparvelune {

// (sum + mix × dry) / (mix + 1). Without dry mix the division is by exactly 1 and changes
// nothing, so it is left out.
inline double OutputMix(double sum, double dry, double mix) noexcept {
  const double divisor = mix + 1.0;
  const double mixed = sum + mix * dry;
  return divisor == 1.0 ? mixed : mixed / divisor;
}

// The output while no grain sounds, for a dry sample as the host sent it: a dry sample that is
// not finite counts as 0, as in the sample loop, and a result that is not finite leaves as 0,
// as every output sample does.
inline double DryOutput(double dry, double mix) noexcept {
  return FiniteOrZero(OutputMix(0.0, FiniteOrZero(dry), mix));
}

}  // namespace sparvelune
