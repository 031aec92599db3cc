// With the same input, settings and seed, sparvelune.clap in our CLAP host renders exactly
// what `sparvelune render --seed N` writes: sample for sample, for both plug-ins (the stereo
// one from a two-channel file, which the renderer mixes to the same mean).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "clap_host.h"
#include "support/renderer_comparison.h"

namespace sparvelune::testing {
namespace {

class ClapRenderTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("sparvelune-clap-render-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

TEST_P(ClapRenderTest, RendersWhatTheRendererWritesWithTheSameSeed) {
  const std::string id = GetParam();
  const int channels = id == "sparvelune.stereo" ? 2 : 1;
  const auto input = ComparisonInput(channels);
  const StereoSamples expected = RendererOutput(SPARVELUNE_RENDERER, folder, input);
  ASSERT_EQ(expected.left.size(), input[0].size());

  ClapLibrary library(SPARVELUNE_CLAP_FILE);
  ClapTestHost host;
  ClapInstance instance(library, host, id.c_str());
  EventList values;
  for (const RendererSetting& s : kRendererSettings) {
    values.Add(0, s.low, s.lowValue);
    if (s.high != 0) values.Add(0, s.high, s.highValue);
  }
  values.Add(0, kSeedParameterId, kComparisonSeed);
  instance.Flush(values);
  ASSERT_TRUE(instance.Activate(kComparisonRate, 512));
  // Blocks of another length than the renderer's frames: the output does not depend on them.
  ExpectSameRender(RenderBlocks(instance, input, 333), expected);
}

INSTANTIATE_TEST_SUITE_P(BothPlugIns, ClapRenderTest,
                         ::testing::Values("sparvelune", "sparvelune.stereo"));

}  // namespace
}  // namespace sparvelune::testing
