// PitchShifter: construction, release, ClearState and the twenty steps of ProcessHop.
#include "pitch/pitch_shifter.h"

#include <cmath>
#include <cstddef>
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

constexpr int kComplexBins = PitchShifter::kBinCount - 2;  // bins 1 ... 511
constexpr int kLastBin = PitchShifter::kBinCount - 1;      // bin 512
constexpr int kKeptLength = PitchShifter::kFrameLength - PitchShifter::kHopLength;  // 768

double* NewZeroed(int count) { return new double[static_cast<std::size_t>(count)](); }

void Release(double*& array) {
  delete[] array;
  array = nullptr;
}

bool IsPositiveFinite(double value) { return std::isfinite(value) && value > 0.0; }

}  // namespace

PitchShifter::PitchShifter() {
  try {
    const int order =
        static_cast<int>(std::floor(std::log(double{kFrameLength}) / std::log(2.0) + 0.0001));
    CreateTransform(order);
    fftBuffer = NewZeroed(kFrameLength);
    magnitude = NewZeroed(kBinCount);
    frequency = NewZeroed(kBinCount);
    scratch = NewZeroed(kBinCount);
    synthesisMagnitude = NewZeroed(kBinCount);
    synthesisFrequency = NewZeroed(kBinCount);
    binIndex = NewZeroed(kBinCount);
    for (int k = 0; k < kBinCount; ++k) binIndex[k] = k;
    window = NewZeroed(kFrameLength);
    VecSet(1.0, window, kFrameLength);
    HannWindowInPlace(window, kFrameLength);
    VecSqrtInPlace(window, kFrameLength);
  } catch (...) {
    // The destructor does not run for an object whose construction failed.
    ReleaseAll();
    throw;
  }
}

PitchShifter::~PitchShifter() { ReleaseAll(); }

// The transform's context and its work area of exactly the size the transform reports. With
// these fixed arguments RealFftInit fails only for lack of memory, which is reported as such.
void PitchShifter::CreateTransform(int order) {
  RealFftSpec* plan = nullptr;
  if (RealFftInit(&plan, order, 2, 0) != StatusOk || plan == nullptr) throw std::bad_alloc();
  fftSpec = plan;
  int workSize = 0;
  RealFftWorkSize(fftSpec, &workSize);
  fftWork = new uint8_t[static_cast<std::size_t>(workSize > 0 ? workSize : 0)];
}

// The context first, then its work area, then the arrays; each is marked absent once released.
void PitchShifter::ReleaseAll() {
  if (fftSpec != nullptr) {
    RealFftFree(fftSpec);
    fftSpec = nullptr;
  }
  delete[] fftWork;
  fftWork = nullptr;
  Release(fftBuffer);
  Release(window);
  Release(magnitude);
  Release(frequency);
  Release(synthesisMagnitude);
  Release(synthesisFrequency);
  Release(binIndex);
  Release(scratch);
}

// The per-bin temporaries are rewritten by every hop before they are read, so only the voice
// carries anything from one signal into the next.
void PitchShifter::ClearState() noexcept { ownVoice.Clear(); }

// A rate or ratio that is not positive and finite (or a rate so small that the phase factor
// overflows) is never passed by the engine; such a call writes silence and leaves the running
// state as it was, so that nothing it would compute can spread into later hops.
void PitchShifter::ProcessHop(const double* hopIn, double* hopOut, double sampleRate,
                              double pitchRatio, double outputGain) noexcept {
  ProcessHop(ownVoice, hopIn, hopOut, sampleRate, pitchRatio, outputGain);
}

void PitchShifter::ProcessHop(VocoderVoice& voice, const double* hopIn, double* hopOut,
                              double sampleRate, double pitchRatio, double outputGain) noexcept {
  const double binSpacing = sampleRate * kOneOverFrameLength;
  if (!IsPositiveFinite(sampleRate) || !IsPositiveFinite(pitchRatio) ||
      !IsPositiveFinite(binSpacing) || !std::isfinite(kTwoPi / (binSpacing * 4.0))) {
    VecZero(hopOut, kHopLength);
    return;
  }
  AnalyseFrame(voice, hopIn);
  MeasureFrequencies(voice, binSpacing);
  RemapToTargets(pitchRatio);
  AdvanceSynthesisPhase(voice, binSpacing);
  RebuildSpectrum(voice);
  OverlapAddFrame(voice, pitchRatio * outputGain * 0.25);
  EmitAndShift(voice, hopOut);
}

// Steps 1 to 5: append the hop, window the frame, transform it, and take every bin's magnitude
// (bins 1 ... 511 doubled for their mirror images) and phase.
void PitchShifter::AnalyseFrame(VocoderVoice& voice, const double* hopIn) {
  double* const inputFrame = voice.inputFrame.data();
  VecCopy(hopIn, inputFrame + kKeptLength, kHopLength);
  VecMul(window, inputFrame, fftBuffer, kFrameLength);
  RealFftForwardInPlace(fftBuffer, fftSpec, fftWork);
  ComplexMagnitude(fftBuffer + 1, magnitude + 1, kComplexBins);
  VecMulConstInPlace(2.0, magnitude + 1, kComplexBins);
  magnitude[0] = std::fabs(fftBuffer[0]);
  magnitude[kLastBin] = std::fabs(fftBuffer[kFrameLength - 1]);
  ComplexPhaseFast(fftBuffer + 1, frequency + 1, kComplexBins);
  frequency[0] = RealBinPhase(fftBuffer[0]);
  frequency[kLastBin] = RealBinPhase(fftBuffer[kFrameLength - 1]);
}

