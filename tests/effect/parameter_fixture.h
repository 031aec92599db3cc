// A linked effect instance at 48 kHz behind a recording host, with helpers that exchange
// parameter values the way a host does and read back what the effect reported.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host/host.h"
#include "sdk/parameters.h"
#include "tests/support/linked_module.h"
#include "tests/support/plug_in_probe.h"

namespace sparvelune::testing {

inline host::HostConfig ParameterHostConfig() {
  host::HostConfig config;
  config.sampleRate = 48000;
  config.streamFrameLength = 512;
  return config;
}

class ParameterEffect {
 public:
  explicit ParameterEffect(host::HostConfig config = ParameterHostConfig())
      : host(module, config), instance(host) {
    host.ClearCalls();
  }

  PlugInProbe probe() { return PlugInProbe(instance.get()); }

  // Sets a range and returns the caller's pair as the setter left it.
  std::array<double, 2> SetRange(int32_t index, double low, double high) {
    std::array<double, 2> pair = {low, high};
    instance->SetParameter(index, pair.data(), 0);
    return pair;
  }
  std::array<double, 2> GetRange(int32_t index) {
    std::array<double, 2> pair = {-1234.5, -1234.5};
    EXPECT_EQ(instance->GetParameter(index, pair.data()), 1);
    return pair;
  }
  void SetDouble(int32_t index, double value) { instance->SetParameter(index, &value, 0); }
  double GetDouble(int32_t index) {
    double value = -1234.5;
    EXPECT_EQ(instance->GetParameter(index, &value), 1);
    return value;
  }
  void SetInt(int32_t index, int32_t value) { instance->SetParameter(index, &value, 0); }
  int32_t GetInt(int32_t index) {
    int32_t value = -12345;
    EXPECT_EQ(instance->GetParameter(index, &value), 1);
    return value;
  }

  // The host calls since the last ClearCalls, as (code, a) pairs.
  std::vector<std::array<int32_t, 2>> Calls() const {
    std::vector<std::array<int32_t, 2>> result;
    for (const host::HostCall& call : host.calls()) result.push_back({call.code, call.a});
    return result;
  }

  host::Module module = LinkedModule();
  host::Host host;
  host::Instance instance;
};

class ParameterTest : public ::testing::Test, public ParameterEffect {};

// (code, a) of a ParameterChanged for index.
inline std::array<int32_t, 2> Changed(int32_t index) { return {ParameterChanged, index}; }

}  // namespace sparvelune::testing
