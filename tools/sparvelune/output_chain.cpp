// The output stages, block by block.
#include "tools/sparvelune/output_chain.h"

#include <algorithm>
#include <cmath>

#include "tools/sparvelune/errors.h"

namespace sparvelune::tools {
namespace {

constexpr size_t kReplayFrames = 8192;

}  // namespace

OutputChain::OutputChain(OutputFile& file, const LevelOptions& level, int32_t effectRate,
                         int32_t outputRate)
    : output(file), options(level), gain(DbToFactor(level.gainDb)) {
  if (effectRate != outputRate) resampler = std::make_unique<Resampler>(effectRate, outputRate);
  if (options.normalizeDbfs) {
    held = std::tmpfile();
    if (held == nullptr)
      throw Failure(output.path() + ": no room for a temporary file to normalise");
  }
}

OutputChain::~OutputChain() {
  if (held != nullptr) std::fclose(held);
}

void OutputChain::Write(const double* left, const double* right, int64_t count) {
  block.resize(static_cast<size_t>(2 * count));
  for (int64_t i = 0; i < count; ++i) {
    block[static_cast<size_t>(2 * i)] = left[i] * gain;
    block[static_cast<size_t>(2 * i + 1)] = right[i] * gain;
  }
  if (resampler) {
    converted.clear();
    resampler->Process(block.data(), count, converted);
    Emit(converted);
  } else {
    Emit(block);
  }
}

void OutputChain::Finish() {
  if (resampler) {
    converted.clear();
    resampler->Flush(converted);
    Emit(converted);
  }
  if (held == nullptr) return;
  if (heldPeak > 0.0) result.normalizeGain = DbToFactor(*options.normalizeDbfs) / heldPeak;
  if (std::fflush(held) != 0 || std::fseek(held, 0, SEEK_SET) != 0) {
    throw Failure(output.path() + ": cannot read back the temporary file to normalise");
  }
  block.resize(2 * kReplayFrames);
  for (;;) {
    const size_t read = std::fread(block.data(), 2 * sizeof(double), kReplayFrames, held);
    if (read == 0) break;
    block.resize(2 * read);
    for (double& sample : block) sample *= result.normalizeGain;
    ToFile(block);
    block.resize(2 * kReplayFrames);
  }
  if (std::ferror(held)) {
    throw Failure(output.path() + ": cannot read back the temporary file to normalise");
  }
}

void OutputChain::Limit(std::vector<double>& interleaved) const {
  if (!options.limit) return;
  for (double& sample : interleaved) sample = SoftLimit(sample);
}

void OutputChain::Emit(std::vector<double>& interleaved) {
  if (interleaved.empty()) return;
  Limit(interleaved);
  if (held == nullptr) {
    ToFile(interleaved);
    return;
  }
  for (double sample : interleaved) heldPeak = std::max(heldPeak, std::fabs(sample));
  if (std::fwrite(interleaved.data(), sizeof(double), interleaved.size(), held) !=
      interleaved.size()) {
    throw Failure(output.path() + ": no room for the temporary file to normalise");
  }
}

void OutputChain::ToFile(const std::vector<double>& interleaved) {
  // Four running maxima and counts, held in registers: the loop does not wait for one
  // maximum before the next. A maximum is the same in any order (a NaN never wins).
  constexpr size_t kLanes = 4;
  double peak[kLanes] = {result.peak, result.peak, result.peak, result.peak};
  int64_t overFull[kLanes] = {};
  const size_t size = interleaved.size();
  size_t i = 0;
  for (; i + kLanes <= size; i += kLanes) {
    for (size_t lane = 0; lane < kLanes; ++lane) {
      const double magnitude = std::fabs(interleaved[i + lane]);
      peak[lane] = std::max(peak[lane], magnitude);
      overFull[lane] += magnitude > 1.0 ? 1 : 0;
    }
  }
  for (; i < size; ++i) {
    const double magnitude = std::fabs(interleaved[i]);
    peak[0] = std::max(peak[0], magnitude);
    overFull[0] += magnitude > 1.0 ? 1 : 0;
  }
  result.peak = std::max(std::max(peak[0], peak[1]), std::max(peak[2], peak[3]));
  result.overFull += overFull[0] + overFull[1] + overFull[2] + overFull[3];
  const auto frames = static_cast<int64_t>(interleaved.size() / 2);
  output.WriteInterleaved(interleaved.data(), frames);
  result.frames += frames;
}

}  // namespace sparvelune::tools
