#include "pitch/pitch_shifter.h"

#include <cstddef>

#include "dsp/vector_ops.h"

namespace sparvelune {
namespace {

double* NewZeroed(int count) { return new double[static_cast<std::size_t>(count)](); }

void Release(double*& array) {
  delete[] array;
  array = nullptr;
}

}  // namespace

// The FFT context is added with the transform itself; until then only the arrays exist.
PitchShifter::PitchShifter() {
  try {
    inputFrame = NewZeroed(kFrameLength);
    fftBuffer = NewZeroed(kFrameLength);
    magnitude = NewZeroed(kBinCount);
    frequency = NewZeroed(kBinCount);
    previousPhase = NewZeroed(kBinCount);
    scratch = NewZeroed(kBinCount);
    synthesisMagnitude = NewZeroed(kBinCount);
    synthesisFrequency = NewZeroed(kBinCount);
    synthesisPhase = NewZeroed(kBinCount);
    outputAccumulator = NewZeroed(kFrameLength);
    binIndex = NewZeroed(kBinCount);
    for (int k = 0; k < kBinCount; ++k) binIndex[k] = k;
    window = NewZeroed(kFrameLength);
    VecSet(1.0, window, kFrameLength);
    HannWindowInPlace(window, kFrameLength);
    VecSqrtInPlace(window, kFrameLength);
  } catch (...) {
    this->~PitchShifter();
    throw;
  }
}

PitchShifter::~PitchShifter() {
  delete[] fftWork;
  fftWork = nullptr;
  Release(fftBuffer);
  Release(window);
  Release(inputFrame);
  Release(outputAccumulator);
  Release(magnitude);
  Release(frequency);
  Release(synthesisMagnitude);
  Release(synthesisFrequency);
  Release(previousPhase);
  Release(binIndex);
  Release(scratch);
  Release(synthesisPhase);
}

void PitchShifter::ClearState() {
  VecZero(fftBuffer, kFrameLength);
  VecZero(inputFrame, kFrameLength);
  VecZero(outputAccumulator, kFrameLength);
  VecZero(magnitude, kBinCount);
  VecZero(frequency, kBinCount);
  VecZero(synthesisMagnitude, kBinCount);
  VecZero(synthesisFrequency, kBinCount);
  VecZero(previousPhase, kBinCount);
  VecZero(synthesisPhase, kBinCount);
}

}  // namespace sparvelune
