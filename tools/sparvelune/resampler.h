// Sample-rate conversion of the stereo output with libsoxr at its very-high-quality setting:
// a linear-phase filter that keeps the band to 95 % of the lower Nyquist frequency with 175 dB
// of rejection beyond, single-threaded so that a render is the same every time.
#pragma once

#include <cstdint>
#include <vector>

struct soxr;

namespace sparvelune::tools {

class Resampler {
 public:
  // Throws Failure when libsoxr refuses the rates.
  Resampler(int32_t inputRate, int32_t outputRate);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Converts count interleaved stereo frames; appends what is ready to out (interleaved).
  void Process(const double* interleaved, int64_t count, std::vector<double>& out);
  // Appends the rest: after it the output holds round(input frames x outputRate / inputRate)
  // frames in all.
  void Flush(std::vector<double>& out);

 private:
  soxr* converter = nullptr;
  double ratio;
  int64_t framesIn = 0;
  int64_t framesOut = 0;
  std::vector<double> scratch;
};

}  // namespace sparvelune::tools
