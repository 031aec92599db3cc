// The output stages, block by block.
#include "tools/sparvelune/output_chain.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tools/sparvelune/errors.h"

namespace sparvelune::tools {
namespace {

constexpr size_t kReplayFrames = 8192;

}  // namespace

OutputChain::OutputChain(OutputFile& file, const LevelOptions& level, int32_t effectRate,
                         int32_t outputRate)
    : output(file), options(level), gain(DbToFactor(level.gainDb)) {
  if (HoldsFloats(file.format())) {
    floatLargest = (file.format() & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT
                       ? double(std::numeric_limits<float>::max())
                       : std::numeric_limits<double>::max();
  }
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

// libsndfile converts doubles to floats without a guard, so a value beyond the float range
// would reach a float file as an infinity, and NaN and infinities would reach any float file
// as they are. Each sample is made one the file's type holds, with the rule of the effect's
// own float outputs: finite beyond the range is held at the largest value of its sign, not
// finite is 0. (Only a huge input passed on dry, the gain, or the rate conversion of such
// values can get there: the effect's own outputs stay far inside the float range.)
void OutputChain::FitFloatRange(std::vector<double>& interleaved) {
  const double largest = floatLargest;
  for (double& sample : interleaved) {
    if (std::fabs(sample) <= largest) continue;  // NaN fails
    if (std::isfinite(sample)) {
      sample = sample < 0.0 ? -largest : largest;
      ++result.beyondRange;
    } else {
      sample = 0.0;
      ++result.notFinite;
    }
  }
}

void OutputChain::ToFile(std::vector<double>& interleaved) {
  if (floatLargest > 0.0) FitFloatRange(interleaved);
  const size_t size = interleaved.size();
  const double* samples = interleaved.data();
  double peak = result.peak;
  int64_t overFull = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Eight lanes of maxima (so that no maximum waits for the one before) and two of counts: a
  // maximum is the same in any order, and a NaN never wins (the maximum of a pair with a NaN
  // is its second value, the running peak).
  constexpr size_t kVectors = 4;
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d one = _mm_set1_pd(1.0);
  __m128d peaks[kVectors];
  for (__m128d& lanes : peaks) lanes = _mm_set1_pd(peak);
  __m128i counts = _mm_setzero_si128();
  for (; i + 2 * kVectors <= size; i += 2 * kVectors) {
    for (size_t v = 0; v < kVectors; ++v) {
      const __m128d magnitude = _mm_andnot_pd(sign, _mm_loadu_pd(samples + i + 2 * v));
      peaks[v] = _mm_max_pd(magnitude, peaks[v]);
      // A comparison that holds is all ones, -1 as an integer.
      counts = _mm_sub_epi64(counts, _mm_castpd_si128(_mm_cmpgt_pd(magnitude, one)));
    }
  }
  const __m128d highest =
      _mm_max_pd(_mm_max_pd(peaks[0], peaks[1]), _mm_max_pd(peaks[2], peaks[3]));
  double lanes[2];
  int64_t laneCounts[2];
  _mm_storeu_pd(lanes, highest);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(laneCounts), counts);
  peak = std::max(lanes[0], lanes[1]);
  overFull = laneCounts[0] + laneCounts[1];
#endif
  for (; i < size; ++i) {
    const double magnitude = std::fabs(samples[i]);
    peak = std::max(peak, magnitude);
    overFull += magnitude > 1.0 ? 1 : 0;
  }
  result.peak = peak;
  result.overFull += overFull;
  const auto frames = static_cast<int64_t>(interleaved.size() / 2);
  output.WriteInterleaved(interleaved.data(), frames);
  result.frames += frames;
}

}  // namespace sparvelune::tools
