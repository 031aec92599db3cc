// Loading the built module by path, as the host application does.
#include "host/module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "host/host.h"

namespace sparvelune::host {
namespace {

TEST(Module, LoadsTheBuiltModuleByPathAndFindsTheThreeExports) {
  Module module = Module::Load(SPARVELUNE_MODULE_PATH);
  ASSERT_NE(nullptr, module.defProps);
  ASSERT_NE(nullptr, module.loadEffect);
  ASSERT_NE(nullptr, module.unLoadEffect);

  // Room for the ten letters of the name and the terminator, with one byte to spare.
  char name[12];
  int32_t value = 0;
  module.defProps(name, &value, nullptr);
  EXPECT_STREQ("Sparvelune", name);

  // Declared after the module, so the instance and the host are destroyed before it.
  Host host(module);
  Instance effect(host);
  ASSERT_NE(nullptr, effect.get());
  char effectName[12];
  effect->GetEffectName(effectName);
  EXPECT_STREQ("Sparvelune", effectName);
  // Loading accounts for these three calls; asking for the name must add none.
  EXPECT_EQ(3u, host.calls().size());
}

TEST(Module, AMissingModuleIsAnErrorNamingThePath) {
  try {
    Module::Load("/nonexistent/libnothing.so");
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    // Looks just for the path, so the rest of the message may change freely.
    EXPECT_NE(nullptr, std::strstr(error.what(), "/nonexistent/libnothing.so"));
  }
}

}  // namespace
}  // namespace sparvelune::host
