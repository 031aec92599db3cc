// The exports and the life of an instance, as a host sees them.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "host/host.h"
#include "sdk/exports.h"
#include "support/linked_module.h"

namespace sparvelune {
namespace {

using host::Host;
using host::HostCall;

TEST(DefProps, WritesNameValueAndFourPropertiesLeavingElementTwo) {
  std::array<char, 16> name;
  name.fill('\x55');
  int32_t value = 0;
  int32_t properties[5] = {-1, -1, 0x1234, -1, -1};

  VXZOLKDefProps(name.data(), &value, properties);

  EXPECT_EQ(0, std::memcmp(name.data(), "Sparvelune\0\0", 12));
  for (size_t i = 12; i < name.size(); ++i) EXPECT_EQ('\x55', name[i]) << "byte " << i;
  EXPECT_EQ(75, value);
  EXPECT_EQ(1, properties[0]);
  EXPECT_EQ(2, properties[1]);
  EXPECT_EQ(0x1234, properties[2]);
  EXPECT_EQ(7, properties[3]);
  EXPECT_EQ(1, properties[4]);
}

TEST(DefProps, NullPropertiesWritesOnlyNameAndValue) {
  char name[12];
  int32_t value = 0;
  VXZOLKDefProps(name, &value, nullptr);
  EXPECT_STREQ("Sparvelune", name);
  EXPECT_EQ(75, value);
}

TEST(UnLoadEffect, NullIsIgnoredAndAnswersOne) { EXPECT_EQ(1, UnLoadEffect(nullptr)); }

class Lifecycle : public ::testing::Test {
 protected:
  host::Module module = testing::LinkedModule();
  Host host{module};
};

TEST_F(Lifecycle, ConstructionAsksFrameSizeThenRateThenStreamFormat) {
  VXEffect* effect = host.Load();
  ASSERT_NE(nullptr, effect);
  const std::vector<HostCall>& calls = host.calls();
  ASSERT_EQ(3u, calls.size());

  struct Expected {
    int32_t code, a;
    intptr_t b;
  };
  const Expected expected[] = {{GetHostProperty, 0, 1}, {GetHostProperty, 1, 1}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(effect, calls[i].effect);
    EXPECT_EQ(expected[i].code, calls[i].code);
    EXPECT_EQ(expected[i].a, calls[i].a);
    EXPECT_EQ(expected[i].b, calls[i].b);
  }
  EXPECT_EQ(effect, calls[2].effect);
  EXPECT_EQ(GetStreamFormat, calls[2].code);
  EXPECT_EQ(0, calls[2].a);
  EXPECT_EQ(std::vector<uint8_t>(60, 0), calls[2].record) << "the record arrives zeroed";
  host.Unload(effect);
}

TEST_F(Lifecycle, BaseMembersHoldTheHostValuesUntouched) {
  VXEffect* effect = host.Load(0x12345678, -7);
  EXPECT_EQ(&Host::Callback, effect->hostCallback);
  EXPECT_EQ(0, effect->baseFlag);
  EXPECT_EQ(0x12345678, effect->hostValueA);
  EXPECT_EQ(0, effect->baseWord1);
  EXPECT_EQ(0, effect->baseWord2);
  EXPECT_EQ(-7, effect->hostValueB);
  EXPECT_EQ(2, effect->baseWord3);

  effect->Start();
  effect->FrameSizeChanged(64, 1);
  effect->SampleRateChanged(48000, 1);
  for (const HostCall& call : host.calls()) {
    EXPECT_EQ(effect, call.effect) << "code " << call.code;
    EXPECT_NE(0x12345678, call.a);
    EXPECT_NE(-7, call.b);
  }
  host.Unload(effect);
}

TEST_F(Lifecycle, EffectNameIsTwelveBytes) {
  host::Instance effect(host);
  std::array<char, 16> name;
  name.fill('\x55');
  effect->GetEffectName(name.data());
  EXPECT_EQ(0, std::memcmp(name.data(), "Sparvelune\0\0", 12));
  EXPECT_EQ('\x55', name[12]);
}

// A host that calls back into the object from inside construction reaches PlugIn's own
// operations, not the base defaults.
TEST_F(Lifecycle, CallsFromInsideConstructionReachThePlugIn) {
  std::array<char, 12> name{};
  host.SetObserver([&](const HostCall& call) {
    if (call.code == GetStreamFormat) call.effect->GetEffectName(name.data());
  });
  host::Instance effect(host);
  EXPECT_STREQ("Sparvelune", name.data());
}

TEST_F(Lifecycle, PlugInForwardsCodesTwoAndThreeAsCodes129And130) {
  host.config().answerCode129 = 41;
  host.config().answerCode130 = 42;
  host::Instance effect(host);
  host.ClearCalls();

  EXPECT_EQ(41, effect->SendHostCode2(5, 7));
  EXPECT_EQ(42, effect->SendHostCode3(5, 7));

  ASSERT_EQ(2u, host.calls().size());
  EXPECT_EQ(HostCode129, host.calls()[0].code);
  EXPECT_EQ(HostCode130, host.calls()[1].code);
  for (const HostCall& call : host.calls()) {
    EXPECT_EQ(0, call.a);
    EXPECT_EQ(0, call.b);
  }
}

TEST_F(Lifecycle, DestroyingThroughSlotZeroReleasesTheInstance) {
  VXEffect* effect = host.Load();
  effect->DeletingDestructor(1);  // the sanitizer build reports a leak if memory were kept
}

}  // namespace
}  // namespace sparvelune
