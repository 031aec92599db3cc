// The seed an effect instance's random generator starts from, as a plug-in exposes it: the
// value 0 asks for a fresh seed drawn from the system's entropy source, so that instances
// started together (a session load, doubled tracks) play different grains; any other value
// is used as it is, and gives exactly the sequence of `sparvelune render --seed N` from the
// instance's start on.
//
// Both functions belong to setup (instantiation or activation), never to the audio thread:
// drawing a fresh seed may open a device or make a system call.
#pragma once

#include <cstdint>

#include "sdk/vx_effect.h"

namespace sparvelune::host {

// A fresh seed from the system's entropy source (std::random_device). Where that source fails,
// the clock and the address of a local variable are mixed instead, which still differs
// between instances and runs.
uint32_t FreshSeed() noexcept;

// The seed a requested value stands for: requested itself, or FreshSeed() for 0.
uint32_t ChooseSeed(uint32_t requested) noexcept;

// Sets the random generator of an instance, as the renderer's --seed does, through its
// in-process interface (ExtensionOf in host/host.h): false, and nothing done, for an instance
// that has none (not loaded by a Host from a linked effect's extended factory). Call it after
// Start, which seeds the generator from the clock.
bool SeedInstance(VXEffect& effect, uint32_t seed) noexcept;

}  // namespace sparvelune::host
