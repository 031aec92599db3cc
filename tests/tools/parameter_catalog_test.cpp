// The catalog the command reads from the parameter table is what the effect tells a host: the
// parameters a fresh instance registers, with their names, kinds and bounds, and the values it
// reports before any is set.
#include "tools/sparvelune/parameter_catalog.h"

#include <gtest/gtest.h>

#include "host/host.h"
#include "tools/sparvelune/effect_module.h"

namespace sparvelune::tools {
namespace {

TEST(ParameterCatalogTest, HoldsWhatAFreshInstanceRegistersAndReports) {
  const ParameterCatalog catalog = ParameterCatalog::Discover();
  host::HostConfig config;
  config.record = false;
  host::Host host(EffectModule(), config);
  host::Instance instance(host);
  ASSERT_NE(instance.get(), nullptr);
  instance->RegisterParameters();

  ASSERT_EQ(catalog.parameters().size(), host.parameters().size());
  for (size_t i = 0; i < catalog.parameters().size(); ++i) {
    EXPECT_EQ(catalog.parameters()[i].index, static_cast<int32_t>(i));  // in index order
  }
  for (const host::RegisteredParameter& registered : host.parameters()) {
    const int32_t index = registered.descriptor.index;
    ASSERT_TRUE(index >= 0 && index < static_cast<int32_t>(catalog.parameters().size()));
    const ParameterInfo& info = catalog.parameters()[static_cast<size_t>(index)];
    SCOPED_TRACE(registered.name);
    EXPECT_EQ(info.name, registered.name);
    EXPECT_EQ(info.kind, registered.descriptor.kind);
    if (info.kind == KindDouble || info.kind == KindInteger) {
      EXPECT_TRUE(info.hasLimits);
      EXPECT_EQ(info.minimum, registered.bounds.minimum);
      EXPECT_EQ(info.maximum, registered.bounds.maximum);
    }
    EXPECT_EQ(info.hasLimits, info.kind != KindSwitch && info.kind != KindPinType);
    EXPECT_TRUE(info.defaultValue == ReadValue(instance.get(), info));
    EXPECT_EQ(&catalog.Find(info.shortName), &info);
  }
}

}  // namespace
}  // namespace sparvelune::tools
