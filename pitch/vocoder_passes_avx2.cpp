// The four-lane build of the vocoder's per-bin passes: AVX2 enabled, FMA not, and no
// contraction, so that every element keeps the bits of the two-lane and scalar builds.
#include "pitch/vocoder_passes_builds.h"

#if SPARVELUNE_TRIG_AVX2

#include "pitch/vocoder_pass_loops.h"

namespace sparvelune::vocoder::avx2 {

void DoubledMagnitudes(const double* spectrum, double* magnitude, int32_t count) {
  DoubledMagnitudesLoop<lanes::Quad>(spectrum, magnitude, count);
}

void EstimateFrequencies(const double* phase, double* previousPhase, const double* binNumber,
                         double binSpacing, double pitchRatio, double* frequency, int32_t count) {
  EstimateFrequenciesLoop<lanes::Quad>(phase, previousPhase, binNumber, binSpacing, pitchRatio,
                                       frequency, count);
}

void AdvancePhases(const double* frequency, const double* binNumber, double minusSpacing,
                   double radiansPerHz, double* phase, int32_t count) {
  AdvancePhasesLoop<lanes::Quad>(frequency, binNumber, minusSpacing, radiansPerHz, phase, count);
}

void InterleaveSpectrum(const double* cosines, const double* sines, const double* magnitude,
                        double* spectrum, int32_t count) {
  InterleaveSpectrumLoop<lanes::Quad>(cosines, sines, magnitude, spectrum, count);
}

void AddToSums(const double* window, const double* frame, double scale, double* sums, double* emit,
               int32_t count) {
  AddToSumsLanes<lanes::Quad>(window, frame, scale, sums, emit, count);
}

}  // namespace sparvelune::vocoder::avx2

#endif
