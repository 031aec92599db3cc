// PitchShifter: construction and a hop in four passes over the bins (magnitude
// with phase; phase difference, wrap and frequency; the move to target bins, phase advance,
// sine and cosine and the spectrum rebuild; window, scale and overlap-add), each of which
// gives every element the operations of the plain step-by-step definition in the same order.
#include "pitch/pitch_shifter.h"

#include <cmath>
#include <cstring>
#include <new>

#include "dsp/complex_phase_fast.h"
#include "dsp/real_fft.h"
#include "dsp/sincos.h"
#include "dsp/vector_ops.h"
#include "pitch/unit_ratio_frame.h"
#include "pitch/vocoder_passes.h"
#include "pitch/vocoder_steps.h"

namespace sparvelune {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kOneOverFrameLength = 0.0009765625;  // bin spacing in Hz = rate / 1024

constexpr int kLastBin = PitchShifter::kBinCount - 1;                               // 512
constexpr int kKeptLength = PitchShifter::kFrameLength - PitchShifter::kHopLength;  // 768
constexpr int kRingMask = PitchShifter::kFrameLength - 1;

bool IsPositiveFinite(double value) { return std::isfinite(value) && value > 0.0; }

}  // namespace

void PitchShifter::ReleaseTransform::operator()(RealFftSpec* plan) const noexcept {
  RealFftFree(plan);
}

PitchShifter::PitchShifter()
    : window(SampleBuffer::Zeroed(kFrameLength)),
      binNumber(SampleBuffer::Zeroed(kBinCount)),
      frame(SampleBuffer::Zeroed(kFrameLength)),
      magnitude(SampleBuffer::Zeroed(kBinCount + 1)),
      phase(SampleBuffer::Zeroed(kBinCount)),
      frequency(SampleBuffer::Zeroed(kBinCount + 1)),
      passes(&vocoder::ChooseVocoderPasses()) {
  VecSet(1.0, window.data(), kFrameLength);
  HannWindowInPlace(window.data(), kFrameLength);
  VecSqrtInPlace(window.data(), kFrameLength);
  for (int k = 0; k < kBinCount; ++k) binNumber[k] = k;
  // With these fixed arguments RealFftInit fails only for lack of memory.
  const int order =
      static_cast<int>(std::floor(std::log(double{kFrameLength}) / std::log(2.0) + 0.0001));
  RealFftSpec* plan = nullptr;
  if (RealFftInit(&plan, order, 2, 0) != StatusOk || plan == nullptr) throw std::bad_alloc();
  fftSpec.reset(plan);
  int workSize = 0;
  RealFftWorkSize(plan, &workSize);
  fftWork = OwnedArray<uint8_t>::Zeroed(workSize);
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
  MeasureBins();
  // The advance of each bin's phase since the previous hop, less the advance k pi / 2 of a
  // sinusoid at the bin's centre, wrapped into [-pi, pi], is the bin's deviation from its
  // centre; the true frequency in Hz is (k + deviation 2 / pi) times the bin spacing.
  passes->estimateFrequencies(phase.data(), voice.previousPhase.data(), binNumber.data(),
                              binSpacing, pitchRatio, frequency.data(), kBinCount);
  RebuildSpectrum(voice, binSpacing);
  ResynthesiseFrame(voice, pitchRatio * outputGain * 0.25, hopOut);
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
  UnitRatioHop(window.data(), voice.history.data(), voice.start, in, inCount, inScale, outputGain,
               voice.unitRatio, hopOut, outputCount);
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

// Magnitude and phase of every bin. Bins 1 ... 511 count twice, for their mirror images above
// 512; bins 0 and 512 are real, so their phase is 0 or -pi by sign and they are not doubled.
void PitchShifter::MeasureBins() noexcept {
  magnitude[0] = std::fabs(frame[0]);
  passes->doubledMagnitudes(frame.data() + 1, magnitude.data() + 1, kBinCount - 2);
  magnitude[kLastBin] = std::fabs(frame[kFrameLength - 1]);
  phase[0] = RealBinPhase(frame[0]);
  ComplexPhaseFast(frame.data() + 1, phase.data() + 1, kBinCount - 2);
  phase[kLastBin] = RealBinPhase(frame[kFrameLength - 1]);
}

// A block of target bins at a time: each takes the magnitudes and the frequency of its
// sources; its frequency becomes its phase advance over one hop (the part away from the bin's
// centre scaled by 2 pi / (4 b), plus the centre's own t pi / 2), which the never-wrapped
// output phase accumulates; cosine and sine of that phase times the magnitude give the packed
// spectrum.
void PitchShifter::RebuildSpectrum(VocoderVoice& voice, double binSpacing) noexcept {
  constexpr int kBlock = 128;
  double targetMagnitude[kBlock];
  double targetFrequency[kBlock];
  double cosines[kBlock];
  double sines[kBlock];
  const double radiansPerHz = kTwoPi / (binSpacing * 4.0);
  double* const synthesisPhase = voice.synthesisPhase.data();
  for (int first = 0; first < kBinCount; first += kBlock) {
    const int count = kBinCount - first < kBlock ? kBinCount - first : kBlock;
    voice.targets.Gather(magnitude.data(), frequency.data(), targetMagnitude, targetFrequency,
                         first, count);
    passes->advancePhases(targetFrequency, binNumber.data() + first, -binSpacing, radiansPerHz,
                          synthesisPhase + first, count);
    SinCosArray(synthesisPhase + first, sines, cosines, count);
    // Bins 0 and 512 are real: their cosine parts sit at the two ends of the packed spectrum.
    const int from = first == 0 ? 1 : first;
    const int to = first + count == kBinCount ? kLastBin : first + count;
    if (first == 0) frame[0] = cosines[0] * targetMagnitude[0];
    passes->interleaveSpectrum(cosines + (from - first), sines + (from - first),
                               targetMagnitude + (from - first), frame.data() + 2 * from - 1,
                               to - from);
    if (first + count == kBinCount) {
      frame[kFrameLength - 1] = cosines[kLastBin - first] * targetMagnitude[kLastBin - first];
    }
  }
}

// Back to the time domain (the inverse transform includes the factor 1/1024), through the
// synthesis window and the output scale into the overlap-add sums, a hop at a time. The first
// hop of the sums is then complete: it goes out and its place becomes the zero last hop.
void PitchShifter::ResynthesiseFrame(VocoderVoice& voice, double scale, double* hopOut) noexcept {
  RealFftInverseInPlace(frame.data(), fftSpec.get(), fftWork.data());
  double* const sums = voice.sums.data();
  for (int at = 0; at < kFrameLength; at += kHopLength) {
    passes->addToSums(window.data() + at, frame.data() + at, scale,
                      sums + ((voice.start + at) & kRingMask), at == 0 ? hopOut : nullptr,
                      kHopLength);
  }
}

}  // namespace sparvelune
