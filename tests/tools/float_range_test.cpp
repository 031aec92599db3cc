// Float files hold only what their type can: a sample beyond the range of the file's float
// type is written as its largest value of the sample's sign, one that is not a number or
// infinite (here: a huge input, passed on dry, raised past the double range by --gain) as 0,
// and the warning says what the file holds.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "command_fixture.h"

namespace sparvelune::testing {
namespace {

class FloatRangeTest : public CommandTest {
 protected:
  // A 64-bit float WAV of n samples of value.
  void WriteDoubles(const std::string& name, double value, size_t n) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;
    SNDFILE* file = sf_open(Path(name).c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const std::vector<double> samples(n, value);
    sf_write_double(file, samples.data(), static_cast<sf_count_t>(n));
    sf_close(file);
  }
};

TEST_F(FloatRangeTest, FloatFilesHoldFiniteSamplesWithinTheirType) {
  constexpr double kMaxFloat = std::numeric_limits<float>::max();
  const struct {
    double input;
    const char* bits;
    const char* gain;
    double written;       // every sample of the file, after the input's first grains
    const char* warning;  // part of the warning
  } cases[] = {
      // mix 1, no grain: each output is half the input
      {1e300, "float", "0", kMaxFloat,
       "beyond the range of 32-bit floats, held at the largest float; players clip them"},
      {-1e300, "float", "0", -kMaxFloat, "(peak +770.64 dBFS), kept above it in the float file"},
      {1e300, "double", "60", 5e302, "(peak +6053.98 dBFS), kept above it in the float file;"},
      {1.5e308, "double", "12", 0.0,
       "were not numbers or infinite after the gain or the rate conversion; written as 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.input << " --bits " << c.bits << " --gain " << c.gain);
    WriteDoubles("big.wav", c.input, 4410);
    const CommandResult result = Run({"render",
                                      "big.wav",
                                      "-o",
                                      "out.wav",
                                      "--force",
                                      "--seed",
                                      "1",
                                      "--tail",
                                      "0",
                                      "--pin-format",
                                      "float64",
                                      "--bits",
                                      c.bits,
                                      "--gain",
                                      c.gain,
                                      "--set",
                                      "mix=1",
                                      "--set",
                                      "grains-per-second=0.1",
                                      "--set",
                                      "delay=5000:5000"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find(c.warning), std::string::npos) << result.err;
    const StereoAudio out = ReadStereo("out.wav");
    ASSERT_EQ(out.left.size(), 4410u);
    for (size_t i = 0; i < out.left.size(); ++i) {
      ASSERT_EQ(out.left[i], c.written) << i;
      ASSERT_EQ(out.right[i], c.written) << i;
    }
  }
}

}  // namespace
}  // namespace sparvelune::testing
