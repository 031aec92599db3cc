// The vocoder's per-bin passes: the two-lane build (SSE2 on x86), and the choice of the
// four-lane build where it exists and the processor runs it.
#include "pitch/vocoder_passes.h"

#include "pitch/vocoder_pass_loops.h"
#include "pitch/vocoder_passes_builds.h"

namespace sparvelune::vocoder {

void DoubledMagnitudes(const double* spectrum, double* magnitude, int32_t count) {
#if SPARVELUNE_TRIG_AVX2
  if (sparvelune::avx2::UseVectorAvx2()) return avx2::DoubledMagnitudes(spectrum, magnitude, count);
#endif
  DoubledMagnitudesLoop<lanes::Pair>(spectrum, magnitude, count);
}

void EstimateFrequencies(const double* phase, double* previousPhase, const double* binNumber,
                         double binSpacing, double pitchRatio, double* frequency, int32_t count) {
#if SPARVELUNE_TRIG_AVX2
  if (sparvelune::avx2::UseVectorAvx2()) {
    return avx2::EstimateFrequencies(phase, previousPhase, binNumber, binSpacing, pitchRatio,
                                     frequency, count);
  }
#endif
  EstimateFrequenciesLoop<lanes::Pair>(phase, previousPhase, binNumber, binSpacing, pitchRatio,
                                       frequency, count);
}

void AdvancePhases(const double* frequency, const double* binNumber, double minusSpacing,
                   double radiansPerHz, double* phase, int32_t count) {
#if SPARVELUNE_TRIG_AVX2
  if (sparvelune::avx2::UseVectorAvx2()) {
    return avx2::AdvancePhases(frequency, binNumber, minusSpacing, radiansPerHz, phase, count);
  }
#endif
  AdvancePhasesLoop<lanes::Pair>(frequency, binNumber, minusSpacing, radiansPerHz, phase, count);
}

void InterleaveSpectrum(const double* cosines, const double* sines, const double* magnitude,
                        double* spectrum, int32_t count) {
#if SPARVELUNE_TRIG_AVX2
  if (sparvelune::avx2::UseVectorAvx2()) {
    return avx2::InterleaveSpectrum(cosines, sines, magnitude, spectrum, count);
  }
#endif
  InterleaveSpectrumLoop<lanes::Pair>(cosines, sines, magnitude, spectrum, count);
}

void AddToSums(const double* window, const double* frame, double scale, double* sums, double* emit,
               int32_t count) {
#if SPARVELUNE_TRIG_AVX2
  if (sparvelune::avx2::UseVectorAvx2()) {
    return avx2::AddToSums(window, frame, scale, sums, emit, count);
  }
#endif
  AddToSumsLanes<lanes::Pair>(window, frame, scale, sums, emit, count);
}

}  // namespace sparvelune::vocoder
