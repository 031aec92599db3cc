// PitchShifter: construction and a hop in passes over the bins (magnitude with phase; phase
// difference, wrap and frequency; then, a block of target bins at a time, the move to target
// bins, the phase advance, sine and cosine and the spectrum rebuild; window, scale and
// overlap-add), each of which gives every element the operations of the plain step-by-step
// definition in the same order.
#include "pitch/pitch_shifter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "dsp/complex_phase_fast.h"
#include "dsp/real_fft.h"
#include "dsp/sincos.h"
#include "dsp/vector_ops.h"
#include "pitch/pitch_kernels.h"
#include "pitch/unit_ratio_frame.h"
#include "pitch/vocoder_steps.h"

namespace sparvelune {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kOneOverFrameLength = 0.0009765625;  // bin spacing in Hz = rate / 1024

constexpr int kLastBin = PitchShifter::kBinCount - 1;                               // 512
constexpr int kKeptLength = PitchShifter::kFrameLength - PitchShifter::kHopLength;  // 768
constexpr int kRingMask = PitchShifter::kFrameLength - 1;

// The transform's order, log2 of the frame length: exact for a power of two, where a quotient
// of logarithms would need a small allowance (+0.0001) before its floor to be safe from
// rounding.
constexpr int kTransformOrder = std::countr_zero(static_cast<unsigned>(PitchShifter::kFrameLength));
static_assert(1 << kTransformOrder == PitchShifter::kFrameLength);

// The gain of the overlap-add at ratio 1: bins 1 ... 511 are doubled when measured, and the
// square-root Hann window, applied at analysis and again at synthesis, makes a Hann window per
// frame, whose four overlapping copies sum to about 2; a quarter gives back the input level.
// The output is also multiplied by the ratio, as below 1 about 1 / ratio source bins add their
// magnitudes into each target bin.
constexpr double kOverlapAddGain = 0.25;

bool IsPositiveFinite(double value) { return std::isfinite(value) && value > 0.0; }

bool AllFinite(const double* values, int count) {
  int notFinite = 0;
  for (int i = 0; i < count; ++i) {
    notFinite |= !(std::fabs(values[i]) <= std::numeric_limits<double>::max());
  }
  return notFinite == 0;
}

}  // namespace

void PitchShifter::ReleaseTransform::operator()(RealFftSpec* plan) const noexcept {
  RealFftFree(plan);
}

PitchShifter::PitchShifter()
    : window(SampleBuffer::ZeroedOnPage(kFrameLength)),
      binNumber(SampleBuffer::ZeroedOnPage(kBinCount)),
      frame(SampleBuffer::ZeroedOnPage(kFrameLength)),
      magnitude(SampleBuffer::ZeroedOnPage(kBinCount + 1)),
      phase(SampleBuffer::ZeroedOnPage(kBinCount)),
      frequency(SampleBuffer::ZeroedOnPage(kBinCount + 1)),
      targetMagnitude(SampleBuffer::ZeroedOnPage(kBinCount)),
      targetFrequency(SampleBuffer::ZeroedOnPage(kBinCount)),
      sines(SampleBuffer::ZeroedOnPage(kBinCount)),
      cosines(SampleBuffer::ZeroedOnPage(kBinCount)),
      measuredPairs(SampleBuffer::ZeroedOnPage(2 * kBinCount)),
      measuredNumber(SampleBuffer::ZeroedOnPage(kBinCount)),
      kernels(&ChosenPitchKernels()) {
  VecSet(1.0, window.data(), kFrameLength);
  HannWindowInPlace(window.data(), kFrameLength);
  VecSqrtInPlace(window.data(), kFrameLength);
  for (int k = 0; k < kBinCount; ++k) binNumber[k] = k;
  // With these fixed arguments RealFftInit fails only for lack of memory.
  RealFftSpec* plan = nullptr;
  if (RealFftInit(&plan, kTransformOrder, 2, 0) != StatusOk || plan == nullptr) {
    throw std::bad_alloc();
  }
  fftSpec.reset(plan);
  int workSize = 0;
  RealFftWorkSize(plan, &workSize);
  fftWork = OwnedArray<uint8_t>::ZeroedOnPage(workSize);
}

