// Warnings about settings, found before any sample is rendered: values the effect clamped or
// changed through another value, ranges given high-to-low, settings that make no grain, and
// freeze on from the start.
#pragma once

#include <string>
#include <vector>

#include "tools/sparvelune/effect_session.h"
#include "tools/sparvelune/warnings.h"

namespace sparvelune::tools {

// requested: the values asked for, in the order applied; where names the moment for values
// set while rendering ("" at the start, "at 1.5 s: ").
void CheckRequests(const std::vector<RequestedValue>& requested,
                   const std::vector<RequestedValue>& stored, const std::string& where,
                   Warnings& warnings);

// Values that nobody asked for but that changed with another (the grain duration, held within
// the input delay), against the defaults.
void CheckCoupled(const std::vector<RequestedValue>& requested,
                  const std::vector<RequestedValue>& stored, Warnings& warnings);

// Settings in force at the start under which the grains make no sound.
void CheckSilentSettings(const EffectSession& session, Warnings& warnings);

}  // namespace sparvelune::tools
