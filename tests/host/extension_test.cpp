// The in-process interface: handed out by the Host for the linked effect's instances only,
// and each of its operations reaching the instance it belongs to.
#include "sdk/extension.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/host.h"
#include "host/instance_seed.h"
#include "host/pin_buffer.h"
#include "sdk/parameters.h"
#include "support/linked_module.h"

namespace sparvelune::host {
namespace {

TEST(Extension, OnlyInstancesMadeByTheExtendedFactoryHaveOneAndOnlyWhileLoaded) {
  const Module linked = testing::LinkedModule();
  const Module plain = Module::Linked(&VXZOLKDefProps, &LoadEffect, &UnLoadEffect);
  const Module loaded = Module::Load(SPARVELUNE_MODULE_PATH);
  Host linkedHost(linked);
  Host plainHost(plain);
  Host loadedHost(loaded);
  Instance first(linkedHost);
  Instance second(linkedHost);
  Instance fromPlain(plainHost);
  Instance fromFile(loadedHost);

  ASSERT_NE(ExtensionOf(first.get()), nullptr);
  EXPECT_NE(ExtensionOf(first.get()), ExtensionOf(second.get()));
  EXPECT_EQ(ExtensionOf(fromPlain.get()), nullptr);
  EXPECT_EQ(ExtensionOf(fromFile.get()), nullptr);
  EXPECT_EQ(ExtensionOf(nullptr), nullptr);
  EXPECT_FALSE(SeedInstance(*fromPlain.get(), 7));
  EXPECT_FALSE(SeedInstance(*fromFile.get(), 7));

  // Seeding reaches the instance it was asked for and no other.
  first->Start();
  second->Start();
  ASSERT_TRUE(SeedInstance(*first.get(), 1234));
  ASSERT_TRUE(SeedInstance(*second.get(), 99));
  EXPECT_EQ(ExtensionOf(first.get())->RandomState(), 1234u);
  EXPECT_EQ(ExtensionOf(second.get())->RandomState(), 99u);

  VXEffect* unloaded = linkedHost.Load();
  ASSERT_NE(ExtensionOf(unloaded), nullptr);
  linkedHost.Unload(unloaded);
  EXPECT_EQ(ExtensionOf(unloaded), nullptr);  // the address is only compared
}

// The first frame after Start plays no grain that holds a nonzero sample: every grain window
// lies at least the input delay's low bound (500 ms) back, in the zeroed history. So each
// output is the dry mix alone, which DryMix must give bit for bit.
TEST(Extension, DryMixIsWhatEachOutputCarriesWhileNoGrainSounds) {
  const Module module = testing::LinkedModule();
  Host host(module);
  VXEffect* effect = LoadWithPinFormat(host, SampleFloat64, 512);
  const EffectExtension* extension = ExtensionOf(effect);
  ASSERT_NE(extension, nullptr);
  const double inf = std::numeric_limits<double>::infinity();
  const double dry[] = {0.25,  -0.75,  1e-310, -0.0, 12345.678,
                        1e308, -1e308, inf,    -inf, std::nan("")};
  constexpr int32_t kCases = sizeof dry / sizeof dry[0];
  for (double mix : {0.0, 1e-17, 0.3, 1.0 / 3.0, 1.0}) {
    effect->SetParameter(ParamMix, &mix, 0);
    effect->Start();
    Frame frame(SampleFormat::Float64, SampleFormat::Float64, 512);
    for (int32_t i = 0; i < 512; ++i) frame.input.Set(i, dry[i % kCases]);
    frame.Process(effect, 512);
    for (int32_t i = 0; i < 512; ++i) {
      const double expected = extension->DryMix(dry[i % kCases], mix);
      ASSERT_EQ(frame.left.Get(i), expected) << "mix " << mix << " dry " << dry[i % kCases];
      ASSERT_EQ(frame.right.Get(i), expected) << "mix " << mix << " dry " << dry[i % kCases];
    }
  }
  EXPECT_EQ(extension->DryMix(0.5, 1.0), 0.25);
  EXPECT_EQ(extension->DryMix(std::nan(""), 1.0), 0.0);
  host.Unload(effect);
}

}  // namespace
}  // namespace sparvelune::host
