// Comparing what was asked with what the effect stored.
#include "tools/sparvelune/settings_check.h"

#include "sdk/parameters.h"
#include "sdk/records.h"

namespace sparvelune::tools {
namespace {

// Matches the values asked for against the values the effect stored and turns the differences into
// warnings. CheckRequests covers the parameters that were requested, CheckCoupled the ones that
// left their default without a request, and CheckSilentSettings reads the session itself for
// settings that leave nothing to hear. Entries are matched by the address of their ParameterInfo,
// so both lists must point at the same descriptor objects.
const RequestedValue* Find(const std::vector<RequestedValue>& values, const ParameterInfo* info) {
  const RequestedValue* found = nullptr;
  for (const RequestedValue& value : values) {
    if (value.info == info) found = &value;  // the last request is the one in force
  }
  return found;
}

// The grain duration is answered before hasLimits is read, because its upper bound depends on
// another parameter and fixed numbers would mislead. An empty result tells the caller to leave out
// the parentheses.
std::string Limits(const ParameterInfo& info) {
  if (info.index == ParamGrainDuration) {
    return "its limits are 5 .. 500 ms, and its high bound is at most the input delay's low "
           "bound";
  }
  if (!info.hasLimits) return "";
  return "its limits are " + FormatNumber(info.minimum) + " .. " + FormatNumber(info.maximum);
}

}  // namespace

void CheckRequests(const std::vector<RequestedValue>& requested,
                   const std::vector<RequestedValue>& stored, const std::string& where,
                   Warnings& warnings) {
  for (const RequestedValue& request : requested) {
    // Find returns a pointer into this same vector, so comparing addresses singles out the last
    // entry: for A=1, B=2, A=3 the first A is skipped.
    if (Find(requested, request.info) != &request) continue;  // replaced by a later request
    const RequestedValue* now = Find(stored, request.info);
    if (now == nullptr) continue;
    const ParameterInfo& info = *request.info;
    const std::string asked = FormatValue(info, request.value);
    const std::string kept = FormatValue(info, now->value);
    // Tested before the comparison below, so a reversed range gets its own message even if it was
    // stored unchanged.
    if (info.kind == KindRange && request.value.low > request.value.high) {
      warnings.Add(where + info.shortName + ": the range " + asked +
                   " is given high-to-low; the effect stored " + kept);
    } else if (!(now->value == request.value) && asked != kept) {
      // Values that differ but print alike never get here, since the message would show the same
      // text twice.
      const std::string limits = Limits(info);
      warnings.Add(where + info.shortName + ": asked " + asked + ", the effect stored " + kept +
                   (limits.empty() ? "" : " (" + limits + ")"));
    }
  }
}

void CheckCoupled(const std::vector<RequestedValue>& requested,
                  const std::vector<RequestedValue>& stored, Warnings& warnings) {
  for (const RequestedValue& now : stored) {
    if (Find(requested, now.info) != nullptr || now.value == now.info->defaultValue) continue;
    warnings.Add(
        now.info->shortName + ": changed from " + FormatValue(*now.info, now.info->defaultValue) +
        " to " + FormatValue(*now.info, now.value) +
        (now.info->index == ParamGrainDuration ? " to stay within the input delay's low bound"
                                               : " by another value"));
  }
}

void CheckSilentSettings(const EffectSession& session, Warnings& warnings) {
  const ParameterValue* bypass = session.StoredValue(ParamBypass);
  const ParameterValue* mute = session.StoredValue(ParamMute);
  // A null pointer counts as switched off. With bypass or mute on, neither warning below is given.
  if ((bypass && bypass->integer != 0) || (mute && mute->integer != 0)) return;
  const ParameterValue* duration = session.StoredValue(ParamGrainDuration);
  // A stored 20:10 is caught by the first test and 0:0 by the second.
  if (duration && (duration->high < duration->low || duration->high <= 0.0)) {
    warnings.Add("the settings can produce no grain: the grain duration " +
                 FormatNumber(duration->low) + ":" + FormatNumber(duration->high) +
                 " ms is an empty range (its high bound is held at the input delay's low bound)");
  }
  const ParameterValue* freeze = session.StoredValue(ParamFreeze);
  if (freeze && freeze->integer != 0) {
    warnings.Add(
        "freeze is on from the start: the delay line stays empty, so every grain is silent");
  }
}

}  // namespace sparvelune::tools
