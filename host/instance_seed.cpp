/*
 * Picks a seed and hands it to an instance through the extension its Host registered.
 */
#include "host/instance_seed.h"

#include <chrono>
#include <random>

#include "host/host.h"

namespace sparvelune::host {
namespace {

// A 64-bit bit mixer cut to 32 bits: nearby inputs give unrelated seeds.
uint32_t Mix(uint64_t value) {
  // Multiplying carries changes only towards higher bits, so each shift folds the high half back
  // down before the low 32 bits are kept.
  value ^= value >> 33;
  value *= 0xff51afd7ed558ccdULL;
  value ^= value >> 33;
  value *= 0xc4ceb9fe1a85ec53ULL;
  value ^= value >> 33;
  return static_cast<uint32_t>(value);
}

}  // namespace

uint32_t FreshSeed() noexcept {
  try {
    std::random_device source;
    return source();
  } catch (...) {
    // Each thread has its own stack, so this address separates threads that fall back at the same
    // clock tick.
    const int local = 0;
    const auto ticks =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return Mix(ticks ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&local)));
  }
}

uint32_t ChooseSeed(uint32_t requested) noexcept {
  return requested != 0 ? requested : FreshSeed();
}

bool SeedInstance(VXEffect& effect, uint32_t seed) noexcept {
  EffectExtension* extension = ExtensionOf(&effect);
  if (extension == nullptr) return false;
  extension->SetRandomState(seed);
  return true;
}

}  // namespace sparvelune::host
