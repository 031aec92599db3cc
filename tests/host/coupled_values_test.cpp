// Coupled values end where the host asked for them: after each host change the restore asks
// again for what a coupling held back, and once nothing more can arrive it asks for nothing.
#include "host/coupled_values.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "host/host.h"
#include "support/linked_module.h"

namespace sparvelune::host {

// Found by GoogleTest through the argument's namespace.
void PrintTo(const ValuePair& value, std::ostream* out);
void PrintTo(const ValuePair& value, std::ostream* out) {
  *out << "(" << value.low << ", " << value.high << ")";
}

namespace {

struct Change {
  int32_t index;
  double low, high;
};

struct Sequence {
  const char* name;
  std::vector<Change> changes;  // each sent once, as a host sends a changed control
  ValuePair delay, duration;    // stored at the end
  int restoresAtEnd;            // ranges the last change's restore asked for again
};

ValuePair Stored(VXEffect& effect, int32_t index) {
  double pair[2] = {0.0, 0.0};
  effect.GetParameter(index, pair);
  return {pair[0], pair[1]};
}

TEST(CoupledValues, SequencesOfHostChangesEndWhereTheHostSetThem) {
  const Sequence sequences[] = {
      {"delay low to 0 and back to 500",
       {{ParamInputDelayRange, 0, 2000}, {ParamInputDelayRange, 500, 2000}},
       {500, 2000},
       {20, 50},
       1},
      {"delay low to 10, then 30: the duration follows as far as it may",
       {{ParamInputDelayRange, 10, 2000}, {ParamInputDelayRange, 30, 2000}},
       {30, 2000},
       {20, 30},
       1},
      {"delay low below the duration's floor: nothing can be held, nothing is asked",
       {{ParamInputDelayRange, 3, 2000}},
       {3, 2000},
       {5, 3},
       0},
      {"a duration asked for while the delay holds it, arriving when the delay rises",
       {{ParamInputDelayRange, 40, 2000},
        {ParamGrainDuration, 100, 200},
        {ParamInputDelayRange, 1000, 2000}},
       {1000, 2000},
       {100, 200},
       1},
      {"a range moved wholly above its old high bound",
       {{ParamInputDelayRange, 3000, 4000}},
       {3000, 4000},
       {20, 50},
       1},
      {"a duration clamped to its fixed limits is not asked again",
       {{ParamGrainDuration, 1, 900}, {ParamInputDelayRange, 600, 2000}},
       {600, 2000},
       {5, 500},
       0},
      {"a duration whose low bound lies above its high bound is left to the effect",
       {{ParamGrainDuration, 40, 30}, {ParamInputDelayRange, 700, 2000}},
       {700, 2000},
       {40, 40},
       0},
  };
  const Module module = testing::LinkedModule();
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    Host host(module);
    Instance instance(host);
    VXEffect& effect = *instance.get();
    RequestedValues requested = DefaultRequests();
    int restored = -1;
    for (const Change& change : sequence.changes) {
      requested[static_cast<size_t>(change.index)] = {change.low, change.high};
      double pair[2] = {change.low, change.high};
      effect.SetParameter(change.index, pair, 0);
      restored = RestoreHeldBackValues(effect, requested);
    }
    EXPECT_EQ(Stored(effect, ParamInputDelayRange), sequence.delay);
    EXPECT_EQ(Stored(effect, ParamGrainDuration), sequence.duration);
    EXPECT_EQ(restored, sequence.restoresAtEnd);
    // Settled: nothing is held back any more, and another restore changes nothing.
    EXPECT_FALSE(HasHeldBackValues(effect, requested));
    host.ClearCalls();
    EXPECT_EQ(RestoreHeldBackValues(effect, requested), 0);
    EXPECT_TRUE(host.calls().empty());
  }
}

}  // namespace
}  // namespace sparvelune::host
