// Converting the output's rate with libsoxr.
#include "tools/sparvelune/resampler.h"

#include <soxr.h>

#include <cmath>

#include "tools/sparvelune/errors.h"

namespace sparvelune::tools {

// Converts interleaved stereo doubles with one soxr stream whose state carries over from call to
// call. Process appends whatever the filter has ready, which may lag behind the input, and Flush,
// called after the last block, brings the total to the rounded length the ratio asks for. The two
// share the running frame counts.
Resampler::Resampler(int32_t inputRate, int32_t outputRate)
    : ratio(static_cast<double>(outputRate) / inputRate) {
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  converter = soxr_create(inputRate, outputRate, 2, &error, &io, &quality, &runtime);
  if (error != nullptr || converter == nullptr) {
    throw Failure("cannot convert " + std::to_string(inputRate) + " Hz to " +
                  std::to_string(outputRate) + " Hz: " + (error != nullptr ? error : "no memory"));
  }
}

Resampler::~Resampler() { soxr_delete(converter); }

void Resampler::Process(const double* interleaved, int64_t count, std::vector<double>& out) {
  framesIn += count;
  size_t done = 0;
  while (done < static_cast<size_t>(count)) {
    // Expected output plus 64 spare frames: 8192 frames from 44100 to 48000 Hz need 8917, so room
    // is 8981.
    const size_t room = static_cast<size_t>(std::ceil((count - done) * ratio)) + 64;
    scratch.resize(room * 2);
    size_t used = 0, made = 0;
    soxr_process(converter, interleaved + 2 * done, static_cast<size_t>(count) - done, &used,
                 scratch.data(), room, &made);
    out.insert(out.end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(2 * made));
    framesOut += static_cast<int64_t>(made);
    done += used;
    // Without progress on either side the loop would never end.
    if (used == 0 && made == 0) break;
  }
}

void Resampler::Flush(std::vector<double>& out) {
  // Computed from the total, so rounding does not add up over blocks: 1000 frames at that ratio
  // give 1088.
  const auto wanted = static_cast<int64_t>(std::llround(static_cast<double>(framesIn) * ratio));
  scratch.resize(2 * 4096);
  while (framesOut < wanted) {
    size_t made = 0;
    // A null input tells soxr that the stream has ended.
    soxr_process(converter, nullptr, 0, nullptr, scratch.data(), 4096, &made);
    if (made == 0) break;
    const auto take =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(made), wanted - framesOut));
    out.insert(out.end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(2 * take));
    framesOut += static_cast<int64_t>(take);
  }
  // The filter's tail is shorter than its delay only for inputs of a few samples: pad.
  for (; framesOut < wanted; ++framesOut) out.insert(out.end(), {0.0, 0.0});
}

}  // namespace sparvelune::tools
