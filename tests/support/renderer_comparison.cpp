/*
 * Produces a reference render by running the renderer as a separate process, then checks another
 * render against it. The input is a deterministic signal, written as a float WAV into the caller's
 * folder; the settings table becomes the command line, and the resulting WAV is split into left
 * and right samples. The final check requires exact equality, so input, seed, settings and frame
 * size must stay the same for both renders.
 */
#include "support/renderer_comparison.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace sparvelune::testing {
namespace {

// Needs at least one channel, and every channel at least as long as the first, whose length sets
// the frame count. Float samples reach the renderer without being rounded to integers.
void WriteWav(const std::string& path, const std::vector<std::vector<float>>& input) {
  SF_INFO info{};
  info.samplerate = kComparisonRate;
  info.channels = static_cast<int>(input.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  std::vector<float> interleaved;
  for (size_t i = 0; i < input[0].size(); ++i) {
    for (const auto& channel : input) interleaved.push_back(channel[i]);
  }
  sf_writef_float(file, interleaved.data(), sf_count_t(input[0].size()));
  sf_close(file);
}

// Gives empty samples when the file cannot be opened or is not stereo.
StereoSamples ReadWav(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  StereoSamples out;
  if (file == nullptr || info.channels != 2) return out;
  std::vector<float> interleaved(size_t(info.frames) * 2);
  sf_readf_float(file, interleaved.data(), info.frames);
  sf_close(file);
  for (size_t i = 0; i < size_t(info.frames); ++i) {
    out.left.push_back(interleaved[2 * i]);
    out.right.push_back(interleaved[2 * i + 1]);
  }
  return out;
}

std::string Text(double value) {
  std::ostringstream text;
  text << value;  // the settings are short decimals: 24, 0.4, -5
  return text.str();
}

}  // namespace

std::vector<std::vector<float>> ComparisonInput(int channels) {
  std::vector<std::vector<float>> input(static_cast<size_t>(channels),
                                        std::vector<float>(static_cast<size_t>(kComparisonRate)));
  uint32_t state = 777;
  for (size_t i = 0; i < size_t(kComparisonRate); ++i) {
    for (int c = 0; c < channels; ++c) {
      // Unsigned wraparound is the generator's modulus. The top 24 bits map to [-1, 1): the first
      // state, 2307240148, gives 9012656 / 2^24, so noise is about 0.0744. Channels draw in turn
      // from one state, so their noise differs.
      state = state * 1664525u + 1013904223u;
      const double noise = double(state >> 8) / double(1u << 24) * 2.0 - 1.0;
      input[size_t(c)][i] =
          static_cast<float>(0.3 * std::sin(0.02 * double(i) * (c + 1)) + 0.1 * noise);
    }
  }
  return input;
}

StereoSamples RendererOutput(const std::string& renderer, const std::filesystem::path& folder,
                             const std::vector<std::vector<float>>& input) {
  const std::string in = (folder / "in.wav").string(), out = (folder / "out.wav").string();
  WriteWav(in, input);
  std::string command = renderer + " render '" + in + "' -o '" + out +
                        "' --bits float --tail 0 --quiet --frame 512 --seed " +
                        std::to_string(kComparisonSeed);
  for (const RendererSetting& s : kRendererSettings) {
    command += " --set " + std::string(s.key) + "=" + Text(s.lowValue);
    // A zero high id marks a single value: delay becomes "delay=40:400", mix just "mix=0.4".
    if (s.high != 0) command += ":" + Text(s.highValue);
  }
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "failed: " << command;
    return {};
  }
  return ReadWav(out);
}

void ExpectSameRender(const StereoSamples& rendered, const StereoSamples& expected) {
  ASSERT_EQ(rendered.left.size(), expected.left.size());
  size_t differing = 0;
  for (size_t i = 0; i < expected.left.size(); ++i) {
    differing += rendered.left[i] != expected.left[i] || rendered.right[i] != expected.right[i];
  }
  EXPECT_EQ(differing, 0u) << "of " << expected.left.size() << " samples";
  double grains = 0.0;
  for (size_t i = 0; i < expected.left.size(); ++i) {
    // Identical channels, silence included, sum to exactly 0 and fail the check below.
    grains += std::fabs(double(expected.left[i]) - double(expected.right[i]));
  }
  EXPECT_GT(grains, 1.0);  // panned grains: the channels differ
}

}  // namespace sparvelune::testing
