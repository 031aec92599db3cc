// The per-bin passes of a vocoder hop, each fusing several steps into one sweep over the bins
// and running two or four bins at a time (four where the processor has AVX2, chosen at run
// time). Every element gets the operations of the plain step-by-step definition in the same
// order, one rounding each, so the results are its bits on every build. Internal to pitch/.
#pragma once

#include <cstdint>

namespace sparvelune::vocoder {

// magnitude[i] = 2 |c_i| of count interleaved complex values c_i.
void DoubledMagnitudes(const double* spectrum, double* magnitude, int32_t count);

// For every bin k < count: the phase advance since the previous hop (previousPhase then takes
// this hop's phase), less k pi / 2, wrapped into [-pi, pi] as WrapPhase does; the bin's true
// frequency (k + deviation 2 / pi) b; and that frequency times the ratio into frequency[k].
void EstimateFrequencies(const double* phase, double* previousPhase, const double* binNumber,
                         double binSpacing, double pitchRatio, double* frequency, int32_t count);

// For every bin t < count: the frequency's offset from the bin's centre (binNumber[t] times
// minusSpacing, plus the frequency) times radiansPerHz, plus t pi / 2, added to the phase.
void AdvancePhases(const double* frequency, const double* binNumber, double minusSpacing,
                   double radiansPerHz, double* phase, int32_t count);

// spectrum[2 i] = cosines[i] magnitude[i], spectrum[2 i + 1] = sines[i] magnitude[i].
void InterleaveSpectrum(const double* cosines, const double* sines, const double* magnitude,
                        double* spectrum, int32_t count);

// sums[i] = window[i] frame[i] scale + sums[i]; a scale of exactly 1 multiplies nothing, a
// scale of exactly 0 adds +0.0 whatever the frame holds. With emit, the new sums go to emit and
// sums is left zero.
void AddToSums(const double* window, const double* frame, double scale, double* sums, double* emit,
               int32_t count);

}  // namespace sparvelune::vocoder
