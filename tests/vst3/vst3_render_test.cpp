// With the same input, settings and seed, Sparvelune.vst3 in our VST3 host renders exactly
// what `sparvelune render --seed N` writes: sample for sample, for both classes (the stereo
// one from a two-channel file, which the renderer mixes to the same mean), the values sent as
// parameter changes in the first block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/plugin_state.h"
#include "host/plugin_values.h"
#include "support/renderer_comparison.h"
#include "vst3_host.h"

namespace sparvelune::testing {
namespace {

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
  const auto input = ComparisonInput(channels);
  const StereoSamples expected = RendererOutput(SPARVELUNE_RENDERER, folder, input);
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
  for (const RendererSetting& s : kRendererSettings) {
    set(s.low, s.lowValue);
    if (s.high != 0) set(s.high, s.highValue);
  }
  set(kSeedParameterId, kComparisonSeed);
  ASSERT_EQ(instance.Load(host::EncodeState(values)), kResultOk);
  ASSERT_EQ(instance.Setup(kComparisonRate, 512), kResultOk);
  ASSERT_EQ(instance.Activate(true), kResultOk);
  // Blocks of another length than the renderer's frames: the output does not depend on them.
  ExpectSameRender(RenderBlocks(instance, input, 333), expected);
}

INSTANTIATE_TEST_SUITE_P(BothPlugIns, Vst3RenderTest, ::testing::Values(1, 2));

}  // namespace
}  // namespace sparvelune::testing