bool PitchShifter::AcceptsArguments(double sampleRate, double pitchRatio) noexcept {
  const double binSpacing = sampleRate * kOneOverFrameLength;
  return IsPositiveFinite(sampleRate) && IsPositiveFinite(pitchRatio) &&
         IsPositiveFinite(binSpacing) && std::isfinite(kTwoPi / (binSpacing * 4.0));
}

// A rate or ratio that is not positive and finite (or a rate so small that the phase factor
// overflows) is never passed by the engine; such a call writes silence and leaves the voice
// as it was, so that nothing it would compute can spread into later hops.
void PitchShifter::ProcessHop(VocoderVoice& voice, const double* hopIn, double* hopOut,
                              double sampleRate, double pitchRatio, double outputGain) noexcept {
  if (!AcceptsArguments(sampleRate, pitchRatio)) {
    VecZero(hopOut, kHopLength);
    return;
  }
  const double binSpacing = sampleRate * kOneOverFrameLength;
  voice.targets.Use(pitchRatio);
  AnalyseFrame(voice, hopIn);
  MeasureBins(voice, binSpacing, pitchRatio);
  RebuildSpectrum(voice, binSpacing);
  ResynthesiseFrame(voice, pitchRatio * outputGain * kOverlapAddGain, hopOut);
  voice.start = (voice.start + kHopLength) & kRingMask;
}

// The closed form needs neither transform nor trigonometry: the hop joins the history, its
// frame is recorded and the complete first hop of the overlap-add goes out, as in ProcessHop.
void PitchShifter::ProcessUnitRatioHop(VocoderVoice& voice, const double* hopIn, double* hopOut,
                                       double outputGain, int32_t outputCount) noexcept {
  ProcessUnitRatioHop(voice, hopIn, kHopLength, 1.0, hopOut, outputGain, outputCount);
}

void PitchShifter::ProcessUnitRatioHop(VocoderVoice& voice, const double* in, int32_t inCount,
                                       double inScale, double* hopOut, double outputGain,
                                       int32_t outputCount) noexcept {
  kernels->unitRatioHop(window.data(), voice.history.data(), voice.start, in, inCount, inScale,
                        outputGain, voice.unitRatio, hopOut, outputCount);
  voice.start = (voice.start + kHopLength) & kRingMask;
}

// The hop takes the place of the oldest one in the history; the 1024 samples from the next
// oldest on, windowed, go through the forward transform, which leaves the packed spectrum in
// frame.
void PitchShifter::AnalyseFrame(VocoderVoice& voice, const double* hopIn) noexcept {
  double* const history = voice.history.data();
  const int start = voice.start;
  std::memcpy(history + ((start + kKeptLength) & kRingMask), hopIn, sizeof(double) * kHopLength);
  const int toEnd = kFrameLength - start;
  VecMul(window.data(), history + start, frame.data(), toEnd);
  if (start != 0) VecMul(window.data() + toEnd, history, frame.data() + toEnd, start);
  RealFftForwardInPlace(frame.data(), fftSpec.get(), fftWork.data());
}

