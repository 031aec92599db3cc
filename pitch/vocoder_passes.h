// The per-bin passes of a vocoder hop, each fusing several steps into one sweep over the bins
// and running two or four bins at a time. Every element gets the operations of the plain
// step-by-step definition in the same order, one rounding each; the phase comes from the
// vectorised elementary functions of dsp/ in the same build as ComplexPhaseFast, so each
// element's bits are its. Internal to pitch/.
#pragma once

#include <cstdint>

#include "dsp/fast_trig_builds.h"

namespace sparvelune::vocoder {

struct VocoderPasses {
  // magnitude[i] = 2 |c_i| of count interleaved complex values c_i.
  void (*doubledMagnitudes)(const double* spectrum, double* magnitude, int32_t count);
  // For count bins with interleaved complex values c_i: magnitude[i] = 2 |c_i| and phase[i]
  // the phase of c_i (as ComplexPhaseFast gives it).
  void (*measureBins)(const double* spectrum, double* magnitude, double* phase, int32_t count);
  // For every element i < count, of bin k = binNumber[i]: the phase advance since the
  // previous hop (previousPhase then takes this hop's phase), less k pi / 2, wrapped into
  // [-pi, pi] as WrapPhase does; the bin's true frequency (k + deviation 2 / pi) b; that
  // frequency times the ratio into frequency[i] (EstimateFrequency, element by element).
  void (*estimateFrequencies)(const double* phase, double* previousPhase, const double* binNumber,
                              double binSpacing, double pitchRatio, double* frequency,
                              int32_t count);
  // For every bin t < count: the frequency's offset from the bin's centre (binNumber[t] times
  // minusSpacing, plus the frequency) times radiansPerHz, plus t pi / 2, added to the phase.
  void (*advancePhases)(const double* frequency, const double* binNumber, double minusSpacing,
                        double radiansPerHz, double* phase, int32_t count);
  // spectrum[2 i] = cosines[i] magnitude[i], spectrum[2 i + 1] = sines[i] magnitude[i].
  void (*interleaveSpectrum)(const double* cosines, const double* sines, const double* magnitude,
                             double* spectrum, int32_t count);
  // sums[i] = window[i] frame[i] scale + sums[i]; a scale of exactly 1 multiplies nothing, a
  // scale of exactly 0 adds +0.0 whatever the frame holds. With emit, the new sums go to emit
  // and sums is left zero.
  void (*addToSums)(const double* window, const double* frame, double scale, double* sums,
                    double* emit, int32_t count);
};

// The build for this processor: four lanes where the AVX2 build exists (the same build and
// run-time choice as the elementary functions'), else two (SSE2 on x86).
const VocoderPasses& ChooseVocoderPasses();

#if SPARVELUNE_KERNELS_AVX2
extern const VocoderPasses kFourLanePasses;
#endif

}  // namespace sparvelune::vocoder
