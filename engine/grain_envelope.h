// The linear attack-sustain-release envelope of a grain, and the number of pitch-shifter hops
// a grain takes.
#pragma once

#include <cstdint>

namespace sparvelune {

// Hops of 256 samples that cover length samples, plus the shifter's latency of three hops.
int32_t GrainHopCount(int32_t length) noexcept;

// Multiplies samples[0 .. length - 1] by the envelope: a linear rise from 0 over the attack, the
// gain over the sustain, a linear fall from the gain to gain / R over the release of R samples.
// The attack takes the share attackRelease of the unsustained part, rounded up.
void ApplyGrainEnvelope(double* samples, int32_t length, double sustain, double attackRelease,
                        double gain) noexcept;

}  // namespace sparvelune