// Magnitude of every bin that moves to a target, and phase and true frequency of every bin
// whose frequency a target takes (TargetBins' measured bins; the others are never read).
// Bins 1 ... 511 count twice, for their mirror images above 512; bins 0 and 512 are real, so
// their phase is 0 or -pi by sign and they are not doubled. The advance of each bin's phase
// since the previous hop, less the advance k pi / 2 of a sinusoid at the bin's centre, wrapped
// into [-pi, pi], is the bin's deviation from its centre; the true frequency in Hz is
// (k + deviation 2 / pi) times the bin spacing, and it is kept times the ratio.
//
// The voice's previous phases follow the list of measured bins at the ratio they were
// measured at. A hop at another ratio first puts them in its own list's order: a bin the
// previous hop measured keeps its phase, and the others come from the part of its spectrum
// that hop kept, through the same kernel, so they are the bits it would have stored.
void PitchShifter::MeasureBins(VocoderVoice& voice, double binSpacing, double pitchRatio) noexcept {
  const TargetBins& targets = voice.targets;
  if (voice.phasesRatio != pitchRatio) {
    if (voice.phasesRatio != 0.0) ReorderPreviousPhases(voice);
    voice.phasesRatio = pitchRatio;
  }
  const int measured = targets.MeasuredCount();  // at least one
  const double* numbers = binNumber.data();
  double* const kept = voice.lastSpectrum.data();
  magnitude[0] = std::fabs(frame[0]);
  if (targets.MeasuresLeadingBins()) {
    // One source per target: the bins from 0 on, magnitude and phase together; only the
    // spectrum of the bins above them is kept.
    const int complexBins = (measured < kLastBin ? measured : kLastBin) - 1;  // bins 1 ...
    phase[0] = RealBinPhase(frame[0]);
    kernels->measureBins(frame.data() + 1, magnitude.data() + 1, phase.data() + 1, complexBins);
    if (measured == kBinCount) {
      magnitude[kLastBin] = std::fabs(frame[kFrameLength - 1]);
      phase[kLastBin] = RealBinPhase(frame[kFrameLength - 1]);
    } else {
      const int from = 2 * measured - 1;  // where bin `measured` starts in the packed spectrum
      std::memcpy(kept + from, frame.data() + from, sizeof(double) * (kFrameLength - from));
    }
    voice.leadingPhases = measured;
  } else {
    // Several sources per target: every magnitude counts, but only the highest source's phase.
    kernels->doubledMagnitudes(frame.data() + 1, magnitude.data() + 1, kBinCount - 2);
    magnitude[kLastBin] = std::fabs(frame[kFrameLength - 1]);
    const int16_t* const bins = targets.MeasuredBins();
    PhasesOfBins(frame.data(), bins, measured, phase.data());
    for (int i = 0; i < measured; ++i) measuredNumber[i] = bins[i];
    numbers = measuredNumber.data();
    std::memcpy(kept, frame.data(), sizeof(double) * kFrameLength);
    voice.leadingPhases = 0;
  }
  kernels->estimateFrequencies(phase.data(), voice.previousPhase.data(), numbers, binSpacing,
                               pitchRatio, frequency.data(), measured);
}

// The previous phases in the order of the voice's new list of measured bins. After a list of
// the bins from 0 on, the phase of bin b is element b, and only the bins above that list come
// from the kept spectrum; the list only grows with its index and its bins are ascending, so
// every element is read before it is written. After any other list the kept spectrum is whole.
void PitchShifter::ReorderPreviousPhases(VocoderVoice& voice) noexcept {
  const int count = voice.targets.MeasuredCount();
  const int16_t* const bins = voice.targets.MeasuredBins();
  double* const previous = voice.previousPhase.data();
  int i = 0;
  for (; i < count && bins[i] < voice.leadingPhases; ++i) previous[i] = previous[bins[i]];
  if (i < count) PhasesOfBins(voice.lastSpectrum.data(), bins + i, count - i, previous + i);
}

// The phases of the listed bins (ascending) of a packed spectrum, in their order: the
// complex values gathered into one array for the phase kernel, and bins 0 and 512 by the sign
// of their real value.
void PitchShifter::PhasesOfBins(const double* spectrum, const int16_t* bins, int count,
                                double* phases) noexcept {
  const int begin = bins[0] == 0 ? 1 : 0;
  const int end = bins[count - 1] == kLastBin ? count - 1 : count;
  double* const pairs = measuredPairs.data();
  for (int i = begin; i < end; ++i) {
    pairs[2 * i] = spectrum[2 * bins[i] - 1];
    pairs[2 * i + 1] = spectrum[2 * bins[i]];
  }
  if (end > begin) ComplexPhaseFast(pairs + 2 * begin, phases + begin, end - begin);
  if (begin == 1) phases[0] = RealBinPhase(spectrum[0]);
  if (end == count - 1) phases[count - 1] = RealBinPhase(spectrum[kFrameLength - 1]);
}

