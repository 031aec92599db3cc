// With the same input, settings and seed, Sparvelune.vst3 in our VST3 host renders exactly
// what `sparvelune render --seed N` writes: sample for sample, for both classes (the stereo
// one from a two-channel file, which the renderer mixes to the same mean), the values sent as
// parameter changes in the first block.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/plugin_state.h"
#include "host/plugin_values.h"
#include "vst3_host.h"

namespace sparvelune::testing {
namespace {

constexpr int kRate = 44100;

struct Setting {
  const char* key;        // as the renderer's --set takes it
  v3_param_id low, high;  // the plug-in's parameters (high 0 for a single value)
  double lowValue, highValue;
};

const Setting kSettings[] = {
    {"delay", 50, 51, 40.0, 400.0},    {"duration", 90, 91, 10.0, 35.0},
    {"pitch", 60, 61, -5.0, 7.0},      {"pan", 40, 41, -80.0, 60.0},
    {"gain", 30, 31, -9.0, -1.0},      {"grains-per-second", 150, 0, 350.0, 0.0},
    {"max-grains", 100, 0, 24.0, 0.0}, {"mix", 130, 0, 0.4, 0.0},
    {"feedback", 120, 0, 0.3, 0.0},    {"correlation", 110, 0, 0.25, 0.0},
};

std::vector<std::vector<float>> MakeInput(int channels) {
  std::vector<std::vector<float>> input(static_cast<size_t>(channels),
                                        std::vector<float>(static_cast<size_t>(kRate)));
  uint32_t state = 777;
  for (size_t i = 0; i < size_t(kRate); ++i) {
    for (int c = 0; c < channels; ++c) {
      state = state * 1664525u + 1013904223u;
      const double noise = double(state >> 8) / double(1u << 24) * 2.0 - 1.0;
      input[size_t(c)][i] =
          static_cast<float>(0.3 * std::sin(0.02 * double(i) * (c + 1)) + 0.1 * noise);
    }
  }
  return input;
}

void WriteWav(const std::string& path, const std::vector<std::vector<float>>& input) {
  SF_INFO info{};
  info.samplerate = kRate;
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

Vst3Output ReadWav(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  Vst3Output out;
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

// The class with this many input channels.
v3_class_info_2 ClassOf(const Vst3Library& library, int channels) {
  v3_class_info_2 info{};
  auto* factory2 = reinterpret_cast<v3_plugin_factory_2**>(library.factory());
  library.table()->v2.get_class_info_2(factory2, channels == 2 ? 1 : 0, &info);
  return info;
}

class Vst3RenderTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("sparvelune-vst3-render-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

TEST_P(Vst3RenderTest, RendersWhatTheRendererWritesWithTheSameSeed) {
  const int channels = GetParam();
  const auto input = MakeInput(channels);
  const std::string in = (folder / "in.wav").string(), out = (folder / "out.wav").string();
  WriteWav(in, input);
  constexpr uint32_t kSeed = 31337;
  std::string command = std::string(SPARVELUNE_RENDERER) + " render '" + in + "' -o '" + out +
                        "' --bits float --tail 0 --quiet --frame 512 --seed " +
                        std::to_string(kSeed);
  for (const Setting& s : kSettings) {
    command += " --set " + std::string(s.key) + "=" + Text(s.lowValue);
    if (s.high != 0) command += ":" + Text(s.highValue);
  }
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const Vst3Output expected = ReadWav(out);
  ASSERT_EQ(expected.left.size(), input[0].size());

  Vst3Library library(SPARVELUNE_VST3_FILE);
  Vst3TestHost testHost;
  const v3_class_info_2 kind = ClassOf(library, channels);
  Vst3Instance instance(library, testHost, kind.class_id);
  // A host brings a plug-in's values before activation through its state.
  host::ValueSet values = host::DefaultValueSet();
  const auto set = [&values](v3_param_id id, double value) {
    values[static_cast<size_t>(host::PositionOfId(id))] = value;
  };
  for (const Setting& s : kSettings) {
    set(s.low, s.lowValue);
    if (s.high != 0) set(s.high, s.highValue);
  }
  set(1000, kSeed);
  ASSERT_EQ(instance.Load(host::EncodeState(values)), kResultOk);
  ASSERT_EQ(instance.Setup(kRate, 512), kResultOk);
  ASSERT_EQ(instance.Activate(true), kResultOk);
  // Blocks of another length than the renderer's frames: the output does not depend on them.
  const Vst3Output rendered = RenderBlocks(instance, input, 333);
  size_t differing = 0;
  for (size_t i = 0; i < expected.left.size(); ++i) {
    differing += rendered.left[i] != expected.left[i] || rendered.right[i] != expected.right[i];
  }
  EXPECT_EQ(differing, 0u) << "of " << expected.left.size() << " samples";
  double grains = 0.0;
  for (size_t i = 0; i < expected.left.size(); ++i) {
    grains += std::fabs(double(expected.left[i]) - double(expected.right[i]));
  }
  EXPECT_GT(grains, 1.0);  // panned grains: the channels differ
}

INSTANTIATE_TEST_SUITE_P(BothPlugIns, Vst3RenderTest, ::testing::Values(1, 2));

}  // namespace
}  // namespace sparvelune::testing
