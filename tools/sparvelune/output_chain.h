// The stages between the effect's outputs and the file: gain, the rate conversion, the soft
// limiter, and peak normalisation, which holds the whole render in a temporary file of doubles
// until its peak is known. Counts what full scale did to the samples written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "tools/sparvelune/audio_file.h"
#include "tools/sparvelune/level.h"
#include "tools/sparvelune/resampler.h"

namespace sparvelune::tools {

struct OutputLevels {
  double peak = 0.0;     // the largest magnitude written, before the file's clipping
  int64_t overFull = 0;  // samples above full scale (clipped unless the file holds floats)
  // In a float file: samples beyond its type's range, written as its largest value of their
  // sign, and samples that were not numbers or infinite, written as 0.
  int64_t beyondRange = 0;
  int64_t notFinite = 0;
  int64_t frames = 0;  // frames written
  double normalizeGain = 1.0;
};

class OutputChain {
 public:
  // effectRate is the rate the effect ran at; file is open at outputRate.
  OutputChain(OutputFile& file, const LevelOptions& level, int32_t effectRate, int32_t outputRate);
  ~OutputChain();
  OutputChain(const OutputChain&) = delete;
  OutputChain& operator=(const OutputChain&) = delete;

  void Write(const double* left, const double* right, int64_t count);
  // Writes what the stages still hold. Throws Failure naming the output.
  void Finish();
  const OutputLevels& levels() const { return result; }

 private:
  void Limit(std::vector<double>& interleaved) const;
  void Emit(std::vector<double>& interleaved);  // to the held render or to the file
  void ToFile(std::vector<double>& interleaved);
  void FitFloatRange(std::vector<double>& interleaved);

  OutputFile& output;
  LevelOptions options;
  double gain;
  std::unique_ptr<Resampler> resampler;
  std::FILE* held = nullptr;  // the render before normalisation
  double heldPeak = 0.0;
  std::vector<double> block, converted;
  OutputLevels result;
  double floatLargest = 0.0;  // the largest value the file's float type holds; 0: no floats
};

}  // namespace sparvelune::tools