// Every target takes the magnitudes and the frequency of its sources; its frequency becomes
// its phase advance over one hop (the part away from the bin's centre scaled by 2 pi / (4 b),
// plus the centre's own t pi / 2), which the never-wrapped output phase accumulates; cosine
// and sine of that phase times the magnitude give the packed spectrum.
//
// Targets that receive no source have magnitude +0, so their part of the spectrum is a zero
// of either sign, whose sign cannot reach the output: a zero operand leaves every sum and
// product of the inverse transform and of the window and scale what it is, or makes it a
// zero, and the overlap-add sums never hold -0 (they start at +0, and -0 + +0 is +0), so a
// zero of either sign added to them leaves them as they are. So below ratio 1, where the
// targets above the highest one reached have finite phases (then so are their cosine and
// sine; a non-finite phase gives NaN), those get +0 without their sine and cosine. (Above
// ratio 1 the targets without a source lie between the others; gathering the others' phases
// for the kernel and scattering the results back costs more than it saves.)
void PitchShifter::RebuildSpectrum(VocoderVoice& voice, double binSpacing) noexcept {
  const TargetBins& targets = voice.targets;
  const double radiansPerHz = kTwoPi / (binSpacing * 4.0);
  double* const outputPhase = voice.synthesisPhase.data();
  targets.Gather(magnitude.data(), frequency.data(), targetMagnitude.data(), targetFrequency.data(),
                 0, kBinCount);
  kernels->advancePhases(targetFrequency.data(), binNumber.data(), -binSpacing, radiansPerHz,
                         outputPhase, kBinCount);
  const int reached = targets.MeasuredCount();
  if (reached < kBinCount && targets.ReachesLeadingTargets() &&
      AllFinite(outputPhase + reached, kBinCount - reached)) {
    SinCosArray(outputPhase, sines.data(), cosines.data(), reached);
    InterleaveTargets(reached);
    std::fill(frame.data() + 2 * reached - 1, frame.end(), 0.0);  // targets reached ... 512
  } else {
    SinCosArray(outputPhase, sines.data(), cosines.data(), kBinCount);
    InterleaveTargets(kBinCount);
  }
}

// The packed spectrum of the targets 0 ... count - 1 from their sines, cosines and
// magnitudes. Bins 0 and 512 are real: their cosine parts sit at the two ends.
void PitchShifter::InterleaveTargets(int count) noexcept {
  frame[0] = cosines[0] * targetMagnitude[0];
  const int complexEnd = count < kLastBin ? count : kLastBin;
  if (complexEnd > 1) {
    kernels->interleaveSpectrum(cosines.data() + 1, sines.data() + 1, targetMagnitude.data() + 1,
                                frame.data() + 1, complexEnd - 1);
  }
  if (count == kBinCount) frame[kFrameLength - 1] = cosines[kLastBin] * targetMagnitude[kLastBin];
}

// Back to the time domain (the inverse transform includes the factor 1/1024), through the
// synthesis window and the output scale into the overlap-add sums, a hop at a time. The first
// hop of the sums is then complete: it goes out and its place becomes the zero last hop.
void PitchShifter::ResynthesiseFrame(VocoderVoice& voice, double scale, double* hopOut) noexcept {
  RealFftInverseInPlace(frame.data(), fftSpec.get(), fftWork.data());
  double* const sums = voice.sums.data();
  for (int at = 0; at < kFrameLength; at += kHopLength) {
    kernels->addToSums(window.data() + at, frame.data() + at, scale,
                       sums + ((voice.start + at) & kRingMask), at == 0 ? hopOut : nullptr,
                       kHopLength);
  }
}

}  // namespace sparvelune
