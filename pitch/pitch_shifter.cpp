// PitchShifter: construction, ClearState and the steps of a hop. Every step computes each
// element with the operations and in the order written here, one rounding per operation (the
// file is compiled without contraction of a multiply and an add), so that the output bits do
// not depend on the build.
#include "pitch/pitch_shifter.h"

#include <cmath>
#include <cstring>
#include <new>

#include "dsp/complex_phase_fast.h"
#include "dsp/real_fft.h"
#include "dsp/sincos.h"
#include "dsp/vector_ops.h"
#include "pitch/vocoder_steps.h"

namespace sparvelune {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kOneOverFrameLength = 0.0009765625;  // bin spacing in Hz = rate / 1024

constexpr int kLastBin = PitchShifter::kBinCount - 1;                               // 512
constexpr int kKeptLength = PitchShifter::kFrameLength - PitchShifter::kHopLength;  // 768

bool IsPositiveFinite(double value) { return std::isfinite(value) && value > 0.0; }

}  // namespace

void PitchShifter::ReleaseTransform::operator()(RealFftSpec* plan) const noexcept {
  RealFftFree(plan);
}

PitchShifter::PitchShifter()
    : window(SampleBuffer::Zeroed(kFrameLength)),
      binNumber(SampleBuffer::Zeroed(kBinCount)),
      frame(SampleBuffer::Zeroed(kFrameLength)),
      magnitude(SampleBuffer::Zeroed(kBinCount)),
      phase(SampleBuffer::Zeroed(kBinCount)),
      frequency(SampleBuffer::Zeroed(kBinCount)),
      targetMagnitude(SampleBuffer::Zeroed(kBinCount)),
      targetFrequency(SampleBuffer::Zeroed(kBinCount)) {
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

// The per-bin temporaries are rewritten by every hop before they are read, so only the voice
// carries anything from one signal into the next.
void PitchShifter::ClearState() noexcept { ownVoice.Clear(); }

void PitchShifter::ProcessHop(const double* hopIn, double* hopOut, double sampleRate,
                              double pitchRatio, double outputGain) noexcept {
  ProcessHop(ownVoice, hopIn, hopOut, sampleRate, pitchRatio, outputGain);
}

// A rate or ratio that is not positive and finite (or a rate so small that the phase factor
// overflows) is never passed by the engine; such a call writes silence and leaves the voice
// as it was, so that nothing it would compute can spread into later hops.
void PitchShifter::ProcessHop(VocoderVoice& voice, const double* hopIn, double* hopOut,
                              double sampleRate, double pitchRatio, double outputGain) noexcept {
  const double binSpacing = sampleRate * kOneOverFrameLength;
  if (!IsPositiveFinite(sampleRate) || !IsPositiveFinite(pitchRatio) ||
      !IsPositiveFinite(binSpacing) || !std::isfinite(kTwoPi / (binSpacing * 4.0))) {
    VecZero(hopOut, kHopLength);
    return;
  }
  AnalyseFrame(voice, hopIn);
  MeasureBins();
  EstimateFrequencies(voice, binSpacing);
  MoveBinsToTargets(pitchRatio);
  AdvanceSynthesisPhases(voice, binSpacing);
  RebuildSpectrum(voice);
  ResynthesiseFrame(voice, pitchRatio * outputGain * 0.25);
  EmitHop(voice, hopOut);
}

// The hop joins the last three in the input history; the windowed 1024 samples go through
// the forward transform, which leaves the packed spectrum in frame.
void PitchShifter::AnalyseFrame(VocoderVoice& voice, const double* hopIn) noexcept {
  double* const history = voice.inputFrame.data();
  std::memcpy(history + kKeptLength, hopIn, sizeof(double) * kHopLength);
  for (int n = 0; n < kFrameLength; ++n) frame[n] = window[n] * history[n];
  RealFftForwardInPlace(frame.data(), fftSpec.get(), fftWork.data());
}

// Magnitude and phase of every bin. Bins 1 ... 511 count twice, for their mirror images above
// 512; bins 0 and 512 are real, so their phase is 0 or -pi by sign and they are not doubled.
void PitchShifter::MeasureBins() noexcept {
  magnitude[0] = std::fabs(frame[0]);
  for (int k = 1; k < kLastBin; ++k) {
    const double re = frame[2 * k - 1];
    const double im = frame[2 * k];
    magnitude[k] = std::sqrt(re * re + im * im) * 2.0;
  }
  magnitude[kLastBin] = std::fabs(frame[kFrameLength - 1]);
  phase[0] = RealBinPhase(frame[0]);
  ComplexPhaseFast(frame.data() + 1, phase.data() + 1, kBinCount - 2);
  phase[kLastBin] = RealBinPhase(frame[kFrameLength - 1]);
}

// The advance of each bin's phase since the previous hop, less the advance k pi / 2 of a
// sinusoid at the bin's centre, wrapped into [-pi, pi], is the bin's deviation from its
// centre; the true frequency in Hz is (k + deviation 2 / pi) times the bin spacing.
void PitchShifter::EstimateFrequencies(VocoderVoice& voice, double binSpacing) noexcept {
  double* const previousPhase = voice.previousPhase.data();
  for (int k = 0; k < kBinCount; ++k) {
    const double advance = phase[k] - previousPhase[k];
    previousPhase[k] = phase[k];
    const double deviation = WrapPhase(binNumber[k] * -kHalfPi + advance);
    frequency[k] = binNumber[k] * binSpacing + deviation * kTwoOverPi * binSpacing;
  }
}

// Every bin k moves to bin floor(k r + 0.5) and takes its frequency times r with it.
void PitchShifter::MoveBinsToTargets(double pitchRatio) noexcept {
  VecZero(targetMagnitude.data(), kBinCount);
  VecZero(targetFrequency.data(), kBinCount);
  RemapBins(magnitude.data(), frequency.data(), pitchRatio, targetMagnitude.data(),
            targetFrequency.data(), kBinCount);
}

// Each target's frequency becomes its phase advance over one hop: the part away from the bin's
// centre scaled by 2 pi / (4 b), plus the centre's own t pi / 2. The output phase accumulates
// it and is never wrapped.
void PitchShifter::AdvanceSynthesisPhases(VocoderVoice& voice, double binSpacing) noexcept {
  const double radiansPerHz = kTwoPi / (binSpacing * 4.0);
  const double negativeSpacing = -binSpacing;
  double* const synthesisPhase = voice.synthesisPhase.data();
  for (int t = 0; t < kBinCount; ++t) {
    const double offCentre = binNumber[t] * negativeSpacing + targetFrequency[t];
    const double advance = binNumber[t] * kHalfPi + offCentre * radiansPerHz;
    synthesisPhase[t] = advance + synthesisPhase[t];
  }
}

// The packed spectrum from the target magnitudes and the output phases. Cosine and sine come
// a block of bins at a time from one vectorised evaluation.
void PitchShifter::RebuildSpectrum(const VocoderVoice& voice) noexcept {
  constexpr int kBlock = 128;
  double cosines[kBlock];
  double sines[kBlock];
  const double* const synthesisPhase = voice.synthesisPhase.data();
  for (int first = 0; first < kBinCount; first += kBlock) {
    const int count = kBinCount - first < kBlock ? kBinCount - first : kBlock;
    SinCosArray(synthesisPhase + first, sines, cosines, count);
    for (int t = first; t < first + count; ++t) {
      const double re = cosines[t - first] * targetMagnitude[t];
      if (t == 0) {
        frame[0] = re;
      } else if (t == kLastBin) {
        frame[kFrameLength - 1] = re;
      } else {
        frame[2 * t - 1] = re;
        frame[2 * t] = sines[t - first] * targetMagnitude[t];
      }
    }
  }
}

// Back to the time domain (the inverse transform includes the factor 1/1024), through the
// synthesis window and the output scale into the overlap-add sums. A scale of exactly 1
// multiplies nothing; a scale of exactly 0 adds +0.0, whatever the frame holds.
void PitchShifter::ResynthesiseFrame(VocoderVoice& voice, double scale) noexcept {
  RealFftInverseInPlace(frame.data(), fftSpec.get(), fftWork.data());
  double* const sums = voice.outputAccumulator.data();
  if (scale == 0.0) {
    for (int n = 0; n < kFrameLength; ++n) sums[n] = 0.0 + sums[n];
  } else if (scale == 1.0) {
    for (int n = 0; n < kFrameLength; ++n) sums[n] = window[n] * frame[n] + sums[n];
  } else {
    for (int n = 0; n < kFrameLength; ++n) sums[n] = window[n] * frame[n] * scale + sums[n];
  }
}

// The first hop of the sums is complete and goes out; sums and input history move one hop on.
void PitchShifter::EmitHop(VocoderVoice& voice, double* hopOut) noexcept {
  double* const sums = voice.outputAccumulator.data();
  double* const history = voice.inputFrame.data();
  std::memcpy(hopOut, sums, sizeof(double) * kHopLength);
  std::memmove(sums, sums + kHopLength, sizeof(double) * kKeptLength);
  std::memset(sums + kKeptLength, 0, sizeof(double) * kHopLength);
  std::memmove(history, history + kHopLength, sizeof(double) * kKeptLength);
}

}  // namespace sparvelune