// Steps 6 to 9: phase advance since the previous hop, less the advance expected at the bin's
// centre (k pi / 2), wrapped into [-pi, pi], turned into the bin's true frequency in Hz.
void PitchShifter::MeasureFrequencies(VocoderVoice& voice, double binSpacing) {
  double* const previousPhase = voice.previousPhase.data();
  VecCopy(frequency, scratch, kBinCount);
  VecSubInPlace(previousPhase, frequency, kBinCount);
  VecCopy(scratch, previousPhase, kBinCount);
  VecMulConst(binIndex, -kHalfPi, scratch, kBinCount);
  VecAddInPlace(scratch, frequency, kBinCount);
  for (int k = 0; k < kBinCount; ++k) frequency[k] = WrapPhase(frequency[k]);
  VecMulConstInPlace(kTwoOverPi, frequency, kBinCount);
  VecMulConstInPlace(binSpacing, frequency, kBinCount);
  VecMulConst(binIndex, binSpacing, scratch, kBinCount);
  VecAddInPlace(scratch, frequency, kBinCount);
}

// Step 10: every source bin k moves to bin floor(k r + 0.5) with its frequency times r.
void PitchShifter::RemapToTargets(double pitchRatio) {
  VecZero(synthesisMagnitude, kBinCount);
  VecZero(synthesisFrequency, kBinCount);
  RemapBins(magnitude, frequency, pitchRatio, synthesisMagnitude, synthesisFrequency, kBinCount);
}

// Steps 11 and 12: each target's frequency becomes its phase advance over one hop, which is
// added to the accumulated, never wrapped, output phase.
void PitchShifter::AdvanceSynthesisPhase(VocoderVoice& voice, double binSpacing) {
  double* const synthesisPhase = voice.synthesisPhase.data();
  VecMulConst(binIndex, -binSpacing, scratch, kBinCount);
  VecAddInPlace(scratch, synthesisFrequency, kBinCount);
  VecMulConstInPlace(kTwoPi / (binSpacing * 4.0), synthesisFrequency, kBinCount);
  VecMulConst(binIndex, kHalfPi, scratch, kBinCount);
  VecAddInPlace(scratch, synthesisFrequency, kBinCount);
  VecAddInPlace(synthesisFrequency, synthesisPhase, kBinCount);
}

// Step 13: the packed spectrum from the synthesis magnitudes and phases. Cosine and sine come
// a block of bins at a time from one vectorised evaluation.
void PitchShifter::RebuildSpectrum(const VocoderVoice& voice) {
  const double* const synthesisPhase = voice.synthesisPhase.data();
  constexpr int kBlock = 128;
  double cosines[kBlock];
  double sines[kBlock];
  for (int first = 0; first < kBinCount; first += kBlock) {
    const int count = kBinCount - first < kBlock ? kBinCount - first : kBlock;
    SinCosArray(synthesisPhase + first, sines, cosines, count);
    if (first == 0) fftBuffer[0] = cosines[0] * synthesisMagnitude[0];
    const int from = first == 0 ? 1 : first;
    const int to = first + count < kLastBin ? first + count : kLastBin;
    for (int t = from; t < to; ++t) {
      fftBuffer[2 * t - 1] = cosines[t - first] * synthesisMagnitude[t];
      fftBuffer[2 * t] = sines[t - first] * synthesisMagnitude[t];
    }
    if (first + count == kBinCount) {
      fftBuffer[kFrameLength - 1] = cosines[kLastBin - first] * synthesisMagnitude[kLastBin];
    }
  }
}

// Steps 14 to 17: back to the time domain (the inverse includes 1/1024), synthesis window,
// output scale, overlap-add.
void PitchShifter::OverlapAddFrame(VocoderVoice& voice, double scale) {
  double* const outputAccumulator = voice.outputAccumulator.data();
  RealFftInverseInPlace(fftBuffer, fftSpec, fftWork);
  VecMulInPlace(window, fftBuffer, kFrameLength);
  VecMulConstInPlace(scale, fftBuffer, kFrameLength);
  VecAddInPlace(fftBuffer, outputAccumulator, kFrameLength);
}

// Steps 18 to 20: the complete first hop of the accumulator goes out; accumulator and input
// frame move one hop toward the start.
void PitchShifter::EmitAndShift(VocoderVoice& voice, double* hopOut) {
  double* const outputAccumulator = voice.outputAccumulator.data();
  double* const inputFrame = voice.inputFrame.data();
  VecCopy(outputAccumulator, hopOut, kHopLength);
  std::memmove(outputAccumulator, outputAccumulator + kHopLength, sizeof(double) * kKeptLength);
  VecZero(outputAccumulator + kKeptLength, kHopLength);
  std::memmove(inputFrame, inputFrame + kHopLength, sizeof(double) * kKeptLength);
}

}  // namespace sparvelune
