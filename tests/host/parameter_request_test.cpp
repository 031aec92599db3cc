// Applying a requested value as a host should: the kind's value sent and read back, and a
// range that the effect held back sent once more.
#include "host/parameter_request.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/host.h"
#include "sdk/parameters.h"
#include "support/linked_module.h"

namespace sparvelune {
namespace {

class RequestValueTest : public ::testing::Test {
 protected:
  RequestValueTest() : host(module), instance(host) { host.ClearCalls(); }

  // The indices of the ParameterChanged calls since the last ClearCalls.
  std::vector<int32_t> Changes() const {
    std::vector<int32_t> indices;
    for (const host::HostCall& call : host.calls()) {
      if (call.code == ParameterChanged) indices.push_back(call.a);
    }
    return indices;
  }

  VXEffect& effect() { return *instance.get(); }

  host::Module module = testing::LinkedModule();
  host::Host host;
  host::Instance instance;
};

TEST_F(RequestValueTest, ARangeMovedAboveItsHighBoundArrivesWithTheSecondRequest) {
  // One SetParameter holds the low bound at the stored high bound 0.
  host::SendValue(effect(), ParamPitchRange, {5.0, 7.0});
  EXPECT_EQ(host::ReadValue(effect(), ParamPitchRange), (host::ParameterValue{0.0, 7.0}));
  host::SendValue(effect(), ParamPitchRange, {0.0, 0.0});
  host::SendValue(effect(), ParamPitchRange, {0.0, 0.0});
  host.ClearCalls();

  EXPECT_EQ(host::RequestValue(effect(), ParamPitchRange, {5.0, 7.0}),
            (host::ParameterValue{5.0, 7.0}));
  EXPECT_EQ(host::ReadValue(effect(), ParamPitchRange), (host::ParameterValue{5.0, 7.0}));
  EXPECT_EQ(Changes(), (std::vector<int32_t>{ParamPitchRange, ParamPitchRange}));
}

TEST_F(RequestValueTest, ClampedRequestsStayClampedAndStoredOnesAreSentOnce) {
  struct Case {
    int32_t index;
    host::ParameterValue requested;
    host::ParameterValue stored;
    size_t changes;  // ParameterChanged calls
  };
  const Case cases[] = {
      {ParamGainRange, {-30.0, 30.0}, {-24.0, 24.0}, 2},  // sent again, clamped again
      {ParamPanRange, {-50.0, 50.0}, {-50.0, 50.0}, 1},
      {ParamMix, {1.5, 0.0}, {1.0, 0.0}, 1},  // a scalar is sent once
      {ParamMaxGrains, {0.0, 0.0, 500}, {0.0, 0.0, 100}, 1},
      {ParamBypass, {0.0, 0.0, 5}, {0.0, 0.0, 5}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Parameter(c.index).shortName);
    host.ClearCalls();
    EXPECT_EQ(host::RequestValue(effect(), c.index, c.requested), c.stored);
    EXPECT_EQ(host::ReadValue(effect(), c.index), c.stored);
    EXPECT_EQ(Changes().size(), c.changes);
  }
}

TEST_F(RequestValueTest, ThePinTypeAndIndicesOutsideTheTableAreLeftAlone) {
  for (int32_t index : {int32_t{ParamPinType}, -1, kParameterCount}) {
    EXPECT_EQ(host::RequestValue(effect(), index, {1.0, 2.0, 3}), host::ParameterValue{});
  }
  EXPECT_TRUE(host.calls().empty());
}

}  // namespace
}  // namespace sparvelune
