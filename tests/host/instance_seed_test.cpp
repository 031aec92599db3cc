// The seed rule: a given seed is used as it is and reproduces a render; 0 draws a fresh one.
#include "host/instance_seed.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "host/host.h"
#include "host/pin_buffer.h"
#include "sdk/parameters.h"
#include "support/linked_module.h"

namespace sparvelune::host {
namespace {

// One second of a render of a steady tone with short delays and many grains, after Start and
// the seed.
std::vector<double> Render(const Module& module, uint32_t seed) {
  Host host(module);
  Instance instance(host);
  double delay[2] = {20.0, 80.0};
  instance->SetParameter(ParamInputDelayRange, delay, 0);
  double gain[2] = {-24.0, 0.0};
  instance->SetParameter(ParamGainRange, gain, 0);
  double rate = 400.0;
  instance->SetParameter(ParamGrainsPerSecond, &rate, 0);
  instance->Start();
  SeedInstance(*instance.get(), seed);
  Frame frame(SampleFormat::Int16, SampleFormat::Int16, 512);
  std::vector<double> output;
  for (int32_t n = 0; n < 44100; n += 512) {
    for (int32_t i = 0; i < 512; ++i) frame.input.Set(i, (n + i) % 100 < 50 ? 8000.0 : -8000.0);
    frame.Process(instance.get(), 512);
    for (int32_t i = 0; i < 512; ++i) output.push_back(frame.left.Get(i));
  }
  return output;
}

TEST(InstanceSeed, AGivenSeedReproducesTheRenderAndZeroDrawsAFreshOne) {
  EXPECT_EQ(ChooseSeed(1), 1u);
  EXPECT_EQ(ChooseSeed(4294967295u), 4294967295u);
  std::set<uint32_t> fresh;
  for (int i = 0; i < 8; ++i) fresh.insert(ChooseSeed(0));
  EXPECT_GE(fresh.size(), 7u);  // two equal draws in eight are a one in 10^8 chance

  const Module module = testing::LinkedModule();
  const std::vector<double> first = Render(module, 1234);
  EXPECT_EQ(Render(module, 1234), first);
  EXPECT_NE(Render(module, 1235), first);
}

}  // namespace
}  // namespace sparvelune::host
