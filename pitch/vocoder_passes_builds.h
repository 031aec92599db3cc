// The four-lane (AVX2) build of the vocoder's per-bin passes, compiled where the build system
// provides the AVX2 build of dsp/ (SPARVELUNE_TRIG_AVX2=1) and chosen at run time with the
// same processor query. Internal to pitch/.
#pragma once

#include <cstdint>

#include "dsp/vector_ops_builds.h"

namespace sparvelune::vocoder::avx2 {

#if SPARVELUNE_TRIG_AVX2
void DoubledMagnitudes(const double* spectrum, double* magnitude, int32_t count);
void EstimateFrequencies(const double* phase, double* previousPhase, const double* binNumber,
                         double binSpacing, double pitchRatio, double* frequency, int32_t count);
void AdvancePhases(const double* frequency, const double* binNumber, double minusSpacing,
                   double radiansPerHz, double* phase, int32_t count);
void InterleaveSpectrum(const double* cosines, const double* sines, const double* magnitude,
                        double* spectrum, int32_t count);
void AddToSums(const double* window, const double* frame, double scale, double* sums, double* emit,
               int32_t count);
#endif

}  // namespace sparvelune::vocoder::avx2
